#pragma once

// Firmware images of the real size with known bytes, pictures, and the files
// the tests make of them.

#include "core/GlyphStrip.h"
#include "support/Glyphs.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

// The glyph block and a little beyond it, as in a real image.
constexpr qsizetype FirmwareSize = mirolan::FontBlockEnd + 4096;

// Every byte a known function of its offset, so any byte that moves or changes
// shows up in a comparison.
inline QByteArray firmwareImage(qsizetype size = FirmwareSize)
{
    QByteArray image(size, Qt::Uninitialized);
    // Through the raw bytes: an index operator that checks for sharing at
    // each of nine million bytes takes seconds under the sanitizers.
    char *bytes = image.data();
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + (i >> 9)) & 0xff);
    return image;
}

// Random bitmap bytes for all ten records; the width bytes keep what was there.
inline void fillRandomGlyphs(QByteArray &image, quint32 seed)
{
    QRandomGenerator random(seed);
    for (int k = 0; k < mirolan::GlyphCount; ++k) {
        for (qsizetype b = 0; b < mirolan::GlyphBytes; ++b)
            image[mirolan::FontBlockOffset + k * mirolan::GlyphStride + b] = char(random.bounded(256));
    }
}

inline qsizetype recordByte(int glyph, qsizetype byte)
{
    return mirolan::FontBlockOffset + glyph * mirolan::GlyphStride + byte;
}

// A firmware image with random glyphs, different for each seed.
inline QByteArray glyphFirmware(quint32 seed, qsizetype size = FirmwareSize)
{
    QByteArray image = firmwareImage(size);
    fillRandomGlyphs(image, seed);
    return image;
}

// The nine width bytes a save writes (the last record has none).
inline void setSavedWidths(QByteArray &image)
{
    for (int k = 0; k + 1 < mirolan::GlyphCount; ++k)
        image[recordByte(k, mirolan::GlyphBytes)] = char(mirolan::WidthByte);
}

// Random glyphs and the width bytes a save writes, so that a save of the same
// glyphs leaves it byte for byte the same.
inline QByteArray savedFirmware(quint32 seed, qsizetype size = FirmwareSize)
{
    QByteArray image = glyphFirmware(seed, size);
    setSavedWidths(image);
    return image;
}

// firmwareImage(size) with every byte inverted: unlike it in every byte, so a
// byte taken from the wrong one of two files shows.
inline QByteArray unlikeFirmwareImage(qsizetype size)
{
    QByteArray image = firmwareImage(size);
    for (char &byte : image)
        byte = char(~byte);
    return image;
}

// Black where a diagonal pattern falls, white elsewhere: every row differs, so
// a row read from the wrong place shows.
inline QImage patternPicture(int width, int height)
{
    QImage picture(width, height, mirolan::PixelFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x * 7 + y * 3) % 5 == 0 || x == y ? mirolan::Ink : mirolan::Background);
    return picture;
}

// Whether the whole of `bytes` went into a new file at `path`.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool writeBmp(const QString &path, const QImage &picture)
{
    return picture.save(path, "BMP");
}

// The bytes of the file at `path`; none when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under a directory: a file's bytes (of a file over
// LargeSnapshotFile its size and first bytes), or a marker for a directory or
// a FIFO, so a changed, added or removed file (a left-over temporary one too)
// shows.
constexpr qint64 LargeSnapshotFile = qint64(64) << 20;
inline QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString key = QDir(root).relativeFilePath(info.filePath());
        struct stat status = {};
        if (info.isDir()) {
            entries.insert(key, QByteArrayLiteral("<directory>"));
        } else if (::lstat(QFile::encodeName(info.filePath()).constData(), &status) == 0
                   && S_ISFIFO(status.st_mode)) {
            // Opened, it would wait for a writer.
            entries.insert(key, QByteArrayLiteral("<fifo>"));
        } else if (info.size() > LargeSnapshotFile) {
            // A huge file, often all hole: its size and first bytes.
            QFile file(info.filePath());
            entries.insert(key, QByteArray::number(info.size()) + ':'
                                    + (file.open(QIODevice::ReadOnly) ? file.read(LargeSnapshotFile)
                                                                      : QByteArrayLiteral("<unreadable>")));
        } else {
            QFile file(info.filePath());
            entries.insert(key, file.open(QIODevice::ReadOnly) ? file.readAll()
                                                               : QByteArrayLiteral("<unreadable>"));
        }
    }
    return entries;
}

// A tmpfs of `bytes` of our own, so a write can really run out of space;
// unmounted and removed again when it goes. Mounting one needs root: where the
// test may not, mounted() is false and whyNot() says why.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (::geteuid() != 0) {
            mWhyNot = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        if (!mDir.isValid()) {
            mWhyNot = QStringLiteral("no temporary directory to mount on");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("mirolan-test", QFile::encodeName(mDir.path()).constData(), "tmpfs", 0,
                    options.constData())
            != 0) {
            mWhyNot = QStringLiteral("cannot mount a tmpfs here: ") + qt_error_string(errno);
            return;
        }
        mMounted = true;
    }
    ~SmallDisk()
    {
        if (mMounted)
            ::umount(QFile::encodeName(mDir.path()).constData());
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mMounted; }
    QString whyNot() const { return mWhyNot; }
    QString path() const { return mDir.path(); }

private:
    QTemporaryDir mDir;
    bool mMounted = false;
    QString mWhyNot;
};

} // namespace fixtures
