#include "core/FontBlock.h"

#include "core/Error.h"
#include "core/GlyphStrip.h"

#include <QCoreApplication>

namespace mirolan {

namespace {

// Record byte 18p + c holds column c of page p; bit n is row 8p + n.
constexpr int PageCount = StripHeight / PageRows;
static_assert(PageCount * CellWidth == GlyphBytes);

Error wrongBlockLength(qsizetype length)
{
    return Error(
        QStringLiteral("Внутренняя ошибка: в блоке глифов %1 байт вместо %2").arg(length).arg(BlockLength));
}

} // namespace

std::optional<Error> shortImageError(qsizetype size, const QString &path)
{
    if (size >= FontBlockEnd)
        return std::nullopt;
    const QString reason =
        QStringLiteral("файл слишком короткий для блока глифов: %1 байт, нужно не меньше %2")
            .arg(size)
            .arg(FontBlockEnd);
    return path.isEmpty() ? Error(reason)
                          : Error::aboutFile(QStringLiteral("Не удалось открыть файл"), path, reason);
}

std::optional<Error> unpatchableImageError(qsizetype size, const QString &path)
{
    if (size >= FontBlockOffset)
        return std::nullopt;
    const QString reason = QStringLiteral("файл слишком короткий: %1 байт, блок глифов начинается с байта %2")
                               .arg(size)
                               .arg(FontBlockOffset);
    return path.isEmpty() ? Error(reason)
                          : Error::aboutFile(QStringLiteral("Не удалось записать файл"), path, reason);
}

void DecodeFontBlock(QByteArrayView image, QImage &strip)
{
    if (std::optional<Error> refusal = shortImageError(image.size()))
        throw std::move(*refusal);
    DecodeGlyphBlock(image.sliced(FontBlockOffset, BlockLength), strip);
}

void DecodeGlyphBlock(QByteArrayView block, QImage &strip)
{
    if (block.size() != BlockLength)
        throw wrongBlockLength(block.size());
    requireStrip(strip);

    const auto *record = reinterpret_cast<const std::uint8_t *>(block.data());
    for (int k = 0; k < GlyphCount; ++k, record += GlyphStride) {
        const int x0 = k * CellWidth;
        for (int p = 0; p < PageCount; ++p) {
            for (int n = 0; n < PageRows; ++n) {
                auto *line = reinterpret_cast<QRgb *>(strip.scanLine(p * PageRows + n));
                for (int c = 0; c < CellWidth; ++c) {
                    if (record[p * CellWidth + c] & (1u << n))
                        line[x0 + c] = Ink;
                }
            }
        }
    }
}

GlyphCode CreateCode(const QImage &strip, int n)
{
    if (n < 1 || n > GlyphCount)
        throw Error(QStringLiteral("Внутренняя ошибка: глифа %1 нет, глифы нумеруются от 1 до %2")
                        .arg(n)
                        .arg(GlyphCount));
    requireStrip(strip);

    GlyphCode code{};
    const int x0 = (n - 1) * CellWidth;
    for (int p = 0; p < PageCount; ++p) {
        for (int r = 0; r < PageRows; ++r) {
            const std::uint8_t bit = std::uint8_t(1u << r);
            const auto *line = reinterpret_cast<const QRgb *>(strip.constScanLine(p * PageRows + r));
            for (int c = 0; c < CellWidth; ++c) {
                if (isInk(line[x0 + c]))
                    code[p * CellWidth + c] |= bit;
            }
        }
    }
    return code;
}

std::uint64_t BinToInt(QStringView text)
{
    if (text.endsWith(u'B', Qt::CaseInsensitive))
        text.chop(1);
    std::uint64_t value = 0;
    for (const QChar ch : text) {
        if (ch != u'0' && ch != u'1')
            return 0;
        value = 2 * value + (ch == u'1' ? 1 : 0);
    }
    return value;
}

QByteArray EncodeFontBlock(const QImage &strip)
{
    requireStrip(strip);
    QByteArray block(BlockLength, Qt::Uninitialized);
    qsizetype length = 0;
    // Every write goes through here: a layout slip becomes an Error, never a
    // write past the block, and a short block is no less an Error.
    const auto put = [&](QByteArrayView bytes) {
        if (bytes.size() > BlockLength - length)
            throw Error(
                QStringLiteral("Внутренняя ошибка: блок глифов вышел бы за %1 байт").arg(BlockLength));
        std::copy(bytes.begin(), bytes.end(), block.begin() + length);
        length += bytes.size();
    };
    for (int n = 1; n <= GlyphCount; ++n) {
        const GlyphCode code = CreateCode(strip, n);
        put(QByteArrayView(code.data(), qsizetype(code.size())));
        if (n < GlyphCount)
            put(QByteArrayView(&WidthByte, 1));
    }
    if (length != BlockLength)
        throw wrongBlockLength(length);
    return block;
}

void PatchFontBlock(QByteArray &image, QByteArrayView block)
{
    if (block.size() != BlockLength)
        throw wrongBlockLength(block.size());
    if (std::optional<Error> refusal = unpatchableImageError(image.size()))
        throw std::move(*refusal);
    if (image.size() < FontBlockEnd)
        image.resize(FontBlockEnd);
    std::copy(block.begin(), block.end(), image.begin() + FontBlockOffset);
}

} // namespace mirolan
