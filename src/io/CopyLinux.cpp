// Saving on Linux: a reflink clone where the file system has one, else a copy
// inside the kernel that keeps holes, else a copy through a small buffer; then
// the patch, fdatasync, the check, the rename and a sync of the folder. The
// replaced file's mode, owner, group and extended attributes (ACLs and
// security labels among them) go to the new one.

#include "io/Copy.h"
#include "io/Faults.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace mirolan::io::detail {

namespace {

// A copy goes a piece at a time, each piece handed to the disk as soon as it
// is in the file, so that the disk writes while the copy goes on and the sync
// at the end waits for the last piece alone.
constexpr qint64 CopyPiece = 1024 * 1024;

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

// The answers that mean "not here" rather than a failure: another file
// system, an old kernel, a kind of file or file system the call does not
// handle, a sandbox that filters it.
bool notHere(int code)
{
    return code == EXDEV || code == ENOSYS || code == EINVAL || code == EOPNOTSUPP || code == ENOTTY
           || code == EPERM || code == EBADF;
}

// Starts writing a range to the disk without waiting: a head start for the
// sync that follows, which waits and reports any failure itself.
void startWriteback(int fd, qint64 offset, qint64 length)
{
    ::sync_file_range(fd, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE);
}

// The copy being made, and where its bytes go.
class Copier
{
public:
    Copier(const PatchedCopy &job, int out) : mJob(job), mIn(job.input ? job.input->handle() : -1), mOut(out)
    {}

    void copy()
    {
        // Without an input the copy starts empty, whatever the length says.
        if (!mJob.input || mJob.length == 0)
            return;
        struct stat status{};
        if (::fstat(mIn, &status) != 0)
            throw readError(mJob.input->fileName(), systemReason(errno));
        if (status.st_size < mJob.length)
            throw shrankError(mJob.input->fileName());
        if (!faults::kernelCopyRefused() && clone())
            return;
        for (qint64 at = 0; at < mJob.length;) {
            const auto [data, end] = dataRange(at);
            if (data >= mJob.length)
                break;
            copyRange(data, std::min(end, mJob.length));
            at = end;
        }
        // A hole up to the end stays a hole.
        if (::ftruncate(mOut, off_t(mJob.length)) != 0)
            throw writeError(mJob.target, systemReason(errno));
    }

