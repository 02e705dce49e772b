#include "io/FileIo.h"

#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirolan::io {

namespace {

std::atomic<qint64> gFailWritesAfter{-1};
std::atomic<bool> gRefuseKernelCopy{false};

// A copy goes a piece at a time, each piece handed to the disk as soon as it
// is in the file, so that the disk writes while the copy goes on and the sync
// at the end waits for the last piece alone. Large enough that system calls
// cost little, small beside a firmware file.
constexpr qint64 CopyPiece = 1024 * 1024;

// The system's text for an errno value, as Qt words its own file errors.
QString systemReason(int code)
{
    return qt_error_string(code);
}

Error readError(const QString &path, const QString &reason)
{
    return Error::aboutFile(QStringLiteral("Не удалось прочитать файл"), path, reason);
}

Error openError(const QString &path, const QString &reason)
{
    return Error::aboutFile(QStringLiteral("Не удалось открыть файл"), path, reason);
}

QString notRegularReason()
{
    return QStringLiteral("он не является обычным файлом");
}

Error writeError(const QString &path, const QString &reason)
{
    return Error::aboutFile(QStringLiteral("Не удалось записать файл"), path, reason);
}

// How many more bytes a file may take, once `written` are in it, before the
// injected failure.
qint64 writesAllowed(qint64 written)
{
    const qint64 failAfter = gFailWritesAfter.load();
    return failAfter < 0 ? std::numeric_limits<qint64>::max() : failAfter - written;
}

// Writes all of `data` into `fd` at `offset`, looping over short counts and
// adding to `written`; the reason of the first write that failed, or an
// empty string.
QString writeAllAt(int fd, QByteArrayView data, qint64 offset, qint64 &written)
{
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 chunk = std::min(data.size() - done, writesAllowed(written));
        if (chunk <= 0)
            return systemReason(EIO);
        const ssize_t put = ::pwrite(fd, data.data() + done, size_t(chunk), off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return systemReason(errno);
        if (put == 0)  // no progress and no error: do not spin
            return systemReason(EIO);
        done += put;
        written += put;
    }
    return {};
}

// Starts writing bytes [offset, offset + length) of `fd` to the disk without
// waiting. Only a head start: the sync that follows the copy waits for them
// and reports any failure, so this one's result does not matter.
void startWriteback(int fd, qint64 offset, qint64 length)
{
    ::sync_file_range(fd, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE);
}

// The answers of copy_file_range that mean "not here" rather than a failure:
// another file system, an old kernel, a file system or kind of file it does
// not copy, a sandbox that filters the call.
bool kernelCannotCopy(int code)
{
    return code == EXDEV || code == ENOSYS || code == EINVAL || code == EOPNOTSUPP || code == EPERM;
}

// Copies bytes [0, length) of `in` to the same offsets of `out` inside the
// kernel, as far as it will; where the copy stopped.
qint64 copyInKernel(int in, int out, qint64 length, const QString &target, qint64 &written)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 chunk = std::min({length - done, CopyPiece, writesAllowed(written)});
        if (chunk <= 0)
            throw writeError(target, systemReason(EIO));
        loff_t from = done;
        loff_t to = done;
        const ssize_t copied = ::copy_file_range(in, &from, out, &to, size_t(chunk), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && !kernelCannotCopy(errno))
            throw writeError(target, systemReason(errno));
        // Some file systems answer 0 for files they cannot copy; the copy
        // through a buffer tells whether the input really ended.
        if (copied <= 0)
            break;
        startWriteback(out, done, copied);
        done += copied;
        written += copied;
    }
    return done;
}

// Copies bytes [from, length) of `input` to the same offsets of `out` through
// a buffer of a bounded size.
void copyThroughBuffer(QFile &input, int out, qint64 from, qint64 length, const QString &target,
                       qint64 &written)
{
    if (from >= length)
        return;
    const auto buffer = std::make_unique_for_overwrite<char[]>(CopyPiece);
    for (qint64 done = from; done < length;) {
        const qint64 chunk = std::min(length - done, CopyPiece);
        const ssize_t got = ::pread(input.handle(), buffer.get(), size_t(chunk), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw readError(input.fileName(), systemReason(errno));
        if (got == 0)
            throw readError(input.fileName(), QStringLiteral("файл стал короче, пока его читали"));
        if (const QString reason = writeAllAt(out, QByteArrayView(buffer.get(), got), done, written);
            !reason.isEmpty())
            throw writeError(target, reason);
        startWriteback(out, done, got);
        done += got;
    }
}

// Opens `file` for reading, unbuffered, or throws the error naming it.
void openToRead(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw readError(file.fileName(), file.errorString());
}

} // namespace

