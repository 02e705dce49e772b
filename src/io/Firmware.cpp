#include "io/Firmware.h"

#include "core/Error.h"
#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "io/FileIo.h"

#include <QFileInfo>

#include <optional>

namespace mirolan::io {

namespace {

QString hexOffset(qsizetype offset)
{
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper();
}

// The refusal of a copy whose block, read back, is not the strip's: decoded
// rather than compared with the encoded block, so it checks the encoding too.
std::optional<Error> blockMismatch(const QString &target, QByteArrayView readBack, const QImage &strip)
{
    if (readBack.size() != BlockLength)
        return copyCheckFailed(target, QStringLiteral("блок глифов прочитан не целиком"));
    QImage decoded = newStrip();
    DecodeGlyphBlock(readBack, decoded);
    for (int y = 0; y < StripHeight; ++y) {
        const auto *want = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
        const auto *got = reinterpret_cast<const QRgb *>(decoded.constScanLine(y));
        for (int x = 0; x < StripWidth; ++x) {
            if (isInk(want[x]) != isInk(got[x])) {
                return copyCheckFailed(
                    target, QStringLiteral("глиф цифры %1 расходится с картинкой в точке X:%2;Y:%3")
                                .arg(x / CellWidth)
                                .arg(x + 1)
                                .arg(y + 1));
            }
        }
    }
    for (int k = 0; k + 1 < GlyphCount; ++k) {
        const qsizetype at = k * GlyphStride + GlyphBytes;
        if (std::uint8_t(readBack[at]) != WidthByte) {
            return copyCheckFailed(target, QStringLiteral("байт ширины %1 глифа цифры %2 не равен 0x12")
                                               .arg(hexOffset(FontBlockOffset + at))
                                               .arg(k));
        }
    }
    return std::nullopt;
}

} // namespace

QByteArray readFontBlock(const QString &path)
{
    FilePiece piece = readPiece(path, FontBlockOffset, BlockLength);
    // Shorter when read than a moment before: the same file too short.
    const qint64 size = std::min(piece.size, FontBlockOffset + piece.bytes.size());
    if (std::optional<Error> refusal = shortImageError(size, path))
        throw std::move(*refusal);
    return std::move(piece.bytes);
}

QImage readFirmwareStrip(const QString &path)
{
    const QByteArray block = readFontBlock(path);
    QImage strip = newStrip();
    DecodeGlyphBlock(block, strip);
    return strip;
}

SavedBlock writeFontBlock(const QString &from, const QString &target, const QImage &strip)
{
    // Taken before the input is opened: a save that waited for another's
    // patches the other's result.
    const SaveLock lock(target);
    const std::unique_ptr<QFile> input = openRegularFile(from);
    const qint64 length = input->size();
    if (std::optional<Error> refusal = from == target ? unpatchableImageError(length, target)
                                                      : shortImageError(length, from))
        throw std::move(*refusal);

    SavedBlock saved{readAt(*input, FontBlockOffset, BlockLength), EncodeFontBlock(strip)};
    writePatchedCopy(*input, length, target, FontBlockOffset, saved.after,
                     [&](QByteArrayView readBack) { return blockMismatch(target, readBack, strip); });
    return saved;
}

void saveFirmware(const QString &target, const QImage &strip, const QString &source)
{
    writeFontBlock(QFileInfo::exists(target) ? target : source, target, strip);
}

} // namespace mirolan::io
