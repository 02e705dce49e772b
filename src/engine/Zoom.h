#pragma once

// The strip magnified four times, with an optional pixel grid, and the cell
// under a point of that view.

#include "engine/Image.h"
#include "engine/Layout.h"

#include <string>

namespace mirolan::engine {

inline constexpr Rgb GridLine = rgb(200, 200, 200);
inline constexpr Rgb CellBoundary = rgb(0, 0, 0);

// The grid of any view of the strip covers the last row and the last column
// of each pixel's block. The colour of the line on the last column of strip
// column x: black where it closes a glyph cell, except the last one at the
// strip's right edge; grey elsewhere. Every row's line is grey, and the
// columns' lines lie over the rows'.
constexpr Rgb gridColumnColour(int x) noexcept
{
    return (x + 1) % CellWidth == 0 && x != StripWidth - 1 ? CellBoundary : GridLine;
}
inline constexpr Rgb GridRowColour = GridLine;

// Redraws `zoom` (made 720 x 128 if it is not) from the strip: every strip
// pixel a 4 x 4 block, no smoothing, and the grid over it where asked (the
// last column at x = 719 grey). A strip that is not one is refused with an
// Error.
void drawZoom(const Image &strip, bool grid, Image &zoom);

// The strip cell under the point (x, y) of a view that shows each strip pixel
// as a block of `zoom` x `zoom`, with the strip's top-left corner at (0, 0):
// points left of or above the strip give cells below 0, as a stroke that
// leaves the view needs.
constexpr int floorDiv(int a, int b) noexcept
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}
constexpr Cell cellAt(int x, int y, int zoom) noexcept
{
    return {floorDiv(x, zoom), floorDiv(y, zoom)};
}
// The strip cell under a point of the zoomed view.
constexpr Cell zoomToCell(int zoomX, int zoomY) noexcept
{
    return cellAt(zoomX, zoomY, ZoomFactor);
}

// The status readout of a strip cell, 1-based: "X:1;Y:1"; and of the cell
// under a point of the zoomed view.
std::string readoutText(Cell cell);
std::string readoutText(int zoomX, int zoomY);

} // namespace mirolan::engine
