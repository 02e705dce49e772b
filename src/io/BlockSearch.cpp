#include "io/BlockSearch.h"

#include "engine/BlockSearch.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace mirolan::io {

namespace {

// Pieces of the size cat reads, small enough that the system's copy of one
// and the search that follows meet in the processor's cache; read into on a
// page boundary, since the system copies into a buffer that starts elsewhere
// three times slower.
constexpr std::size_t PieceBytes = std::size_t(1) << 17;
constexpr std::size_t PageBytes = 4096;

} // namespace

FoundBlocks findBlocks(const std::string &path, const SearchProgress &progress)
{
    const std::unique_ptr<InputFile> file = openRegularFile(path);
    const std::int64_t size = file->size();
    Bytes storage(PieceBytes + PageBytes);
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    const std::span<engine::Byte> piece(storage.data() + (PageBytes - address % PageBytes) % PageBytes,
                                        PieceBytes);

    engine::BlockFinder finder;
    FoundBlocks result;
    while (finder.position() < size && !result.cancelled) {
        const platform::DataRegion data = platform::dataRegion(*file, finder.position());
        finder.skipZeros(std::min(data.start, size) - finder.position());
        const std::int64_t dataEnd = std::min(data.end, size);
        while (finder.position() < dataEnd) {
            const auto wanted = std::size_t(std::min<std::int64_t>(dataEnd - finder.position(), PieceBytes));
            if (platform::readInto(*file, finder.position(), piece.first(wanted)) < std::int64_t(wanted))
                throw detail::readError(path, "файл стал короче, пока его читали");
            finder.feed(piece.first(wanted));
            if (progress && !progress(finder.position(), size)) {
                result.cancelled = true;
                break;
            }
        }
    }
    result.offsets = finder.found();
    result.tooMany = finder.tooMany();
    return result;
}

} // namespace mirolan::io
