#pragma once

// Where the ten digits drawn in a font go in the scratch image, given the ink
// each leaves when drawn alone: the two layouts, whether the digits fit, and
// the search for the largest size that does. Drawing the text and measuring
// its ink are the front ends' own.

#include "engine/Layout.h"

#include <array>
#include <functional>

namespace mirolan::engine {

// The first and last column and row that a glyph inks, drawn with its
// baseline's left end at (0, 0), so that the top of a digit is above 0; empty
// (right < left) for a glyph that inks nothing.
struct InkBox
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool empty() const noexcept { return right < left || bottom < top; }
    int width() const noexcept { return empty() ? 0 : right - left + 1; }
    int height() const noexcept { return empty() ? 0 : bottom - top + 1; }
    bool operator==(const InkBox &) const = default;
};

// How the ten digits are laid out along the strip.
enum class DigitLayout {
    // As one line of text from x = 0: the top of its line at y = 0, each digit
    // where the whole-pixel advance of the one before ends. The digits line up
    // with the glyph cells only for a font whose digits advance 18 px.
    Running,
    // Each digit in its own 18 x 32 cell, centred across it, all ten on one
    // baseline that centres their ink between the strip's top and bottom
    // rows; ink that does not fit its cell is cut off at the cell's edge.
    OwnCells,
};

// What the front end measured of the font: each digit's ink, its advance in
// whole pixels, and the font's ascent (from the top of a line to its baseline).
struct DigitMetrics
{
    std::array<InkBox, GlyphCount> ink{};
    std::array<int, GlyphCount> advance{};
    int ascent = 0;
};

// Where digit k is drawn: its baseline's left end, and the pixels it may ink,
// the columns clipLeft to clipRight of the rows clipTop to clipBottom (its
// cell in their own cells, the whole scratch image running).
struct DigitPlace
{
    int x = 0;
    int y = 0;
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;
    bool operator==(const DigitPlace &) const = default;
};
using DigitPlaces = std::array<DigitPlace, GlyphCount>;

// The places of the ten digits. In their own cells a digit's ink starts
// half the room its cell leaves it from the cell's left edge, rounded down,
// so that the pixel an odd width leaves over goes right (and of a digit wider
// than its cell, the pixel more is cut on the left); the ink of all ten
// starts half the room the strip's rows leave, rounded down, from the top, so
// that an odd pixel goes below. A digit that inks nothing stands at its
// cell's left edge on the common baseline.
DigitPlaces placeDigits(DigitLayout layout, const DigitMetrics &metrics);

// Whether every digit's ink lies whole where `places` put it: within its
// clip and within the strip.
bool digitsFit(const DigitMetrics &metrics, const DigitPlaces &places);

// The largest pixel size that «Подобрать размер» tries.
inline constexpr int LargestFittedSize = 128;

// The largest pixel size from LargestFittedSize down to 1 at which `fitsAt`
// holds; 0 when it holds at none.
int largestFittingSize(const std::function<bool(int pixelSize)> &fitsAt);

} // namespace mirolan::engine
