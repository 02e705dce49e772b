#include "io/Picture.h"

#include "core/Error.h"
#include "core/GlyphStrip.h"
#include "io/BmpCheck.h"
#include "io/FileIo.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::io {

namespace {

// The picture is kept in the strip's format, four bytes a pixel, so that is
// what Qt's allocation limit is measured against, whatever depth the file has.
// The limit is Qt's, read as it runs: it differs between Qt versions, and a
// user may change it through QT_IMAGEIO_MAXALLOC.
std::optional<Error> oversizeError(QSize size, const QString &path)
{
    const qint64 limitMb = QImageReader::allocationLimit();
    if (limitMb <= 0)
        return std::nullopt;
    // Both sides are below 2^31, so their product fits; the bytes it takes
    // might not, so the limit is divided instead.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels <= limitMb * 1024 * 1024 / 4)
        return std::nullopt;
    return pictureError(
        path, u"рисунок %1 × %2 точек слишком велик, в памяти он занял бы больше %3 МБ"_s.arg(size.width())
                  .arg(size.height())
                  .arg(limitMb));
}

// A picture with a palette whose pixels name an entry past its end: Qt makes
// them black, which is ink, though the file gave them no colour.
std::optional<Error> strayIndexError(const QImage &picture, const QString &path)
{
    const int colors = picture.colorCount();
    if (colors == 0 || colors >= (1 << picture.depth()))
        return std::nullopt;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (const int index = picture.pixelIndex(x, y); index >= colors) {
                return pictureError(
                    path,
                    u"у точки (%1, %2) цвет %3 вне палитры из %4"_s.arg(x).arg(y).arg(index).arg(colors));
            }
        }
    }
    return std::nullopt;
}

// Formats whose Qt readers hand over what they decoded of a file that ends
// early, the rest made up: accepted only when the file reaches its own end
// mark. A JPEG's is the end-of-image marker after its scans, a GIF's the
// trailer after its blocks, an XBM's the brace closing its list of bytes.
bool jpegReachesEnd(QByteArrayView bytes)
{
    const auto byte = [&](qsizetype at) { return quint8(bytes[at]); };
    qsizetype at = 2;  // past the start-of-image marker
    while (at < bytes.size()) {
        if (byte(at) != 0xff) {  // stray bytes between segments
            ++at;
            continue;
        }
        while (at < bytes.size() && byte(at) == 0xff)
            ++at;
        if (at >= bytes.size())
            return false;
        const int marker = byte(at++);
        if (marker == 0xd9)
            return true;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;  // markers without a segment
        if (bytes.size() - at < 2)
            return false;
        at += (byte(at) << 8) | byte(at + 1);
        if (marker != 0xda)
            continue;
        // Entropy-coded data after a scan's header, up to the next marker:
        // 0xff is followed by 0 (a stuffed byte) or a restart marker inside it.
        while (at + 1 < bytes.size()) {
            if (byte(at) == 0xff && byte(at + 1) != 0 && (byte(at + 1) < 0xd0 || byte(at + 1) > 0xd7))
                break;
            ++at;
        }
    }
    return false;
}

bool gifReachesEnd(QByteArrayView bytes)
{
    const auto byte = [&](qsizetype at) { return quint8(bytes[at]); };
    const auto colorTable = [](int flags) { return (flags & 0x80) ? 3 << ((flags & 7) + 1) : 0; };
    const auto skipSubBlocks = [&](qsizetype at) {
        while (at < bytes.size() && byte(at) != 0)
            at += 1 + byte(at);
        return at + 1;  // past the terminator
    };
    constexpr qsizetype ScreenEnd = 6 + 7;
    if (bytes.size() < ScreenEnd)
        return false;
    qsizetype at = ScreenEnd + colorTable(byte(10));
    while (at < bytes.size()) {
        const int introducer = byte(at++);
        if (introducer == 0x3b)
            return true;
        if (introducer == 0x21) {  // an extension: its label, then sub-blocks
            at = skipSubBlocks(at + 1);
        } else if (introducer == 0x2c) {  // an image: descriptor, colours, code size, data
            if (bytes.size() - at < 9)
                return false;
            at = skipSubBlocks(at + 9 + colorTable(byte(at + 8)) + 1);
        } else {
            return false;
        }
    }
    return false;
}

