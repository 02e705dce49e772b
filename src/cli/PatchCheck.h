#pragma once

// Checking a firmware file after the glyph block was written into it, and
// telling what the write changed.

#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>

namespace mirolan::cli {

// The reason `written`, as it is on disk, is not the firmware image `input`
// with the block of `strip` written into it, or an empty string when it is: as
// long as `input` (or grown to the block's end where `input` ended inside it),
// every byte outside the block the same, a block that decodes to exactly the
// ink of `strip`, and width bytes 0x12. `input` reaches the block's offset.
QString patchMismatchReason(QByteArrayView input, QByteArrayView written, const QImage &strip);

// What writing a block changed: `before` holds the block's bytes as the file had
// them (fewer where the file ended inside the block), `after` the block written.
struct PatchChanges
{
    QList<int> digits;     // glyphs whose bitmap bytes differ, by digit, ascending
    qsizetype bytes = 0;   // bytes that differ or are new
};
PatchChanges blockChanges(QByteArrayView before, QByteArrayView after);

} // namespace mirolan::cli
