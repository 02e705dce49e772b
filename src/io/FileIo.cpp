#include "io/FileIo.h"

#include "io/Copy.h"
#include "io/Faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <new>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mirolan::io {

namespace detail {

QString systemReason(int code)
{
    return qt_error_string(code);
}

Error readError(const QString &path, const QString &reason)
{
    return Error::aboutFile(QStringLiteral("Не удалось прочитать файл"), path, reason);
}

Error writeError(const QString &path, const QString &reason)
{
    return Error::aboutFile(QStringLiteral("Не удалось записать файл"), path, reason);
}

Error shrankError(const QString &path)
{
    return readError(path, QStringLiteral("файл стал короче, пока его читали"));
}

QString temporaryPattern(const QString &target)
{
    return QFileInfo(target).absolutePath() + QStringLiteral("/.mirolan-XXXXXX");
}

std::optional<Error> copyMismatch(const PatchedCopy &job, qint64 size, QByteArrayView readBack)
{
    if (size != job.size()) {
        return copyCheckFailed(job.target,
                               QStringLiteral("в ней %1 байт, а должно быть %2").arg(size).arg(job.size()));
    }
    if (job.verify)
        return job.verify(readBack);
    if (readBack != job.patch)
        return copyCheckFailed(job.target, QStringLiteral("записанные байты читаются не такими"));
    return std::nullopt;
}

} // namespace detail

namespace {

using namespace detail;

Error openError(const QString &path, const QString &reason)
{
    return Error::aboutFile(QStringLiteral("Не удалось открыть файл"), path, reason);
}

QString notRegularReason()
{
    return QStringLiteral("он не является обычным файлом");
}

// The name a save replaces: a link to an existing file leads to that file,
// which is then what changes, as a user editing through the link expects;
// any other name, a dangling link too, is replaced itself.
QString replacedName(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw writeError(path, systemReason(EISDIR));
    // A device or a FIFO is never replaced by a file of ours.
    if (info.exists() && !info.isFile())
        throw writeError(path, notRegularReason());
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

void replace(const PatchedCopy &job)
{
#ifdef MIROLAN_FAST_IO
    if (!faults::portableCopyChosen())
        return replaceFast(job);
#endif
    replacePortable(job);
}

// A file opened from a descriptor keeps the name it was opened by, for the
// messages about it.
class RegularFile : public QFile
{
public:
    explicit RegularFile(const QString &name) : QFile(name), mName(name) {}
    QString fileName() const override { return mName; }

private:
    QString mName;
};

#ifdef Q_OS_UNIX
// A descriptor of `path` open for reading, when it is a regular file, and
// its size. Non-blocking, so that a FIFO without a writer cannot hold the
// open; the kind of file is then asked of the descriptor itself, so nothing
// can be swapped in between the check and the read.
int openRegular(const QString &path, qint64 &size)
{
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status{};
    if (fd < 0) {
        // A socket cannot be opened at all; it is still no regular file.
        const int code = errno;
        const bool special = ::stat(local.constData(), &status) == 0 && !S_ISREG(status.st_mode);
        throw openError(path, special ? notRegularReason() : systemReason(code));
    }
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        throw openError(path, systemReason(code));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw openError(path, notRegularReason());
    }
    size = status.st_size;
    return fd;
}
#endif

} // namespace

std::unique_ptr<QFile> openRegularFile(const QString &path)
{
    auto file = std::make_unique<RegularFile>(path);
#ifdef Q_OS_UNIX
    qint64 size = 0;
    const int fd = openRegular(path, size);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw openError(path, file->errorString());
    }
#else
    if (!QFileInfo(path).isFile() && QFileInfo::exists(path))
        throw openError(path, notRegularReason());
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw openError(path, file->errorString());
#endif
    return file;
}

FilePiece readPiece(const QString &path, qint64 offset, qint64 length)
{
#ifdef Q_OS_UNIX
    // The system calls alone: opening a firmware costs what its block does.
    FilePiece piece;
    const int fd = openRegular(path, piece.size);
    piece.bytes = QByteArray(std::clamp<qint64>(piece.size - offset, 0, length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < piece.bytes.size()) {
        const ssize_t got =
            ::pread(fd, piece.bytes.data() + done, size_t(piece.bytes.size() - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            throw readError(path, systemReason(code));
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    piece.bytes.truncate(done);
    return piece;
#else
    const std::unique_ptr<QFile> file = openRegularFile(path);
    const qint64 size = file->size();
    return {size, readAt(*file, offset, std::clamp<qint64>(size - offset, 0, length))};
#endif
}

QByteArray readAt(QFile &file, qint64 offset, qint64 length)
{
    QByteArray bytes;
    try {
        bytes = QByteArray(length, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        throw readError(file.fileName(), QStringLiteral("недостаточно памяти для %1 байт").arg(length));
    }
    if (!file.seek(offset))
        throw readError(file.fileName(), file.errorString());
    qint64 done = 0;
    while (done < length) {
        const qint64 got = file.read(bytes.data() + done, length - done);
        if (got < 0)
            throw readError(file.fileName(), file.errorString());
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

QByteArray readWholeFile(const QString &path)
{
    const std::unique_ptr<QFile> file = openRegularFile(path);
    return readAt(*file, 0, file->size());
}

void writePatchedCopy(QFile &input, qint64 length, const QString &path, qint64 offset, QByteArrayView patch,
                      const CopyCheck &check)
{
    // A patch that starts past the input's end would leave a gap of bytes nobody wrote.
    if (offset < 0 || offset > length)
        throw Error(QStringLiteral("Внутренняя ошибка: заплатка с байта %1 в файле длиной %2")
                        .arg(offset)
                        .arg(length));
    replace({&input, length, replacedName(path), offset, patch, check});
}

void writeWholeFile(const QString &path, QByteArrayView data)
{
    replace({nullptr, 0, replacedName(path), 0, data, {}});
}

void createNewFile(const QString &path, QByteArrayView data, const QString &existsReason)
{
    QFile file(path);
    // NewOnly creates with O_EXCL, which follows no link, not even one that
    // leads nowhere.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const QFileInfo info(path);
        throw writeError(path, info.exists() || info.isSymLink() ? existsReason : file.errorString());
    }
    try {
        for (qint64 done = 0; done < data.size();) {
            const qint64 allowed = faults::writeAllowance(done);
            if (allowed <= 0)
                throw writeError(path, systemReason(EIO));
            const qint64 put = file.write(data.data() + done, std::min(data.size() - done, allowed));
            if (put <= 0)
                throw writeError(path, file.errorString());
            done += put;
        }
        syncToDisk(file, path);
    } catch (...) {
        file.remove();
        throw;
    }
}

Error copyCheckFailed(const QString &path, const QString &detail)
{
    return writeError(path, QStringLiteral("копия не прошла проверку (%1), файл не заменён").arg(detail));
}

QString withSuffix(const QString &name, QStringView suffix)
{
    // Only the file name: Qt's wildcards do not let "*" match a "/".
    if (QDir::match(QStringLiteral("*.%1").arg(suffix), QFileInfo(name).fileName()))
        return name;
    return QStringLiteral("%1.%2").arg(name, suffix);
}

} // namespace mirolan::io
