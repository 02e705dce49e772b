#pragma once

// The strip magnified four times, with an optional pixel grid.

#include <QImage>
#include <QRgb>

namespace mirolan {

inline constexpr int ZoomWidth = 720;
inline constexpr int ZoomHeight = 128;
inline constexpr QRgb GridLine = qRgb(200, 200, 200);
inline constexpr QRgb CellBoundary = qRgb(0, 0, 0);

// Redraws `zoom` (made 720 x 128 if it is not) from the strip: every strip
// pixel a 4 x 4 block, no smoothing. The grid covers the last row and column of
// each block in grey, and the columns that end a glyph cell in black, except
// the last one at x = 719. A strip that is not one is refused with an Error.
void drawZoom(const QImage &strip, bool grid, QImage &zoom);

} // namespace mirolan
