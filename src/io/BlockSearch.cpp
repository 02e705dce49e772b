#include "io/BlockSearch.h"

#include "engine/BlockSearch.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <memory>

namespace mirolan::io {

namespace {

// A piece large enough that the system calls cost nothing beside the bytes,
// small enough to stay in the processor's cache beside the search.
constexpr std::int64_t PieceBytes = std::int64_t(1) << 20;

} // namespace

FoundBlocks findBlocks(const std::string &path, const SearchProgress &progress)
{
    const std::unique_ptr<InputFile> file = openRegularFile(path);
    const std::int64_t size = file->size();
    engine::BlockFinder finder;
    Bytes piece(std::size_t(std::min(size, PieceBytes)));
    FoundBlocks result;
    while (finder.position() < size) {
        const platform::DataRegion data = platform::dataRegion(*file, finder.position());
        finder.skipZeros(std::min(data.start, size) - finder.position());
        const std::int64_t dataEnd = std::min(data.end, size);
        while (finder.position() < dataEnd) {
            const std::int64_t wanted = std::min(dataEnd - finder.position(), PieceBytes);
            const std::int64_t got =
                platform::readInto(*file, finder.position(), std::span(piece.data(), std::size_t(wanted)));
            if (got < wanted)
                throw detail::readError(path, "файл стал короче, пока его читали");
            finder.feed(std::span(piece.data(), std::size_t(got)));
            if (progress && !progress(finder.position(), size)) {
                result.cancelled = true;
                break;
            }
        }
        if (result.cancelled)
            break;
    }
    result.offsets = finder.found();
    result.tooMany = finder.tooMany();
    return result;
}

} // namespace mirolan::io
