#include "io/FileIo.h"

#include "io/Copy.h"
#include "io/Faults.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace mirolan::io {

using namespace detail;

namespace {

// The name a save replaces: a link to an existing file leads to that file,
// which is then what changes, as a user editing through the link expects;
// any other name, a dangling link too, is replaced itself.
QString resolvedName(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

QString replacedName(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw writeError(path, systemReason(EISDIR));
    // A device or a FIFO is never replaced by a file of ours.
    if (info.exists() && !info.isFile())
        throw writeError(path, notRegularReason());
    return resolvedName(path);
}

// The files this thread holds a SaveLock on.
thread_local QStringList tLocked;

void replace(PatchedCopy job)
{
    const SaveLock lock(job.target);
    platform::refuseReadOnly(job.target);
    if (job.input) {
        job.inputStamp = platform::stampOf(*job.input);
        job.inPlace = platform::isFileAt(*job.input, job.target);
        // Opened by the target's name, but another file is there now: a save
        // in place would undo whatever replaced it.
        if (!job.inPlace
            && QFileInfo(resolvedName(job.input->fileName())).absoluteFilePath()
                   == QFileInfo(job.target).absoluteFilePath())
            throw changedError(job.input->fileName(), true, job.target);
    }
    if (faults::portableCopyChosen() || !replaceFast(job))
        replacePortable(job);
    if (const int code = platform::syncFolder(job.target))
        throw WrittenUnconfirmed(job.target, systemReason(code));
}

} // namespace

WrittenUnconfirmed::WrittenUnconfirmed(const QString &path, const QString &reason)
    : Error(QStringLiteral("Файл %1 записан и проверен, но синхронизация папки не удалась (%2): после сбоя "
                           "питания может остаться старый файл")
                .arg(Error::shownName(path), reason))
{}

SaveLock::SaveLock(const QString &path) : mKey(QFileInfo(resolvedName(path)).absoluteFilePath())
{
    if (tLocked.contains(mKey))
        return;
    mHandle = platform::lock(mKey);
    tLocked.append(mKey);
    mHeld = true;
}

SaveLock::~SaveLock()
{
    if (!mHeld)
        return;
    tLocked.removeOne(mKey);
    platform::unlock(mHandle);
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
    replace({&input, length, replacedName(path), offset, patch, check, {}, false});
}

void writeWholeFile(const QString &path, QByteArrayView data)
{
    replace({nullptr, 0, replacedName(path), 0, data, {}, {}, false});
}

void createNewFile(const QString &path, QByteArrayView data, const QString &existsReason)
{
    QFile file(path);
    // NewOnly creates with O_EXCL, which follows no link, not even one that
    // leads nowhere.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const int code = errno;
        const QFileInfo info(path);
        throw writeError(path, info.exists() || info.isSymLink() ? existsReason : fileReason(file, code));
    }
    try {
        for (qint64 done = 0; done < data.size();) {
            const qint64 allowed = faults::writeAllowance(done);
            if (allowed <= 0)
                throw writeError(path, systemReason(EIO));
            errno = 0;
            const qint64 put = file.write(data.data() + done, std::min(data.size() - done, allowed));
            if (put <= 0)
                throw writeError(path, fileReason(file, errno));
            done += put;
        }
        platform::syncToDisk(file, path);
    } catch (...) {
        file.remove();
        throw;
    }
}

QString withSuffix(const QString &name, QStringView suffix)
{
    // Only the file name: Qt's wildcards do not let "*" match a "/".
    if (QDir::match(QStringLiteral("*.%1").arg(suffix), QFileInfo(name).fileName()))
        return name;
    return QStringLiteral("%1.%2").arg(name, suffix);
}

} // namespace mirolan::io