bool xbmReachesEnd(QByteArrayView bytes)
{
    const qsizetype open = bytes.indexOf('{');
    return open >= 0 && bytes.indexOf('}', open) > open;
}

std::optional<Error> truncationError(const QByteArray &format, QByteArrayView bytes, const QString &path)
{
    bool whole = true;
    if (format == "jpeg" || format == "jpg")
        whole = jpegReachesEnd(bytes);
    else if (format == "gif")
        whole = gifReachesEnd(bytes);
    else if (format == "xbm")
        whole = xbmReachesEnd(bytes);
    if (whole)
        return std::nullopt;
    return pictureError(path, u"файл обрезан: он кончается раньше конца рисунка"_s);
}

// The picture Qt decodes from `bytes`, with the reader of `format`, or the one
// the content shows when `format` is empty.
QImage readWithQt(QByteArrayView bytes, const QByteArray &format, const QString &path)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // A BMP goes to Qt's own BMP reader directly: told to find a reader by the
    // content, Qt loads every image format plugin first, which costs a run of
    // the command-line tool more than the picture itself.
    reader.setAutoDetectImageFormat(format.isEmpty());
    if (!reader.canRead())
        throw pictureError(path, u"это не рисунок или его формат не поддерживается"_s);
    if (auto error = truncationError(reader.format(), bytes, path))
        throw *error;

    // Qt's readers refuse by themselves to allocate a picture over the limit,
    // counted at four bytes a pixel too, but with a message in English that
    // does not say why; the size they tell beforehand is judged here.
    if (const QSize size = reader.size(); size.isValid()) {
        if (auto error = oversizeError(size, path))
            throw *error;
    }
    QImage picture = reader.read();
    if (picture.isNull())
        throw pictureError(path, reader.errorString());
    if (auto error = strayIndexError(picture, path))
        throw *error;
    return picture;
}

// A picture with transparency, as it shows on the strip's background: a
// transparent pixel is no ink, whatever colour the file keeps behind it. A
// picture whose pixels are all fully transparent is taken as opaque instead,
// as image viewers take the 32-bit BMPs whose writers leave the alpha byte 0.
void onBackground(const QImage &picture, QImage &converted)
{
    const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
    bool anyCovered = false;
    for (int y = 0; y < straight.height() && !anyCovered; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(straight.constScanLine(y));
        anyCovered = std::any_of(line, line + straight.width(), [](QRgb p) { return qAlpha(p) != 0; });
    }
    if (!anyCovered)
        return;
    const auto over = [](int colour, int alpha) {
        return (colour * alpha + 255 * (255 - alpha) + 127) / 255;
    };
    for (int y = 0; y < straight.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(straight.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(converted.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            const int a = qAlpha(from[x]);
            to[x] = qRgb(over(qRed(from[x]), a), over(qGreen(from[x]), a), over(qBlue(from[x]), a));
        }
    }
}

} // namespace

QImage decodePicture(QByteArrayView bytes, const QString &path)
{
    QImage picture;
    if (looksLikeBmp(bytes)) {
        const BmpLayout bmp = readBmpHeaders(bytes, path);
        if (auto error = oversizeError(bmp.size, path))
            throw *error;
        checkBmpExtent(bytes, bmp, path);
        if (bmp.coding != BmpLayout::Coding::Plain)
            return decodeRleBmp(bytes, bmp, path);
        picture = readWithQt(bytes, "bmp", path);
    } else {
        picture = readWithQt(bytes, {}, path);
    }
    QImage converted = picture.convertToFormat(PixelFormat);
    if (converted.isNull())
        throw pictureError(path, u"не хватило памяти"_s);
    if (picture.hasAlphaChannel())
        onBackground(picture, converted);
    return converted;
}

QImage loadPicture(const QString &path)
{
    return decodePicture(readWholeFile(path), path);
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
        throw Error::aboutFile(u"Не удалось записать рисунок"_s, path, writer.errorString());
    writeWholeFile(path, bytes);
}

} // namespace mirolan::io
