#include "FileIo.h"

#include "Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>

#include <unistd.h>

namespace mirolan::io {

namespace {

std::atomic<qint64> gFailWritesAfter{-1};

// The system's text for an errno value, as Qt words its own file errors.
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

// Writes all of `data`, looping over short counts; the reason of the first
// write that failed, or an empty string.
QString writeAll(QSaveFile &file, QByteArrayView data)
{
    const qint64 failAfter = gFailWritesAfter.load();
    qint64 done = 0;
    while (done < data.size()) {
        qint64 chunk = data.size() - done;
        if (failAfter >= 0) {
            chunk = std::min(chunk, failAfter - done);
            if (chunk <= 0)
                return systemReason(EIO);
        }
        const qint64 written = file.write(data.data() + done, chunk);
        if (written < 0)
            return file.errorString();
        if (written == 0)  // no progress and no error: do not spin
            return systemReason(EIO);
        done += written;
    }
    return {};
}

} // namespace

QByteArray readWholeFile(const QString &path)
{
    // Unbuffered: the bytes go from the system straight into the one array.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw readError(path, file.errorString());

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

    QString reason = writeAll(file, data);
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
} // namespace testing

} // namespace mirolan::io
