// Saving with Qt alone, for any system Qt runs on: a copy through a small
// buffer, the patch, a sync, the check, and a rename over the target. The
// replaced file's permissions carry over; owner, group and extended
// attributes are the system's business here.

#include "io/Copy.h"
#include "io/Faults.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace mirolan::io::detail {

namespace {

constexpr qint64 CopyPiece = 1024 * 1024;

// The permissions a new file gets: Qt's temporary files are private to their
// owner, a saved firmware is not.
QFileDevice::Permissions newFilePermissions()
{
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                           | QFileDevice::ReadOther | QFileDevice::WriteOther;
#ifdef Q_OS_UNIX
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (mask & S_IWGRP)
        permissions &= ~QFileDevice::WriteGroup;
    if (mask & S_IRGRP)
        permissions &= ~QFileDevice::ReadGroup;
    if (mask & S_IWOTH)
        permissions &= ~QFileDevice::WriteOther;
    if (mask & S_IROTH)
        permissions &= ~QFileDevice::ReadOther;
#endif
    return permissions;
}

std::filesystem::path fileSystemPath(const QString &name)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

class Writer
{
public:
    Writer(const PatchedCopy &job, QFile &out) : mJob(job), mOut(out) {}

    void writeAt(QByteArrayView data, qint64 offset)
    {
        if (!mOut.seek(offset))
            throw writeError(mJob.target, mOut.errorString());
        for (qint64 done = 0; done < data.size();) {
            const qint64 allowed = faults::writeAllowance(mWritten);
            if (allowed <= 0)
                throw writeError(mJob.target, systemReason(EIO));
            const qint64 put = mOut.write(data.data() + done, std::min(data.size() - done, allowed));
            if (put <= 0)
                throw writeError(mJob.target, mOut.errorString());
            done += put;
            mWritten += put;
        }
    }

    void copy()
    {
        if (mJob.length == 0)
            return;
        QFile &in = *mJob.input;
        const auto buffer = std::make_unique_for_overwrite<char[]>(CopyPiece);
        for (qint64 done = 0; done < mJob.length;) {
            if (!in.seek(done))
                throw readError(in.fileName(), in.errorString());
            const qint64 got = in.read(buffer.get(), std::min(mJob.length - done, CopyPiece));
            if (got < 0)
                throw readError(in.fileName(), in.errorString());
            if (got == 0)
                throw shrankError(in.fileName());
            writeAt(QByteArrayView(buffer.get(), got), done);
            done += got;
        }
    }

private:
    const PatchedCopy &mJob;
    QFile &mOut;
    qint64 mWritten = 0;
};

} // namespace

// A save that may not have reached the disk is not a save.
void syncToDisk(QFileDevice &file, const QString &path)
{
    if (!file.flush())
        throw writeError(path, file.errorString());
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        throw writeError(path, systemReason(errno));
#elif defined(Q_OS_WIN)
    if (::_commit(file.handle()) != 0)
        throw writeError(path, systemReason(errno));
#endif
}

void replacePortable(const PatchedCopy &job)
{
    const QFileInfo old(job.target);
    const bool existed = old.exists();
    // The owner's, group's and others' bits alone: Qt's "user" bits tell
    // what this process may do, and would set the owner's.
    constexpr QFileDevice::Permissions userBits = QFileDevice::ReadUser | QFileDevice::WriteUser
                                                  | QFileDevice::ExeUser;
    const QFileDevice::Permissions permissions = existed ? old.permissions() & ~userBits
                                                         : newFilePermissions();

    QTemporaryFile out(temporaryPattern(job.target));
    if (!out.open())
        throw writeError(job.target, out.errorString());
    Writer writer(job, out);
    writer.copy();
    writer.writeAt(job.patch, job.offset);
    if (!out.setPermissions(permissions))
        throw writeError(job.target, out.errorString());
    syncToDisk(out, job.target);

    faults::beforeCheck(out.handle());
    if (!out.seek(job.offset))
        throw readError(job.target, out.errorString());
    const QByteArray readBack = out.read(job.patch.size());
    if (std::optional<Error> mismatch = copyMismatch(job, out.size(), readBack))
        throw std::move(*mismatch);

    out.close();
    // std::filesystem's rename replaces an existing file on every system,
    // where QFile::rename refuses to.
    std::error_code failure;
    std::filesystem::rename(fileSystemPath(out.fileName()), fileSystemPath(job.target), failure);
    if (failure)
        throw writeError(job.target, QString::fromLocal8Bit(failure.message()));
    out.setAutoRemove(false);
}

} // namespace mirolan::io::detail
