#include "io/Picture.h"

#include "core/GlyphStrip.h"
#include "io/Error.h"
#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Picture.h"
#include "io/FileIo.h"
#include "io/Png.h"

#include <QDir>
#include <QImageReader>

#include <algorithm>
#include <memory>
#include <span>
#include <string>

namespace mirolan::io {

namespace {

std::span<const std::uint8_t> bytesOf(QByteArrayView bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.data()), std::size_t(bytes.size())};
}

std::string nameOf(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

// The limit is Qt's, read as the program runs: it differs between Qt
// versions, and a user may change it through QT_IMAGEIO_MAXALLOC.
engine::PictureOptions pictureOptions()
{
    engine::PictureOptions options;
    options.allocationLimitMb = QImageReader::allocationLimit();
    options.png = decodePng;
    return options;
}

Error fromEngine(const engine::Error &error)
{
    return Error(QString::fromStdString(error.message()));
}

QImage toQImage(const engine::Image &picture)
{
    QImage image(picture.width(), picture.height(), PixelFormat);
    if (image.isNull())
        return image;
    for (int y = 0; y < picture.height(); ++y)
        std::copy_n(picture.row(y), picture.width(), reinterpret_cast<engine::Rgb *>(image.scanLine(y)));
    return image;
}

QImage decoded(QByteArrayView bytes, const std::string &name, const engine::PictureOptions &options)
{
    QImage image;
    try {
        image = toQImage(engine::decodePicture(bytesOf(bytes), name, options));
    } catch (const engine::Error &error) {
        throw fromEngine(error);
    }
    if (image.isNull())
        throw Error(QString::fromStdString(
            engine::Error(engine::Verb::LoadPicture, name, "не хватило памяти").message()));
    return image;
}

} // namespace

QImage decodePicture(QByteArrayView bytes, const QString &path)
{
    return decoded(bytes, nameOf(path), pictureOptions());
}

QImage loadPicture(const QString &path)
{
    const std::unique_ptr<QFile> file = openRegularFile(path);
    const qint64 size = file->size();
    const engine::PictureOptions options = pictureOptions();
    const std::string name = nameOf(path);

    // The first bytes tell the format and hold the headers: a file that is
    // not a picture read here, or whose header is refused, costs no more.
    const QByteArray head = readAt(*file, 0, qint64(engine::PictureHeadBytes));
    try {
        engine::inspectPicture(bytesOf(head), std::max<qint64>(size, head.size()), name, options);
    } catch (const engine::Error &error) {
        throw fromEngine(error);
    }
    if (size <= head.size())
        return decoded(head, name, options);
    // What the file holds now, up to the size it had: a file that shrank
    // meanwhile is judged as it is.
    return decoded(readAt(*file, 0, size), name, options);
}

void saveStripBmp(const QString &path, const QImage &strip)
{
    std::vector<std::uint8_t> bytes;
    try {
        requireStrip(strip);
        engine::Image pixels(strip.width(), strip.height());
        for (int y = 0; y < strip.height(); ++y) {
            const auto *line = reinterpret_cast<const engine::Rgb *>(strip.constScanLine(y));
            std::copy_n(line, strip.width(), pixels.row(y));
        }
        bytes = engine::encodeStripBmp(pixels);
    } catch (const engine::Error &error) {
        throw fromEngine(error);
    }
    writeWholeFile(path,
                   QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
}

} // namespace mirolan::io
