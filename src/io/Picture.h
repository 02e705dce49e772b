#pragma once

// BMP pictures exchanged with other drawing programs.

#include <QImage>
#include <QString>

namespace mirolan::io {

// The picture in the strip's pixel format. Refused with an Error naming the
// file: not a picture Qt can load, too large for Qt's allocation limit, or an
// uncompressed BMP whose pixel data is shorter than its header declares (Qt
// would fill the missing rows with black, which is ink).
QImage loadPicture(const QString &path);

// Writes the strip as a 24-bit BMP, replacing the file whole or not at all.
void saveStripBmp(const QString &path, const QImage &strip);

} // namespace mirolan::io
