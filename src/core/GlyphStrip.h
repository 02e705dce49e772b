#pragma once

// The layout, colours and pixel format of the strip and the scratch image on
// the Qt side, under the names it uses; the rules are the engine's.

#include "engine/Image.h"
#include "engine/Layout.h"
#include "engine/Zoom.h"

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QString>

namespace mirolan {

// The engine's layout and colours, under the names the Qt side has used.
inline constexpr int CellWidth = engine::CellWidth;  // one glyph cell: 18 x 32
inline constexpr int StripWidth = engine::StripWidth;  // 180
inline constexpr int StripHeight = engine::StripHeight;
inline constexpr int PageRows = engine::PageRows;  // a cell is read in pages of 8 rows

inline constexpr int ScratchWidth = engine::ScratchWidth;
inline constexpr int ScratchHeight = engine::ScratchHeight;
inline constexpr int ScratchBlankWidth = engine::ScratchBlankWidth;

inline constexpr QRgb Ink = engine::Ink;
inline constexpr QRgb Background = engine::Background;

// The pixel format of strip and scratch image: 8 bits a channel, exact values.
inline constexpr QImage::Format PixelFormat = QImage::Format_RGB32;

using engine::isInk;

// Blank images in PixelFormat, for the QImages a window or a dialog holds.
QImage newStrip();    // 180 x 32, all background
QImage newScratch();  // 640 x 64, all background

// The contract of the functions that paint on a QImage: PixelFormat, any
// size. Another format is a programming error, refused with an engine Error
// before any pixel is touched.
void requireFormat(const QImage &image);

// Zoom factor of the magnified view, and the strip pixel under a zoom point,
// as the engine finds it.
inline constexpr int ZoomFactor = engine::ZoomFactor;
constexpr QPoint zoomToCell(QPoint zoom) noexcept
{
    const engine::Cell cell = engine::zoomToCell(zoom.x(), zoom.y());
    return {cell.x, cell.y};
}

// The status readout, 1-based: "X:1;Y:1"; of the cell under a zoom point, and
// of a strip cell.
QString readoutText(QPoint zoom);
QString cellReadout(QPoint cell);

} // namespace mirolan
