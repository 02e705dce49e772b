#include "engine/Zoom.h"

#include <algorithm>
#include <cstring>

namespace mirolan::engine {

void drawZoom(const Image &strip, bool grid, Image &zoom)
{
    requireStrip(strip);
    static_assert(StripWidth * ZoomFactor == ZoomWidth && StripHeight * ZoomFactor == ZoomHeight);
    if (zoom.width() != ZoomWidth || zoom.height() != ZoomHeight)
        zoom = Image(ZoomWidth, ZoomHeight);

    // Each strip row is expanded once into the first of its four zoom rows,
    // which the other three copy.
    const std::size_t rowBytes = std::size_t(ZoomWidth) * sizeof(Rgb);
    for (int y = 0; y < StripHeight; ++y) {
        const Rgb *in = strip.row(y);
        Rgb *first = zoom.row(y * ZoomFactor);
        for (int x = 0; x < StripWidth; ++x)
            std::fill_n(first + x * ZoomFactor, ZoomFactor, in[x]);
        if (grid) {
            // Vertical lines on every block's last column; the ones closing a
            // glyph cell are black, but not the right edge of the view.
            for (int x = ZoomFactor - 1; x < ZoomWidth; x += ZoomFactor) {
                const bool boundary = (x + 1) % (CellWidth * ZoomFactor) == 0 && x != ZoomWidth - 1;
                first[x] = boundary ? CellBoundary : GridLine;
            }
        }
        for (int r = 1; r < ZoomFactor; ++r)
            std::memcpy(zoom.row(y * ZoomFactor + r), first, rowBytes);
        if (grid) {
            // The block's last row is grey but where a vertical line crosses
            // it, for the vertical lines are drawn over the horizontal ones.
            Rgb *last = zoom.row(y * ZoomFactor + ZoomFactor - 1);
            for (int x = 0; x < ZoomWidth; x += ZoomFactor)
                std::fill_n(last + x, ZoomFactor - 1, GridLine);
        }
    }
}

std::string readoutText(int zoomX, int zoomY)
{
    const Cell cell = zoomToCell(zoomX, zoomY);
    return "X:" + std::to_string(cell.x + 1) + ";Y:" + std::to_string(cell.y + 1);
}

} // namespace mirolan::engine
