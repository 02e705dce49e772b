#include "cli/PatchCheck.h"

#include "core/FontBlock.h"

#include <algorithm>

namespace mirolan::cli {

namespace {

// The bitmap bytes of glyph k in a block, as far as the block reaches.
QByteArrayView glyphBitmap(QByteArrayView block, int k)
{
    const qsizetype start = std::min(k * GlyphStride, block.size());
    return block.sliced(start, std::min(GlyphBytes, block.size() - start));
}

} // namespace

PatchChanges blockChanges(QByteArrayView before, QByteArrayView after)
{
    Q_ASSERT(after.size() == BlockLength && before.size() <= BlockLength);
    PatchChanges changes;
    changes.bytes = after.size() - before.size();
    for (qsizetype i = 0; i < before.size(); ++i)
        changes.bytes += before[i] != after[i];
    for (int k = 0; k < GlyphCount; ++k) {
        if (glyphBitmap(before, k) != glyphBitmap(after, k))
            changes.digits.append(k);
    }
    return changes;
}

} // namespace mirolan::cli
