#pragma once

// Checking a firmware file after the glyph block was written into it, and
// telling what the write changed.

#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>

namespace mirolan::cli {

// The reason `written`, read back from disk, is not the firmware image
// `intended` with the block of `strip` in it, or an empty string when it is:
// the same size, every byte outside the block the same, a block that decodes to
// exactly the ink of `strip`, and width bytes 0x12.
QString patchMismatchReason(QByteArrayView intended, QByteArrayView written, const QImage &strip);

// What writing a block changed: `before` holds the block's bytes as the file had
// them (fewer where the file ended inside the block), `after` the block written.
struct PatchChanges
{
    QList<int> digits;     // glyphs whose bitmap bytes differ, by digit, ascending
    qsizetype bytes = 0;   // bytes that differ or are new
};
PatchChanges blockChanges(QByteArrayView before, QByteArrayView after);

} // namespace mirolan::cli
