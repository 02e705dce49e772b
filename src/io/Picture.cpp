#include "io/Picture.h"

#include "core/Error.h"
#include "core/GlyphStrip.h"
#include "io/FileIo.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <climits>
#include <cstdlib>
#include <limits>

namespace mirolan::io {

namespace {

Error loadError(const QString &path, const QString &reason)
{
    return Error::aboutFile(QStringLiteral("Не удалось загрузить рисунок"), path, reason);
}

// The picture is kept in the strip's format, four bytes a pixel, so that is
// what Qt's allocation limit is measured against, whatever depth the file has.
QString oversizeReason(QSize size)
{
    if (!size.isValid())
        return {};
    const qint64 limitMb = QImageReader::allocationLimit();
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (limitMb <= 0 || bytes <= limitMb * 1024 * 1024)
        return {};
    return QStringLiteral("рисунок %1 × %2 точек слишком велик, в памяти он занял бы больше %3 МБ")
        .arg(size.width())
        .arg(size.height())
        .arg(limitMb);
}

// What a BMP file's header declares. Qt tells a BMP's size only after reading
// it whole, and loads an uncompressed one that ends early without complaint,
// filling the missing rows with black, which is ink; so both are read here.
struct BmpHeader
{
    QSize size;                 // invalid when the file is not a BMP we can measure
    qint64 declaredLength = 0;  // 0 when the pixel data is compressed
};

BmpHeader readBmpHeader(QByteArrayView head)
{
    constexpr qsizetype FileHeader = 14;
    if (head.size() < FileHeader + 4 || head[0] != 'B' || head[1] != 'M')
        return {};
    auto u16 = [&](qsizetype at) { return qint64(qFromLittleEndian<quint16>(head.data() + at)); };
    auto u32 = [&](qsizetype at) { return qint64(qFromLittleEndian<quint32>(head.data() + at)); };
    auto i32 = [&](qsizetype at) { return qint64(qFromLittleEndian<qint32>(head.data() + at)); };

    const qint64 pixelOffset = u32(10);
    const qint64 infoSize = u32(FileHeader);
    qint64 width = 0, height = 0, bitCount = 0;
    bool uncompressed = true;
    if (infoSize == 12 && head.size() >= FileHeader + 12) {
        // The old OS/2 header: 16-bit sizes, never compressed.
        width = u16(18);
        height = u16(20);
        bitCount = u16(24);
    } else if (infoSize >= 40 && head.size() >= FileHeader + 40) {
        constexpr qint64 BiRgb = 0, BiBitfields = 3, BiAlphaBitfields = 6;
        const qint64 compression = u32(30);
        uncompressed = compression == BiRgb || compression == BiBitfields || compression == BiAlphaBitfields;
        width = i32(18);
        height = std::abs(i32(22));
        bitCount = u16(28);
    }
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return {};  // Qt refuses such a header itself

    const QSize size{int(width), int(height)};
    if (!uncompressed || bitCount <= 0 || bitCount > 32)
        return {size, 0};
    const qint64 rowBytes = (width * bitCount + 31) / 32 * 4;
    if (height > (std::numeric_limits<qint64>::max() - pixelOffset) / rowBytes)
        return {size, std::numeric_limits<qint64>::max()};
    return {size, pixelOffset + rowBytes * height};
}

} // namespace

QImage loadPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw loadError(path, file.errorString());

    // Measured and read through the one open file, so the length checked is
    // that of the bytes Qt reads.
    const BmpHeader bmp = readBmpHeader(file.peek(64));
    QImageReader reader(&file);
    // A BMP goes to Qt's own BMP reader directly: told to find a reader by the
    // content, Qt loads every image format plugin first, which costs a run of
    // the command-line tool more than the picture itself.
    if (bmp.size.isValid()) {
        reader.setFormat("bmp");
        reader.setAutoDetectImageFormat(false);
    }
    if (!reader.canRead())
        throw loadError(path, QStringLiteral("это не рисунок или его формат не поддерживается"));
    const QSize size = bmp.size.isValid() ? bmp.size : reader.size();
    if (const QString reason = oversizeReason(size); !reason.isEmpty())
        throw loadError(path, reason);
    if (const qint64 length = file.size(); length < bmp.declaredLength) {
        throw loadError(path, QStringLiteral("файл обрезан: по заголовку в нём %1 байт, а в действительности %2")
                                  .arg(bmp.declaredLength)
                                  .arg(length));
    }

    const QImage picture = reader.read();
    if (picture.isNull())
        throw loadError(path, reader.errorString());
    if (const QString reason = oversizeReason(picture.size()); !reason.isEmpty())
        throw loadError(path, reason);
    QImage converted = picture.convertToFormat(PixelFormat);
    if (converted.isNull())
        throw loadError(path, QStringLiteral("не хватило памяти"));
    return converted;
}

void saveStripBmp(const QString &path, const QImage &strip)
{
    // The header's density would follow the screen of the process writing it
    // (or none, for the command-line tool); a fixed 96 dpi, as Windows writes,
    // gives the same file from the editor and the tool on every machine.
    constexpr int DotsPerMeter96Dpi = 3780;
    QImage picture = strip;
    picture.setDotsPerMeterX(DotsPerMeter96Dpi);
    picture.setDotsPerMeterY(DotsPerMeter96Dpi);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(picture))
        throw Error::aboutFile(QStringLiteral("Не удалось записать рисунок"), path, writer.errorString());
    writeWholeFile(path, bytes);
}

} // namespace mirolan::io
