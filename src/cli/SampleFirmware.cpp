/*
 * Builds a firmware image in memory: filler bytes, with one block of ten digit glyphs drawn from
 * text art. sampleStrip enlarges the art into a strip of cells, the engine encodes that strip as a
 * block, and sampleFirmware copies the block to its offset and adds the byte that follows it. The
 * art's shape, the margins and the image's size are checked at compile time, so the run-time loops
 * index without checks. Writing the image to a file is left to the caller.
 */
#include "cli/SampleFirmware.h"

#include "engine/Codec.h"
#include "engine/Layout.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace mirolan::cli {

using engine::CellWidth;
using engine::GlyphCount;
using engine::StripHeight;

namespace {

// The digits 0..9 at half size, 7 x 12 each, one space between them. Every
// mark becomes a 2 x 2 block of ink, so strokes are two pixels wide.
constexpr int ArtWidth = 7;
constexpr int ArtHeight = 12;
constexpr int ArtScale = 2;
constexpr std::string_view DigitArt[ArtHeight] = {
    "..###.. ...#... ..###.. ..###.. ....##. ####### ..###.. ####### ..###.. ..###..",
    ".#...#. ..##... .#...#. .#...#. ...#.#. #...... .#...#. ......# .#...#. .#...#.",
    "#.....# .#.#... #.....# #.....# ..#..#. #...... #...... ......# #.....# #.....#",
    "#.....# #..#... ......# ......# .#...#. #...... #...... .....#. #.....# #.....#",
    "#.....# ...#... ......# .....#. #....#. #.###.. #.###.. .....#. .#...#. #.....#",
    "#.....# ...#... .....#. ..###.. #....#. ##...#. ##...#. ....#.. ..###.. #.....#",
    "#.....# ...#... ....#.. .....#. ####### ......# #.....# ....#.. .#...#. .#...##",
    "#.....# ...#... ...#... ......# .....#. ......# #.....# ...#... #.....# ..###.#",
    "#.....# ...#... ..#.... ......# .....#. ......# #.....# ...#... #.....# ......#",
    "#.....# ...#... .#..... #.....# .....#. #.....# #.....# ..#.... #.....# ......#",
    ".#...#. ...#... #...... .#...#. .....#. .#...#. .#...#. ..#.... .#...#. .#...#.",
    "..###.. ####### ####### ..###.. .....#. ..###.. ..###.. ..#.... ..###.. ..###..",
};

// Centred in its cell: 14 x 24 of ink within 18 x 32.
constexpr int MarginX = (CellWidth - ArtWidth * ArtScale) / 2;
constexpr int MarginY = (StripHeight - ArtHeight * ArtScale) / 2;

constexpr bool artIsWellFormed()
{
    for (const std::string_view row : DigitArt) {
        // Ten digits of 7 columns, each followed by a space except the last: 10 * 8 - 1 = 79
        // characters.
        if (row.size() != std::size_t(GlyphCount * (ArtWidth + 1) - 1))
            return false;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Columns 7, 15, 23 and so on up to 71 separate the digits; column 79 would be the
            // next, just past the row's end.
            const bool gap = i % (ArtWidth + 1) == ArtWidth;
            if (gap ? row[i] != ' ' : row[i] != '#' && row[i] != '.')
                return false;
        }
    }
    return true;
}
// A mistyped row stops the build instead of shifting digits or being read past its end in
// sampleStrip.
static_assert(artIsWellFormed());
static_assert(MarginX >= 0 && MarginY >= 0);

} // namespace

engine::Image sampleStrip()
{
    engine::Image strip = engine::newStrip();
    for (int r = 0; r < ArtHeight; ++r) {
        for (int k = 0; k < GlyphCount; ++k) {
            for (int c = 0; c < ArtWidth; ++c) {
                if (DigitArt[r][std::size_t(k * (ArtWidth + 1) + c)] != '#')
                    continue;
                // For k = 3 and c = 6 the mark is character 30 of its row, and x = 54 + 2 + 12 =
                // 68; its ink covers columns 68 and 69, inside the cell's 54 to 71.
                const int x = k * CellWidth + MarginX + c * ArtScale;
                const int y = MarginY + r * ArtScale;
                for (int dy = 0; dy < ArtScale; ++dy)
                    for (int dx = 0; dx < ArtScale; ++dx)
                        strip.setPixel(x + dx, y + dy, engine::Ink);
            }
        }
    }
    return strip;
}

std::vector<engine::Byte> sampleFirmware()
{
    // Strictly greater, since the byte at FontBlockEnd itself is written too, after the block.
    static_assert(std::int64_t(SampleSize) > engine::FontBlockEnd);
    std::vector<engine::Byte> image(SampleSize, SampleFiller);
    const engine::Block block = engine::encodeBlock(sampleStrip());
    std::copy(block.begin(), block.end(), image.begin() + engine::FontBlockOffset);
    // The block leaves out the last record's width byte, which a real font
    // table has all the same.
    image[std::size_t(engine::FontBlockEnd)] = engine::WidthByte;
    return image;
}

} // namespace mirolan::cli
