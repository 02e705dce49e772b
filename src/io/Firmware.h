#pragma once

// A firmware file as the editor and the command-line tool use it.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QImage>
#include <QString>

#include <memory>

namespace mirolan::io {

// The whole firmware file, refused when it cannot hold the glyph block
// («Не удалось открыть файл <path>: файл слишком короткий ...»).
QByteArray readFirmware(const QString &path);

// Refuses, as readFirmware does, a file that cannot be read or cannot hold the
// glyph block, without reading its bytes.
void checkFirmware(const QString &path);

// The file a firmware was patched from, still open for reading: its bytes stay
// readable after the patched file replaced it under the same name.
struct PatchInput
{
    std::unique_ptr<QFile> file;
    qint64 length = 0;  // the bytes that were copied from it
};

// Writes the 729-byte glyph `block` into the firmware file `target`, every
// other byte kept, and returns the file those bytes came from. When `target`
// does not exist yet, the patched copy is made from `source` as it is on disk
// now, which must hold the block as readFirmware demands. A target that ends
// before the block's offset is refused; one that ends inside the block grows
// to the block's end. Nothing is written on any failure.
PatchInput writeFontBlock(const QString &target, QByteArrayView block, const QString &source);

// writeFontBlock of the strip's glyphs.
void saveFirmware(const QString &target, const QImage &strip, const QString &source);

} // namespace mirolan::io