    void writeAt(QByteArrayView data, qint64 offset)
    {
        for (qint64 done = 0; done < data.size();) {
            const qint64 chunk = std::min(data.size() - done, allowance());
            const ssize_t put = ::pwrite(mOut, data.data() + done, size_t(chunk), off_t(offset + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                throw writeError(mJob.target, systemReason(errno));
            if (put == 0)  // no progress and no error: do not spin
                throw writeError(mJob.target, systemReason(EIO));
            done += put;
            mWritten += put;
        }
    }

private:
    // Bytes the next write may take; fails as a full disk would where a test
    // said so.
    qint64 allowance() const
    {
        const qint64 allowed = faults::writeAllowance(mWritten);
        if (allowed <= 0)
            throw writeError(mJob.target, systemReason(EIO));
        return allowed;
    }

    // A clone shares the input's blocks: no byte moves until the patch.
    bool clone()
    {
        if (faults::writeAllowance(mWritten) < mJob.length)
            return false;  // a test's disk that fills up: make the copy write
        if (::ioctl(mOut, FICLONE, mIn) != 0)
            return false;
        struct stat status{};
        if (::fstat(mOut, &status) != 0)
            throw writeError(mJob.target, systemReason(errno));
        if (status.st_size < mJob.length)
            throw shrankError(mJob.input->fileName());
        if (::ftruncate(mOut, off_t(mJob.length)) != 0)  // grown since its length was taken
            throw writeError(mJob.target, systemReason(errno));
        return true;
    }

    // The next range from `at` that holds data, [data, end); where the file
    // system cannot tell holes, the rest of the input.
    std::pair<qint64, qint64> dataRange(qint64 at) const
    {
        const off_t data = ::lseek(mIn, off_t(at), SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? std::pair{mJob.length, mJob.length} : std::pair{at, mJob.length};
        const off_t hole = ::lseek(mIn, data, SEEK_HOLE);
        // No progress would loop for ever: then the rest is data.
        return {qint64(data), hole <= data ? mJob.length : qint64(hole)};
    }

    void copyRange(qint64 from, qint64 to)
    {
        while (from < to && mKernelCopies && !faults::kernelCopyRefused()) {
            const qint64 chunk = std::min({to - from, CopyPiece, allowance()});
            loff_t in = from;
            loff_t out = from;
            const ssize_t copied = ::copy_file_range(mIn, &in, mOut, &out, size_t(chunk), 0);
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0 && !notHere(errno))
                throw writeError(mJob.target, systemReason(errno));
            // Some file systems answer 0 for files they cannot copy; the copy
            // through a buffer tells whether the input really ended.
            if (copied <= 0) {
                mKernelCopies = false;
                break;
            }
            startWriteback(mOut, from, copied);
            from += copied;
            mWritten += copied;
        }
        if (from < to)
            copyThroughBuffer(from, to);
    }

    void copyThroughBuffer(qint64 from, qint64 to)
    {
        if (!mBuffer)
            mBuffer = std::make_unique_for_overwrite<char[]>(CopyPiece);
        while (from < to) {
            const qint64 chunk = std::min(to - from, CopyPiece);
            const ssize_t got = ::pread(mIn, mBuffer.get(), size_t(chunk), off_t(from));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw readError(mJob.input->fileName(), systemReason(errno));
            if (got == 0)
                throw shrankError(mJob.input->fileName());
            writeAt(QByteArrayView(mBuffer.get(), got), from);
            startWriteback(mOut, from, got);
            from += got;
        }
    }

    const PatchedCopy &mJob;
    const int mIn;
    const int mOut;
    qint64 mWritten = 0;
    bool mKernelCopies = true;
    std::unique_ptr<char[]> mBuffer;
};

// What the replaced file was, for the new one to be again.
struct Identity
{
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
};

// The extended attributes of an open file; those the system would not list
// or read are left to it.
std::vector<std::pair<QByteArray, QByteArray>> attributesOf(int fd)
{
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
    const ssize_t listSize = ::flistxattr(fd, nullptr, 0);
    if (listSize <= 0)
        return attributes;
    QByteArray names(listSize, Qt::Uninitialized);
    const ssize_t got = ::flistxattr(fd, names.data(), size_t(names.size()));
    if (got <= 0)
        return attributes;
    names.truncate(got);
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t valueSize = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, Qt::Uninitialized);
        const ssize_t read = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
        if (read < 0)
            continue;
        value.truncate(read);
        attributes.emplace_back(name, value);
    }
    return attributes;
}

// The identity of the file at `target`, or none when there is no file yet.
// The input is that file when a firmware is patched where it lies.
std::optional<Identity> identityOf(const PatchedCopy &job)
{
    const QByteArray local = QFile::encodeName(job.target);
    struct stat status{};
    if (::stat(local.constData(), &status) != 0)
        return std::nullopt;
    Identity identity{status.st_mode & 07777, status.st_uid, status.st_gid, {}};
    // Read through a descriptor: the one already open where the input is the
    // target, else one of its own; a file this process may not read keeps
    // only what stat tells.
    struct stat inputStatus{};
    if (job.input && ::fstat(job.input->handle(), &inputStatus) == 0 && inputStatus.st_dev == status.st_dev
        && inputStatus.st_ino == status.st_ino) {
        identity.attributes = attributesOf(job.input->handle());
    } else if (const Descriptor fd(::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
               fd.get() >= 0) {
        identity.attributes = attributesOf(fd.get());
    }
    return identity;
}

// The mode a new file gets from open(2): 0666 less the umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the copy the replaced file's identity, or a new file's mode. Owner
// and group only where this process may set them: a user's save cannot give
// away a file, and need not.
void applyIdentity(int fd, const std::optional<Identity> &identity, const QString &target)
{
    if (!identity) {
        if (::fchmod(fd, newFileMode()) != 0)
            throw writeError(target, systemReason(errno));
        return;
    }
    for (const auto &[name, value] : identity->attributes) {
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0
            && errno != EPERM && errno != EACCES && errno != ENOTSUP)
            throw writeError(target, systemReason(errno));
    }
    if (::fchown(fd, identity->owner, identity->group) != 0 && errno != EPERM)
        throw writeError(target, systemReason(errno));
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd, identity->mode) != 0)
        throw writeError(target, systemReason(errno));
}

void syncFolder(const QString &target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const Descriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw writeError(target, systemReason(errno));
}

} // namespace

void replaceFast(const PatchedCopy &job)
{
    const std::optional<Identity> identity = identityOf(job);
    QByteArray temporary = QFile::encodeName(temporaryPattern(job.target));
    const Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0)
        throw writeError(job.target, systemReason(errno));

    try {
        Copier copier(job, out.get());
        copier.copy();
        copier.writeAt(job.patch, job.offset);
        applyIdentity(out.get(), identity, job.target);
        if (::fdatasync(out.get()) != 0)
            throw writeError(job.target, systemReason(errno));

        faults::beforeCheck(out.get());
        struct stat status{};
        if (::fstat(out.get(), &status) != 0)
            throw writeError(job.target, systemReason(errno));
        QByteArray readBack(job.patch.size(), Qt::Uninitialized);
        const ssize_t got = ::pread(out.get(), readBack.data(), size_t(readBack.size()), off_t(job.offset));
        if (got < 0)
            throw readError(job.target, systemReason(errno));
        readBack.truncate(got);
        if (std::optional<Error> mismatch = copyMismatch(job, status.st_size, readBack))
            throw std::move(*mismatch);

        if (::rename(temporary.constData(), QFile::encodeName(job.target).constData()) != 0)
            throw writeError(job.target, systemReason(errno));
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    syncFolder(job.target);
}

} // namespace mirolan::io::detail
