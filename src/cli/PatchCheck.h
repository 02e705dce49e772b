#pragma once

// Telling what writing the glyph block into a firmware changed.

#include <QByteArrayView>
#include <QList>

namespace mirolan::cli {

// What writing a block changed: `before` holds the block's bytes as the file had
// them (fewer where the file ended inside the block), `after` the block written.
struct PatchChanges
{
    QList<int> digits;     // glyphs whose bitmap bytes differ, by digit, ascending
    qsizetype bytes = 0;   // bytes that differ or are new
};
PatchChanges blockChanges(QByteArrayView before, QByteArrayView after);

} // namespace mirolan::cli
