#pragma once

// The zoom of a strip held as a QImage; the drawing is the engine's.

#include "engine/Layout.h"
#include "engine/Zoom.h"

#include <QImage>
#include <QRgb>

namespace mirolan {

inline constexpr int ZoomWidth = engine::ZoomWidth;
inline constexpr int ZoomHeight = engine::ZoomHeight;
inline constexpr QRgb GridLine = engine::GridLine;
inline constexpr QRgb CellBoundary = engine::CellBoundary;

// Redraws `zoom` (made 720 x 128 if it is not) from the strip: every strip
// pixel a 4 x 4 block, no smoothing. The grid covers the last row and column of
// each block in grey, and the columns that end a glyph cell in black, except
// the last one at x = 719. A strip that is not one is refused with an Error.
void drawZoom(const QImage &strip, bool grid, QImage &zoom);

} // namespace mirolan
