#pragma once

// BMP pictures exchanged with other drawing programs.

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace mirolan::io {

// The picture in the strip's pixel format, every pixel of it from the file.
// Refused with an Error naming the file: a file that cannot be read, not a
// picture Qt can load, one too large for Qt's allocation limit once in the
// strip's format, a BMP whose headers do not fit the file or whose pixels or
// run-length stream end early, a JPEG, GIF or XBM file that ends before its
// own end mark, pixels naming colours past the end of their palette.
QImage loadPicture(const QString &path);

// loadPicture of a file's bytes, `path` naming it in errors.
QImage decodePicture(QByteArrayView bytes, const QString &path);

// Writes the strip as a 24-bit BMP, replacing the file whole or not at all.
void saveStripBmp(const QString &path, const QImage &strip);

} // namespace mirolan::io
