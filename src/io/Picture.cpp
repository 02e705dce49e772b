#include "io/Picture.h"

#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Picture.h"
#include "io/Error.h"
#include "io/FileIo.h"
#include "io/Png.h"

#include <QDir>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <new>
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

// Qt's image readers allow 128 MB up to Qt 6.4 and 256 MB from Qt 6.5 on.
constexpr int QtAllocationLimitMb = QT_VERSION < QT_VERSION_CHECK(6, 5, 0) ? 128 : 256;

// The limit is Qt's image readers' own, as QImageReader::allocationLimit()
// reads it without Qt Gui: its default, or the number of megabytes in
// QT_IMAGEIO_MAXALLOC when that is one, read as the program runs.
engine::PictureOptions pictureOptions()
{
    engine::PictureOptions options;
    options.allocationLimitMb = QtAllocationLimitMb;
    bool given = false;
    const int limit = qEnvironmentVariableIntValue("QT_IMAGEIO_MAXALLOC", &given);
    if (given && limit >= 0)
        options.allocationLimitMb = limit;
    options.png = decodePng;
    return options;
}

Error fromEngine(const engine::Error &error)
{
    return Error(QString::fromStdString(error.message()));
}

engine::Image decoded(QByteArrayView bytes, const std::string &name, const engine::PictureOptions &options)
{
    try {
        return engine::decodePicture(bytesOf(bytes), name, options);
    } catch (const engine::Error &error) {
        throw fromEngine(error);
    } catch (const std::bad_alloc &) {
        throw fromEngine(engine::Error(engine::Verb::LoadPicture, name, "не хватило памяти"));
    }
}

} // namespace

engine::Image decodePicture(QByteArrayView bytes, const QString &path)
{
    return decoded(bytes, nameOf(path), pictureOptions());
}

engine::Image loadPicture(const QString &path)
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

void saveStripBmp(const QString &path, const engine::Image &strip)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = engine::encodeStripBmp(strip);
    } catch (const engine::Error &error) {
        throw fromEngine(error);
    }
    writeWholeFile(path,
                   QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
}

} // namespace mirolan::io
