#include "cli/PatchCheck.h"

#include "engine/Layout.h"
#include "io/Error.h"

#include <algorithm>

namespace mirolan::cli {

namespace {

constexpr qsizetype BlockLength = engine::BlockLength;
constexpr qsizetype GlyphStride = engine::GlyphStride;
constexpr qsizetype GlyphBytes = engine::GlyphBytes;
using engine::GlyphCount;

// The bitmap bytes of glyph k in a block, as far as the block reaches.
QByteArrayView glyphBitmap(QByteArrayView block, int k)
{
    const qsizetype start = std::min(k * GlyphStride, block.size());
    return block.sliced(start, std::min(GlyphBytes, block.size() - start));
}

} // namespace

PatchChanges blockChanges(QByteArrayView before, QByteArrayView after)
{
    // Both come from our own reads; sizes that do not fit would compare bytes past the block's end.
    if (after.size() != BlockLength || before.size() > BlockLength)
        throw Error(QStringLiteral("Внутренняя ошибка: блок глифов %1 байт вместо %2, прежний %3 байт")
                        .arg(after.size())
                        .arg(BlockLength)
                        .arg(before.size()));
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
