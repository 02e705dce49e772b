#pragma once

// The strip magnified four times, with an optional pixel grid, and the cell
// under a point of that view.

#include "engine/Image.h"
#include "engine/Layout.h"

#include <string>

namespace mirolan::engine {

inline constexpr Rgb GridLine = rgb(200, 200, 200);
inline constexpr Rgb CellBoundary = rgb(0, 0, 0);

// Redraws `zoom` (made 720 x 128 if it is not) from the strip: every strip
// pixel a 4 x 4 block, no smoothing. The grid covers the last row and column of
// each block in grey, and the columns that end a glyph cell in black, except
// the last one at x = 719. A strip that is not one is refused with an Error.
void drawZoom(const Image &strip, bool grid, Image &zoom);

// The strip pixel under a point of the zoomed view.
struct Cell
{
    int x = 0;
    int y = 0;
};
constexpr Cell zoomToCell(int zoomX, int zoomY) noexcept
{
    return {zoomX / ZoomFactor, zoomY / ZoomFactor};
}

// The status readout of the cell under a zoom point, 1-based: "X:1;Y:1".
std::string readoutText(int zoomX, int zoomY);

} // namespace mirolan::engine
