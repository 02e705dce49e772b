/*
 * Turns measured digit ink into drawing positions and clip rectangles, and checks such positions
 * against the strip. placeDigits only computes, digitsFit tests its kind of result, and
 * largestFittingSize asks its callback about one size after another.
 */
#include "engine/DigitLayout.h"

#include "engine/Zoom.h"

#include <algorithm>

namespace mirolan::engine {

DigitPlaces placeDigits(DigitLayout layout, const DigitMetrics &metrics)
{
    DigitPlaces places{};
    if (layout == DigitLayout::Running) {
        int pen = 0;
        for (int k = 0; k < GlyphCount; ++k) {
            places[k] = {pen, metrics.ascent, 0, 0, ScratchWidth - 1, ScratchHeight - 1};
            pen += metrics.advance[k];
        }
        return places;
    }
    bool inked = false;
    int top = 0, bottom = 0;
    for (const InkBox &ink : metrics.ink) {
        if (ink.empty())
            continue;
        top = inked ? std::min(top, ink.top) : ink.top;
        bottom = inked ? std::max(bottom, ink.bottom) : ink.bottom;
        inked = true;
    }
    // Ink in rows -20 to -1 is 20 high and leaves 12 of the strip's 32 rows, so the baseline is 6
    // + 20 = 26 and the ink covers rows 6 to 25.
    const int baseline = inked ? floorDiv(StripHeight - (bottom - top + 1), 2) - top : 0;
    for (int k = 0; k < GlyphCount; ++k) {
        const InkBox &ink = metrics.ink[k];
        const int cell = k * CellWidth;
        // Ink 21 wide in an 18-pixel cell gives floorDiv(-3, 2) = -2: two columns are cut on the
        // left and one on the right.
        const int x = ink.empty() ? cell : cell + floorDiv(CellWidth - ink.width(), 2) - ink.left;
        places[k] = {x, baseline, cell, 0, cell + CellWidth - 1, StripHeight - 1};
    }
    return places;
}

bool digitsFit(const DigitMetrics &metrics, const DigitPlaces &places)
{
    for (int k = 0; k < GlyphCount; ++k) {
        const InkBox &ink = metrics.ink[k];
        if (ink.empty())
            continue;
        const DigitPlace &at = places[k];
        // A running digit's clip is the whole scratch image, so there the strip's edges decide.
        const int left = std::max(at.clipLeft, 0), right = std::min(at.clipRight, StripWidth - 1);
        const int top = std::max(at.clipTop, 0), bottom = std::min(at.clipBottom, StripHeight - 1);
        if (at.x + ink.left < left || at.x + ink.right > right || at.y + ink.top < top
            || at.y + ink.bottom > bottom)
            return false;
    }
    return true;
}

int largestFittingSize(const std::function<bool(int pixelSize)> &fitsAt)
{
    for (int size = LargestFittedSize; size > 0; --size)
        if (fitsAt(size))
            return size;
    return 0;
}

} // namespace mirolan::engine
