#pragma once

// Where the firmware keeps its ten digit glyphs and how they are laid out, in
// the file and on screen. Every front end takes its numbers from here.

#include <cstddef>
#include <cstdint>

namespace mirolan::engine {

// The glyph block in the firmware file.
inline constexpr std::int64_t FontBlockOffset = 0x8CF5D5;  // first byte of glyph 0: 9,237,973
inline constexpr int GlyphCount = 10;
inline constexpr std::size_t GlyphStride = 73;  // bytes per glyph record
inline constexpr std::size_t GlyphBytes = 72;   // bitmap bytes of a record
inline constexpr std::uint8_t WidthByte = 0x12;  // last byte of a record: width 18
// Ten records less the width byte of the last: the byte after glyph 9's bitmap
// belongs to the firmware and is never touched.
inline constexpr std::size_t BlockLength = GlyphCount * GlyphStride - 1;  // 729
inline constexpr std::int64_t FontBlockEnd = FontBlockOffset + std::int64_t(BlockLength);  // 9,238,702

// The strip: ten cells of 18 x 32 pixels side by side.
inline constexpr int CellWidth = 18;
inline constexpr int StripWidth = GlyphCount * CellWidth;  // 180
inline constexpr int StripHeight = 32;
inline constexpr int PageRows = 8;  // a cell is stored in pages of 8 rows

// A pixel of the strip, by column and row from 0; one off the strip too.
struct Cell
{
    int x = 0;
    int y = 0;
    bool operator==(const Cell &) const = default;
};

// The scratch image fonts are drawn on and pictures loaded into.
inline constexpr int ScratchWidth = 640;
inline constexpr int ScratchHeight = 64;
// Clear blanks only this much of the scratch image; a wide rendered text keeps
// its tail there until something draws over it.
inline constexpr int ScratchBlankWidth = 460;

// The magnified view.
inline constexpr int ZoomFactor = 4;
inline constexpr int ZoomWidth = StripWidth * ZoomFactor;    // 720
inline constexpr int ZoomHeight = StripHeight * ZoomFactor;  // 128

} // namespace mirolan::engine
