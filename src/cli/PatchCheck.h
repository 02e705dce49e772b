#pragma once

// Telling what writing the glyph block into a firmware changed.

#include "engine/Codec.h"

#include <cstddef>
#include <span>
#include <vector>

namespace mirolan::cli {

// What writing a block changed: `before` holds the block's bytes as the file had
// them (fewer where the file ended inside the block), `after` the block written.
struct PatchChanges
{
    std::vector<int> digits;  // glyphs whose bitmap bytes differ, by digit, ascending
    std::size_t bytes = 0;    // bytes that differ or are new
};
PatchChanges blockChanges(std::span<const engine::Byte> before, std::span<const engine::Byte> after);

} // namespace mirolan::cli
