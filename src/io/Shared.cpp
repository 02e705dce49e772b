#include "io/Shared.h"

#include "engine/Messages.h"
#include "io/Copy.h"
#include "io/FileIo.h"

#include <QFileInfo>

#include <new>

namespace mirolan::io {

namespace detail {

QString systemReason(int code)
{
    return QString::fromStdString(engine::systemReason(code));
}

QString fileReason(const QFileDevice &file, int code)
{
    if (code != 0)
        return systemReason(code);
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    case QFileDevice::ResourceError:
        return QStringLiteral("не хватает места или других ресурсов системы");
    case QFileDevice::OpenError:
        return QStringLiteral("файл не открывается");
    case QFileDevice::PermissionsError:
        return systemReason(EACCES);
    case QFileDevice::RenameError:
        return QStringLiteral("файл не переименовывается");
    case QFileDevice::PositionError:
        return QStringLiteral("нельзя перейти к нужному месту файла");
    default:
        return QStringLiteral("ошибка ввода-вывода");
    }
}

Error openError(const QString &path, const QString &reason)
{
    return Error::aboutFile(QStringLiteral("Не удалось открыть файл"), path, reason);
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

QString notRegularReason()
{
    return QStringLiteral("он не является обычным файлом");
}

Error changedError(const QString &input, bool inPlace, const QString &target)
{
    const QString reason = QStringLiteral("файл изменился во время записи, не заменён");
    return inPlace ? writeError(target, reason) : readError(input, reason);
}

Error busyError(const QString &target)
{
    return writeError(target, QStringLiteral("файл занят другой программой"));
}

Error readOnlyError(const QString &target)
{
    return writeError(target, QStringLiteral("файл только для чтения"));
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

Error copyCheckFailed(const QString &path, const QString &detail)
{
    return detail::writeError(path,
                              QStringLiteral("копия не прошла проверку (%1), файл не заменён").arg(detail));
}

QByteArray readAt(QFile &file, qint64 offset, qint64 length)
{
    using detail::readError;
    QByteArray bytes;
    try {
        bytes = QByteArray(length, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        throw readError(file.fileName(), QStringLiteral("недостаточно памяти для %1 байт").arg(length));
    }
    errno = 0;
    if (!file.seek(offset))
        throw readError(file.fileName(), detail::fileReason(file, errno));
    qint64 done = 0;
    while (done < length) {
        errno = 0;
        const qint64 got = file.read(bytes.data() + done, length - done);
        if (got < 0)
            throw readError(file.fileName(), detail::fileReason(file, errno));
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace mirolan::io
