// Saving with Qt alone, for any system Qt runs on: a copy through a small
// buffer, the patch, a sync, the check, and a rename over the target. The
// replaced file's permissions carry over; owner, group and extended
// attributes are the system's business here.

#include "io/Copy.h"
#include "io/Faults.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

namespace mirolan::io::detail {

namespace {

constexpr qint64 CopyPiece = 1024 * 1024;

std::filesystem::path fileSystemPath(const QString &name)
{
    return std::filesystem::path(name.toStdU16String());
}

class Writer
{
public:
    Writer(const PatchedCopy &job, QFile &out) : mJob(job), mOut(out) {}

    void writeAt(QByteArrayView data, qint64 offset)
    {
        errno = 0;
        if (!mOut.seek(offset))
            throw writeError(mJob.target, fileReason(mOut, errno));
        for (qint64 done = 0; done < data.size();) {
            const qint64 allowed = faults::writeAllowance(mWritten);
            if (allowed <= 0)
                throw writeError(mJob.target, systemReason(EIO));
            errno = 0;
            const qint64 put = mOut.write(data.data() + done, std::min(data.size() - done, allowed));
            if (put <= 0)
                throw writeError(mJob.target, fileReason(mOut, errno));
            done += put;
            mWritten += put;
        }
    }

    void copy()
    {
        if (!mJob.input || mJob.length == 0)
            return;
        QFile &in = *mJob.input;
        const auto buffer = std::make_unique_for_overwrite<char[]>(CopyPiece);
        for (qint64 done = 0; done < mJob.length;) {
            errno = 0;
            if (!in.seek(done))
                throw readError(in.fileName(), fileReason(in, errno));
            const qint64 got = in.read(buffer.get(), std::min(mJob.length - done, CopyPiece));
            if (got < 0)
                throw readError(in.fileName(), fileReason(in, errno));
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

// The temporary copy's name, kept for the signals that end the program while
// it exists.
class KeptName
{
public:
    explicit KeptName(const QString &name) : mSlot(platform::keepCopy(name)) {}
    ~KeptName() { platform::forgetCopy(mSlot); }
    KeptName(const KeptName &) = delete;
    KeptName &operator=(const KeptName &) = delete;

private:
    int mSlot;
};

} // namespace

void replacePortable(const PatchedCopy &job)
{
    const QFileInfo old(job.target);
    const bool existed = old.exists();
    // The owner's, group's and others' bits alone: Qt's "user" bits tell
    // what this process may do, and would set the owner's.
    constexpr QFileDevice::Permissions userBits = QFileDevice::ReadUser | QFileDevice::WriteUser
                                                  | QFileDevice::ExeUser;
    const QFileDevice::Permissions permissions = existed ? old.permissions() & ~userBits
                                                         : platform::newFilePermissions();

    QTemporaryFile out(temporaryPattern(job.target));
    errno = 0;
    if (!out.open())
        throw writeError(job.target, fileReason(out, errno));
    const KeptName kept(out.fileName());
    Writer writer(job, out);
    writer.copy();
    writer.writeAt(job.patch, job.offset);
    errno = 0;
    if (!out.setPermissions(permissions))
        throw writeError(job.target, fileReason(out, errno));
    platform::syncToDisk(out, job.target);

    faults::beforeCheck(out.handle());
    errno = 0;
    if (!out.seek(job.offset))
        throw readError(job.target, fileReason(out, errno));
    const QByteArray readBack = out.read(job.patch.size());
    if (std::optional<Error> mismatch = copyMismatch(job, out.size(), readBack))
        throw std::move(*mismatch);
    platform::requireUnchanged(job);

    out.close();
    // std::filesystem's rename replaces an existing file on every system,
    // where QFile::rename refuses to.
    std::error_code failure;
    std::filesystem::rename(fileSystemPath(out.fileName()), fileSystemPath(job.target), failure);
    if (failure)
        throw writeError(job.target, systemReason(failure.value()));
    out.setAutoRemove(false);
}

} // namespace mirolan::io::detail
