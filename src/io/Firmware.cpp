#include "io/Firmware.h"

#include "engine/BlockSearch.h"
#include "engine/Codec.h"
#include "engine/Layout.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace mirolan::io {

using engine::Block;
using engine::BlockLength;
using engine::CellWidth;
using engine::GlyphBytes;
using engine::GlyphCount;
using engine::GlyphStride;
using engine::Image;
using engine::isInk;
using engine::Rgb;
using engine::StripHeight;
using engine::StripWidth;
using engine::Verb;
using engine::WidthByte;

namespace {

// The engine's refusal of a firmware of `size` bytes, about the file `path`.
std::optional<engine::Error> refusal(std::optional<engine::Error> refused, Verb verb, const std::string &path)
{
    if (!refused)
        return std::nullopt;
    return engine::Error(verb, detail::nativeName(path), refused->reason());
}

// The refusal of a copy whose block, read back, is not the strip's: decoded
// rather than compared with the encoded block, so it checks the encoding too.
std::optional<engine::Error> blockMismatch(const std::string &target, ByteView readBack, const Image &strip,
                                           std::int64_t offset)
{
    if (readBack.size() != BlockLength)
        return copyCheckFailed(target, "блок глифов прочитан не целиком");
    Image decoded = engine::newStrip();
    engine::decodeBlock(readBack, decoded);
    for (int y = 0; y < StripHeight; ++y) {
        const Rgb *want = strip.row(y);
        const Rgb *got = decoded.row(y);
        for (int x = 0; x < StripWidth; ++x) {
            if (isInk(want[x]) != isInk(got[x])) {
                return copyCheckFailed(target, "глиф цифры " + std::to_string(x / CellWidth)
                                                   + " расходится с картинкой в точке X:"
                                                   + std::to_string(x + 1) + ";Y:" + std::to_string(y + 1));
            }
        }
    }
    for (int k = 0; k + 1 < GlyphCount; ++k) {
        const std::size_t at = std::size_t(k * GlyphStride + GlyphBytes);
        if (readBack[at] != WidthByte) {
            return copyCheckFailed(target, "байт ширины " + engine::hexOffset(offset + std::int64_t(at))
                                               + " глифа цифры " + std::to_string(k) + " не равен 0x12");
        }
    }
    return std::nullopt;
}

} // namespace

Block readFontBlock(const std::string &path, std::int64_t offset)
{
    const FilePiece piece = readPiece(path, offset, std::int64_t(BlockLength));
    // Shorter when read than a moment before: the same file too short.
    const std::int64_t size = std::min<std::int64_t>(piece.size, offset + std::int64_t(piece.bytes.size()));
    if (std::optional<engine::Error> refused =
            refusal(engine::shortImageError(size, {}, offset), Verb::Open, path))
        throw std::move(*refused);
    Block block{};
    std::copy_n(piece.bytes.begin(), block.size(), block.begin());
    return block;
}

Image readFirmwareStrip(const std::string &path, std::int64_t offset)
{
    const Block block = readFontBlock(path, offset);
    Image strip = engine::newStrip();
    engine::decodeBlock(block, strip);
    return strip;
}

SavedBlock writeFontBlock(const std::string &from, const std::string &target, const Image &strip,
                          std::int64_t offset)
{
    // Taken before the input is opened: a save that waited for another's
    // patches the other's result.
    const SaveLock lock(target);
    const std::unique_ptr<InputFile> input = openRegularFile(from);
    const std::int64_t length = input->size();
    if (std::optional<engine::Error> refused =
            platform::sameName(from, target)
                ? refusal(engine::unpatchableImageError(length, {}, offset), Verb::Write, target)
                : refusal(engine::shortImageError(length, {}, offset), Verb::Open, from))
        throw std::move(*refused);

    const Block block = engine::encodeBlock(strip);
    SavedBlock saved{readAt(*input, offset, std::int64_t(BlockLength)), Bytes(block.begin(), block.end())};
    writePatchedCopy(*input, length, target, offset, saved.after,
                     [&](ByteView readBack) { return blockMismatch(target, readBack, strip, offset); });
    return saved;
}

void saveFirmware(const std::string &target, const Image &strip, const std::string &source,
                  std::int64_t offset)
{
    std::error_code failure;
    const bool exists = std::filesystem::exists(platform::fileSystemPath(target), failure);
    writeFontBlock(exists ? target : source, target, strip, offset);
}

} // namespace mirolan::io
