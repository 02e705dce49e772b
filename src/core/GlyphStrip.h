#pragma once

// The strip and the scratch image as QImages, for the parts of the program
// that still hold them so; the rules are the engine's.

#include "engine/Image.h"
#include "engine/Layout.h"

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

QImage newStrip();    // 180 x 32, all background
QImage newScratch();  // 640 x 64, all background

// The contracts of the functions below, checked in every build: they address
// pixels through scan lines, so an image of another size or format would be
// read or written past its end. A wrong image is a programming error; it is
// refused with an Error before any pixel is touched.
//   requireStrip:   180 x 32 in PixelFormat;
//   requireFormat:  PixelFormat, any size (the scratch image).
void requireStrip(const QImage &strip);
void requireFormat(const QImage &image);

// Clear's blanking: the whole strip, and of the scratch image columns
// 0..459 of rows 0..63, as far as the image reaches. Both images must meet
// their contracts above.
void blankStrip(QImage &strip);
void blankScratch(QImage &scratch);

// Replaces every strip pixel with the scratch pixel at (sx + x, sy + y); where
// that lies outside the scratch image the pixel becomes background. The strip
// must be a strip, the scratch image of any size in PixelFormat.
void copyWindow(const QImage &scratch, int sx, int sy, QImage &strip);

// Zoom factor of the magnified view, and the strip pixel under a zoom point.
inline constexpr int ZoomFactor = engine::ZoomFactor;
constexpr QPoint zoomToCell(QPoint zoom) noexcept
{
    return {zoom.x() / ZoomFactor, zoom.y() / ZoomFactor};
}

// The status readout of the cell under a zoom point, 1-based: "X:1;Y:1".
QString readoutText(QPoint zoom);

} // namespace mirolan
