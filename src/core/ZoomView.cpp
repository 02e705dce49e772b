#include "core/ZoomView.h"

#include "core/GlyphStrip.h"

#include <algorithm>
#include <cstring>

namespace mirolan {

void drawZoom(const QImage &strip, bool grid, QImage &zoom)
{
    requireStrip(strip);
    static_assert(StripWidth * ZoomFactor == ZoomWidth && StripHeight * ZoomFactor == ZoomHeight);
    if (zoom.size() != QSize(ZoomWidth, ZoomHeight) || zoom.format() != PixelFormat)
        zoom = QImage(ZoomWidth, ZoomHeight, PixelFormat);

    const qsizetype rowBytes = ZoomWidth * qsizetype(sizeof(QRgb));
    for (int y = 0; y < strip.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
        auto *first = reinterpret_cast<QRgb *>(zoom.scanLine(y * ZoomFactor));
        for (int x = 0; x < strip.width(); ++x)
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
            std::memcpy(zoom.scanLine(y * ZoomFactor + r), first, rowBytes);
        if (grid) {
            // The block's last row is grey but where a vertical line crosses it,
            // for the vertical lines are drawn over the horizontal ones.
            auto *last = reinterpret_cast<QRgb *>(zoom.scanLine(y * ZoomFactor + ZoomFactor - 1));
            for (int x = 0; x < ZoomWidth; ++x) {
                if ((x + 1) % ZoomFactor != 0)
                    last[x] = GridLine;
            }
        }
    }
}

} // namespace mirolan
