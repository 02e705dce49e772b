#pragma once

// Where the file benchmarks measure: firmware files of a given size on a real
// file system, which they name, and an XFS image with reflinks loop-mounted
// where they run as root.

#include "support/Fixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace bench {

constexpr qint64 MiB = 1024 * 1024;

[[noreturn]] inline void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// What a file system is called, from statfs's magic number.
inline QString fileSystemName(const QString &path)
{
    struct statfs info{};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("unknown");
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
        return QStringLiteral("ext4");
    case 0x58465342:
        return QStringLiteral("xfs");
    case 0x9123683E:
        return QStringLiteral("btrfs");
    case 0x01021994:
        return QStringLiteral("tmpfs");
    default:
        return QStringLiteral("0x") + QString::number(static_cast<unsigned long>(info.f_type), 16);
    }
}

// A firmware of `size` bytes whose block holds random glyphs and the width
// bytes a real one has. Every byte is data, written a piece at a time; or,
// `sparse`, only the first pages are, and the rest of the length is a hole.
inline void writeFirmware(const QString &path, qint64 size, bool sparse = false, quint32 seed = 4)
{
    const QByteArray head = fixtures::savedFirmware(seed, fixtures::FirmwareSize);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("open " + path.toStdString());
    const QByteArray piece = sparse ? QByteArray() : fixtures::firmwareImage(8 * MiB);
    for (qint64 at = 0; at < size && (at == 0 || !sparse);) {
        const QByteArray &bytes = at == 0 ? head : piece;
        const qint64 length = std::min<qint64>(bytes.size(), size - at);
        if (::pwrite(fd, bytes.constData(), size_t(length), off_t(at)) != length)
            fail("write " + path.toStdString());
        at += length;
    }
    if (::ftruncate(fd, off_t(size)) != 0 || ::fsync(fd) != 0)
        fail("write " + path.toStdString());
    ::close(fd);
}

inline void runOrFail(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))
                                  + QStringLiteral(": ")
                                  + QString::fromLocal8Bit(process.readAllStandardError()).trimmed())
                                     .toStdString());
}

// A folder to measure in, on the file system it names.
struct Folder
{
    QString path;
    QString fileSystem;
};

// A folder of its own in the current one: the build's, on the disk where a
// user's firmware is, never a memory-backed /tmp.
class DiskFolder
{
public:
    explicit DiskFolder(const QString &name)
        : mDir(QDir::current().filePath(name + QStringLiteral("-XXXXXX")))
    {}
    bool isValid() const { return mDir.isValid(); }
    Folder folder() const { return {mDir.path(), fileSystemName(mDir.path())}; }

private:
    QTemporaryDir mDir;
};

// An XFS image with reflinks, loop-mounted beside the build; unmounted and
// removed again when it goes.
class XfsImage
{
public:
    explicit XfsImage(const QString &parent) : mDir(QDir(parent).filePath(QStringLiteral("bench_xfs-XXXXXX")))
    {
        if (::geteuid() != 0) {
            mWhyNot = QStringLiteral("loop-mounting an image needs root");
            return;
        }
        try {
            mImage = mDir.filePath(QStringLiteral("xfs.img"));
            mMount = mDir.filePath(QStringLiteral("mnt"));
            QFile image(mImage);
            if (!image.open(QIODevice::WriteOnly) || !image.resize(4 * 1024 * MiB))
                throw std::runtime_error("cannot make the image file");
            image.close();
            runOrFail(QStringLiteral("mkfs.xfs"),
                      {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("reflink=1"), mImage});
            QDir().mkpath(mMount);
            runOrFail(QStringLiteral("mount"),
                      {QStringLiteral("-o"), QStringLiteral("loop"), mImage, mMount});
            mMounted = true;
        } catch (const std::exception &e) {
            mWhyNot = QString::fromLocal8Bit(e.what());
        }
    }
    ~XfsImage()
    {
        if (mMounted)
            QProcess::execute(QStringLiteral("umount"), {mMount});
    }
    XfsImage(const XfsImage &) = delete;
    XfsImage &operator=(const XfsImage &) = delete;
    bool mounted() const { return mMounted; }
    QString whyNot() const { return mWhyNot; }
    Folder folder() const { return {mMount, fileSystemName(mMount)}; }

private:
    QTemporaryDir mDir;
    QString mImage;
    QString mMount;
    bool mMounted = false;
    QString mWhyNot;
};

// "9.3 MB", "1 GB": a size as the figures name it.
inline std::string sizeName(qint64 size)
{
    return size >= 1'000'000'000 ? std::to_string(size / 1'000'000'000) + " GB"
                                 : QString::number(double(size) / 1e6, 'g', 3).toStdString() + " MB";
}

} // namespace bench
