#pragma once

// The strip being edited, the scratch image beside it, and the rules that turn
// their pixels into glyphs.

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QString>

namespace mirolan {

inline constexpr int CellWidth = 18;                 // one glyph cell: 18 x 32
inline constexpr int StripWidth = 10 * CellWidth;    // 180
inline constexpr int StripHeight = 32;
inline constexpr int PageRows = 8;                   // a cell is read in pages of 8 rows

inline constexpr int ScratchWidth = 640;
inline constexpr int ScratchHeight = 64;
// Clear blanks only this much of the scratch image; a wide rendered text keeps
// its tail there until something draws over it.
inline constexpr int ScratchBlankWidth = 460;

inline constexpr QRgb Ink = qRgb(0, 0, 0);
inline constexpr QRgb Background = qRgb(255, 255, 255);

// The pixel format of strip and scratch image: 8 bits a channel, exact values.
inline constexpr QImage::Format PixelFormat = QImage::Format_RGB32;

// Only pure black is ink; every other colour reads as background.
constexpr bool isInk(QRgb pixel) noexcept
{
    return (pixel & 0x00ffffffu) == 0;
}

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
inline constexpr int ZoomFactor = 4;
constexpr QPoint zoomToCell(QPoint zoom) noexcept
{
    return {zoom.x() / ZoomFactor, zoom.y() / ZoomFactor};
}

// The status readout of the cell under a zoom point, 1-based: "X:1;Y:1".
QString readoutText(QPoint zoom);

} // namespace mirolan
