/*
 * Decides whether a save must ask first, judges the bytes read back afterwards, and completes file
 * names. The check runs in order: file length, block length, decoded ink, width bytes. The first
 * mismatch ends it and comes back as the message's detail. Nothing here opens a file or keeps
 * state, so callers pass in what they have read.
 */
#include "engine/Save.h"

#include "engine/BlockSearch.h"

#include <algorithm>

namespace mirolan::engine {

bool asksBeforeSave(const std::optional<FirmwareIdentity> &target) noexcept
{
    return target && !target->looksLikeFirmware() && target->fileSize >= target->offset;
}

std::optional<std::string> writtenBlockFault(std::span<const Byte> readBack, const Image &strip,
                                             std::int64_t offset)
{
    requireStrip(strip);
    // Must come before the decoding and the indexing below, which count on a whole block.
    if (readBack.size() != BlockLength)
        return "блок глифов прочитан не целиком";
    // Decoded rather than compared with the encoded block, so that the check
    // checks the encoding too.
    Image decoded = newStrip();
    decodeBlock(readBack, decoded);
    for (int y = 0; y < StripHeight; ++y) {
        for (int x = 0; x < StripWidth; ++x) {
            // Compares ink only, so two different colours that are both not ink count as equal.
            if (isInk(strip.pixel(x, y)) != isInk(decoded.pixel(x, y)))
                return "глиф цифры " + std::to_string(x / CellWidth) + " расходится с картинкой в точке X:"
                       + std::to_string(x + 1) + ";Y:" + std::to_string(y + 1);
        }
    }
    // Stops before the last glyph: only a width byte with another glyph after it is checked. `at`
    // counts from the block's start, so `offset` is added just for the message.
    for (int k = 0; k + 1 < GlyphCount; ++k) {
        const std::size_t at = std::size_t(k) * GlyphStride + GlyphBytes;
        if (readBack[at] != WidthByte)
            return "байт ширины " + hexOffset(offset + std::int64_t(at)) + " глифа цифры " + std::to_string(k)
                   + " не равен 0x12";
    }
    return std::nullopt;
}

std::optional<std::string> writtenFault(std::int64_t size, std::int64_t expectedSize,
                                        std::span<const Byte> readBack, const Image &strip,
                                        std::int64_t offset)
{
    if (size != expectedSize)
        return "в нём " + std::to_string(size) + " байт, а должно быть " + std::to_string(expectedSize);
    return writtenBlockFault(readBack, strip, offset);
}

std::string withSuffix(std::string_view name, std::string_view suffix, std::string_view separators)
{
    // Only the file name: a folder's name may end in anything.
    const std::string_view::size_type slash = name.find_last_of(separators);
    const std::string_view file = name.substr(slash == std::string_view::npos ? 0 : slash + 1);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The strict size test keeps the dot's index from wrapping below zero: with "bin", ".bin"
    // stays as it is, while "bin" becomes "bin.bin".
    if (file.size() > suffix.size() && file[file.size() - suffix.size() - 1] == '.'
        && std::equal(suffix.begin(), suffix.end(), file.end() - std::ptrdiff_t(suffix.size()),
                      [&](char a, char b) { return lower(a) == lower(b); }))
        return std::string(name);
    return std::string(name) + "." + std::string(suffix);
}

} // namespace mirolan::engine
