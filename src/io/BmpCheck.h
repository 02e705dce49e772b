#pragma once

// The structure of a BMP file, checked by hand before any pixel is decoded.
// Qt's BMP reader believes its headers: it reads a palette or pixel rows past
// the offset the file gives, turns masks it cannot use into black, and leaves
// the pixels a run-length stream skips as whatever the memory held. Here every
// size the headers declare is held against the file, so that what Qt decodes
// afterwards comes from the file alone, and run-length streams are decoded here.

#include "core/Error.h"

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

namespace mirolan::io {

// «Не удалось загрузить рисунок <path>: <reason>».
Error pictureError(const QString &path, const QString &reason);

// What the headers of a BMP file declare.
struct BmpLayout
{
    enum class Coding { Plain, Rle4, Rle8 };

    QSize size;                 // width and height, positive
    int bitCount = 0;           // 1, 4, 8, 16, 24 or 32
    Coding coding = Coding::Plain;
    bool topDown = false;
    bool os2 = false;           // the old 12-byte header: palette entries of 3 bytes
    qint64 headersEnd = 0;      // where the headers (and masks stored after them) end
    int paletteSize = 0;        // entries; 0 above 8 bits a pixel
    qint64 pixelsAt = 0;        // where the pixel rows or the run-length stream start
};

// Whether `file` starts as a BMP file does, with the magic "BM".
bool looksLikeBmp(QByteArrayView file);

// The headers of the BMP file `file`, whole in memory, named `path` in errors.
// Refused with an Error when they are cut off or of a kind not read here:
// header sizes other than 12, 40, 108 and 124 bytes, depths other than 1, 4,
// 8, 16, 24 and 32 bits, a compression other than none, run-length (4 or 8
// bits) and bit masks (16 or 32 bits); masks that are zero, not one run of
// bits, wider than 8 bits, outside the pixel or overlapping; a compressed
// picture stored top-down. The picture's size in memory is not judged here.
BmpLayout readBmpHeaders(QByteArrayView file, const QString &path);

// Refuses a layout that does not fit its file: a palette larger than the room
// between the headers and the pixels, pixels starting inside the headers or the
// palette, uncompressed pixel rows reaching past the end of the file.
void checkBmpExtent(QByteArrayView file, const BmpLayout &layout, const QString &path);

// The picture of a run-length-encoded BMP (Coding::Rle4 or Rle8) in the
// strip's pixel format. The stream must end with its end-of-bitmap mark inside
// the file, and no run or jump may leave the picture; the pixels it leaves
// unwritten are background. Every pixel must name an entry of the palette.
QImage decodeRleBmp(QByteArrayView file, const BmpLayout &layout, const QString &path);

} // namespace mirolan::io
