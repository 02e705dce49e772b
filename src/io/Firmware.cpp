#include "io/Firmware.h"

#include "engine/Codec.h"
#include "engine/Layout.h"
#include "engine/Messages.h"
#include "io/Error.h"
#include "io/FileIo.h"

#include <QFileInfo>

#include <optional>
#include <span>

namespace mirolan::io {

using engine::Block;
using engine::BlockLength;
using engine::Byte;
using engine::CellWidth;
using engine::FontBlockOffset;
using engine::GlyphBytes;
using engine::GlyphCount;
using engine::GlyphStride;
using engine::Image;
using engine::isInk;
using engine::Rgb;
using engine::StripHeight;
using engine::StripWidth;
using engine::Verb;
using engine::WidthByte;

namespace {

std::span<const Byte> bytesOf(QByteArrayView bytes)
{
    return {reinterpret_cast<const Byte *>(bytes.data()), std::size_t(bytes.size())};
}

// The engine's refusal of a firmware of `size` bytes, about the file `path`.
std::optional<Error> refusal(std::optional<engine::Error> refused, Verb verb, const QString &path)
{
    if (!refused)
        return std::nullopt;
    return Error::aboutFile(QString::fromUtf8(engine::verbText(verb)), path,
                            QString::fromStdString(refused->reason()));
}

QString hexOffset(qsizetype offset)
{
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper();
}

// The refusal of a copy whose block, read back, is not the strip's: decoded
// rather than compared with the encoded block, so it checks the encoding too.
std::optional<Error> blockMismatch(const QString &target, QByteArrayView readBack, const Image &strip)
{
    if (readBack.size() != qsizetype(BlockLength))
        return copyCheckFailed(target, QStringLiteral("блок глифов прочитан не целиком"));
    Image decoded = engine::newStrip();
    engine::decodeBlock(bytesOf(readBack), decoded);
    for (int y = 0; y < StripHeight; ++y) {
        const Rgb *want = strip.row(y);
        const Rgb *got = decoded.row(y);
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
        const qsizetype at = qsizetype(k * GlyphStride + GlyphBytes);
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
    if (std::optional<Error> refused = refusal(engine::shortImageError(size), Verb::Open, path))
        throw std::move(*refused);
    return std::move(piece.bytes);
}

Image readFirmwareStrip(const QString &path)
{
    const QByteArray block = readFontBlock(path);
    Image strip = engine::newStrip();
    engine::decodeBlock(bytesOf(block), strip);
    return strip;
}

SavedBlock writeFontBlock(const QString &from, const QString &target, const Image &strip)
{
    // Taken before the input is opened: a save that waited for another's
    // patches the other's result.
    const SaveLock lock(target);
    const std::unique_ptr<QFile> input = openRegularFile(from);
    const qint64 length = input->size();
    if (std::optional<Error> refused =
            from == target ? refusal(engine::unpatchableImageError(length), Verb::Write, target)
                           : refusal(engine::shortImageError(length), Verb::Open, from))
        throw std::move(*refused);

    const Block block = engine::encodeBlock(strip);
    SavedBlock saved{readAt(*input, FontBlockOffset, BlockLength),
                     QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()))};
    writePatchedCopy(*input, length, target, FontBlockOffset, saved.after,
                     [&](QByteArrayView readBack) { return blockMismatch(target, readBack, strip); });
    return saved;
}

void saveFirmware(const QString &target, const Image &strip, const QString &source)
{
    writeFontBlock(QFileInfo::exists(target) ? target : source, target, strip);
}

} // namespace mirolan::io
