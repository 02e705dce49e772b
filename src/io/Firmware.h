#pragma once

// A firmware file as the editor and the command-line tool use it.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace mirolan::io {

// The whole firmware file, refused when it cannot hold the glyph block
// («Не удалось открыть файл <path>: файл слишком короткий ...»).
QByteArray readFirmware(const QString &path);

// Writes the strip's glyph block into the firmware file `target`, every other
// byte kept. When `target` does not exist yet, the patched copy is made from
// `source` as it is on disk now. A target that ends before the block's offset
// is refused and nothing is written.
void saveFirmware(const QString &target, const QImage &strip, const QString &source);

} // namespace mirolan::io