std::unique_ptr<QFile> openForReading(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    openToRead(*file);
    return file;
}

std::unique_ptr<QFile> openRegularFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
#ifdef Q_OS_UNIX
    // Non-blocking, so that a FIFO without a writer cannot hold the open; the
    // kind of file is then asked of the descriptor itself, so nothing can be
    // swapped in between the check and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status {};
    if (fd < 0) {
        // A socket cannot be opened at all; it is still no regular file.
        const int code = errno;
        const bool special = ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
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

QByteArrayView mapFile(QFile &file, qint64 length)
{
    if (length == 0)  // nothing to map, and the system maps no empty range
        return {};
    const uchar *bytes = file.map(0, length);
    if (!bytes)
        throw readError(file.fileName(), file.errorString());
    return QByteArrayView(bytes, length);
}

QByteArray readWholeFile(const QString &path)
{
    // Unbuffered: the bytes go from the system straight into the one array.
    QFile file(path);
    openToRead(file);

    if (file.isSequential()) {  // a pipe or a device: no size to allocate up front
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw readError(path, file.errorString());
        return data;
    }

    const qint64 size = file.size();
    QByteArray data;
    try {
        data = QByteArray(size, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        throw readError(path, QStringLiteral("недостаточно памяти для %1 байт").arg(size));
    }
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(data.data() + done, size - done);
        if (got < 0)
            throw readError(path, file.errorString());
        if (got == 0)  // the file shrank while we read it
            break;
        done += got;
    }
    data.truncate(done);
    return data;
}

void writeWholeFile(const QString &path, QByteArrayView data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw writeError(path, file.errorString());

    qint64 written = 0;
    QString reason = writeAllAt(file.handle(), data, 0, written);
    // QSaveFile syncs on commit too, but ignores a failing sync and renames the
    // file over the old one all the same; sync here so that such a failure
    // keeps the old file.
    if (reason.isEmpty() && ::fdatasync(file.handle()) != 0)
        reason = systemReason(errno);
    if (!reason.isEmpty()) {
        file.cancelWriting();
        throw writeError(path, reason);
    }
    if (!file.commit())
        throw writeError(path, file.errorString());
}

void writePatchedCopy(QFile &input, qint64 length, const QString &path, qint64 offset,
                      QByteArrayView patch)
{
    Q_ASSERT(offset >= 0 && offset <= length);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw writeError(path, file.errorString());

    // The temporary file is written by position through its handle; QSaveFile
    // only names, syncs and renames it.
    try {
        qint64 written = 0;
        const qint64 copied =
            gRefuseKernelCopy.load() ? 0 : copyInKernel(input.handle(), file.handle(), length, path, written);
        copyThroughBuffer(input, file.handle(), copied, length, path, written);
        if (const QString reason = writeAllAt(file.handle(), patch, offset, written); !reason.isEmpty())
            throw writeError(path, reason);
        // As in writeWholeFile: a failing sync must keep the old file.
        if (::fdatasync(file.handle()) != 0)
            throw writeError(path, systemReason(errno));
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw writeError(path, file.errorString());
}

QString withSuffix(const QString &name, QStringView suffix)
{
    // Only the file name: Qt's wildcards do not let "*" match a "/".
    if (QDir::match(QStringLiteral("*.%1").arg(suffix), QFileInfo(name).fileName()))
        return name;
    return QStringLiteral("%1.%2").arg(name, suffix);
}

namespace testing {
void failWritesAfter(qint64 bytes)
{
    gFailWritesAfter.store(bytes < 0 ? -1 : bytes);
}

void refuseKernelCopy(bool refuse)
{
    gRefuseKernelCopy.store(refuse);
}
} // namespace testing

} // namespace mirolan::io
