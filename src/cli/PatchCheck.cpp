#include "cli/PatchCheck.h"

#include "core/FontBlock.h"
#include "core/GlyphStrip.h"

#include <algorithm>
#include <cstring>

namespace mirolan::cli {

namespace {

QString hexOffset(qsizetype offset)
{
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper();
}

// The first offset in [from, to) where the two differ, or `to`. Both reach `to`.
qsizetype firstDifference(QByteArrayView a, QByteArrayView b, qsizetype from, qsizetype to)
{
    // Equal is the rule; memcmp tells it fastest over megabytes.
    if (std::memcmp(a.data() + from, b.data() + from, std::size_t(to - from)) == 0)
        return to;
    return std::mismatch(a.begin() + from, a.begin() + to, b.begin() + from).first - a.begin();
}

// The bitmap bytes of glyph k in a block, as far as the block reaches.
QByteArrayView glyphBitmap(QByteArrayView block, int k)
{
    const qsizetype start = std::min(k * GlyphStride, block.size());
    return block.sliced(start, std::min(GlyphBytes, block.size() - start));
}

} // namespace

QString patchMismatchReason(QByteArrayView input, QByteArrayView written, const QImage &strip)
{
    Q_ASSERT(input.size() >= FontBlockOffset);
    const qsizetype size = std::max(input.size(), FontBlockEnd);
    if (written.size() != size)
        return QStringLiteral("в файле %1 байт, а должно быть %2").arg(written.size()).arg(size);

    const qsizetype head = firstDifference(input, written, 0, FontBlockOffset);
    // Where `input` ended inside the block, nothing of it lies beyond.
    const qsizetype tail = size > FontBlockEnd ? firstDifference(input, written, FontBlockEnd, size) : size;
    if (head != FontBlockOffset || tail != size) {
        return QStringLiteral("байт %1 вне блока глифов изменился")
            .arg(hexOffset(head != FontBlockOffset ? head : tail));
    }

    // Decoded, not compared with the encoded block: this checks the encoding too.
    QImage decoded = newStrip();
    DecodeFontBlock(written, decoded);
    for (int y = 0; y < StripHeight; ++y) {
        const auto *want = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
        const auto *got = reinterpret_cast<const QRgb *>(decoded.constScanLine(y));
        for (int x = 0; x < StripWidth; ++x) {
            if (isInk(want[x]) != isInk(got[x])) {
                return QStringLiteral("глиф цифры %1 расходится с картинкой в точке X:%2;Y:%3")
                    .arg(x / CellWidth)
                    .arg(x + 1)
                    .arg(y + 1);
            }
        }
    }

    for (int k = 0; k + 1 < GlyphCount; ++k) {
        const qsizetype at = FontBlockOffset + k * GlyphStride + GlyphBytes;
        if (std::uint8_t(written[at]) != WidthByte)
            return QStringLiteral("байт ширины %1 глифа цифры %2 не равен 0x12").arg(hexOffset(at)).arg(k);
    }
    return {};
}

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
