#pragma once

// Pictures exchanged with other drawing programs: BMP, PNG and PBM/PGM/PPM,
// told by their bytes; every other format is refused before it is decoded.

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace mirolan::io {

// The picture in the strip's pixel format, every pixel of it from the file.
// Its first bytes are read and judged before the rest: a format other than
// BMP, PNG and PBM/PGM/PPM («формат SVG не поддерживается (подходят BMP, PNG,
// PBM/PGM/PPM)»), headers that are cut or lie, a declared size or a file
// larger than Qt's allocation limit (read as the program runs) are refused at
// once, in constant memory; then the whole file is decoded by the engine
// (BMP, PBM/PGM/PPM) or libpng (PNG). Anything but a regular file is refused
// before a byte of it is read. Every refusal is an Error
// «Не удалось загрузить рисунок <path>: <reason>».
QImage loadPicture(const QString &path);

// loadPicture of a file's bytes, `path` naming it in errors.
QImage decodePicture(QByteArrayView bytes, const QString &path);

// Writes the strip as a 24-bit BMP, replacing the file whole or not at all.
void saveStripBmp(const QString &path, const QImage &strip);

} // namespace mirolan::io
