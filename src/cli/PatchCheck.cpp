#include "cli/PatchCheck.h"

#include "engine/Error.h"
#include "engine/Layout.h"

#include <algorithm>
#include <string>

namespace mirolan::cli {

namespace {

constexpr std::size_t BlockLength = engine::BlockLength;
constexpr std::size_t GlyphStride = engine::GlyphStride;
constexpr std::size_t GlyphBytes = engine::GlyphBytes;
using engine::GlyphCount;

// The bitmap bytes of glyph k in a block, as far as the block reaches.
std::span<const engine::Byte> glyphBitmap(std::span<const engine::Byte> block, int k)
{
    const std::size_t start = std::min(std::size_t(k) * GlyphStride, block.size());
    return block.subspan(start, std::min(GlyphBytes, block.size() - start));
}

} // namespace

PatchChanges blockChanges(std::span<const engine::Byte> before, std::span<const engine::Byte> after)
{
    // Both come from our own reads; sizes that do not fit would compare bytes past the block's end.
    if (after.size() != BlockLength || before.size() > BlockLength)
        throw engine::Error::internal("блок глифов " + std::to_string(after.size()) + " байт вместо "
                                      + std::to_string(BlockLength) + ", прежний "
                                      + std::to_string(before.size()) + " байт");
    PatchChanges changes;
    changes.bytes = after.size() - before.size();
    for (std::size_t i = 0; i < before.size(); ++i)
        changes.bytes += before[i] != after[i];
    for (int k = 0; k < GlyphCount; ++k) {
        const auto was = glyphBitmap(before, k);
        const auto is = glyphBitmap(after, k);
        if (!std::equal(was.begin(), was.end(), is.begin(), is.end()))
            changes.digits.push_back(k);
    }
    return changes;
}

} // namespace mirolan::cli
