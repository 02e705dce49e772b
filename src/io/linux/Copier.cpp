// The copier of Linux's way of saving.

#include "io/linux/Copier.h"

#include "io/Faults.h"
#include "io/Shared.h"
#include "io/linux/Posix.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirolan::io::detail {

namespace {

// A copy goes a piece at a time, each piece handed to the disk as soon as it
// is in the file, so that the disk writes while the copy goes on and the sync
// at the end waits for the last piece alone.
constexpr std::int64_t CopyPiece = 1024 * 1024;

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
void startWriteback(int fd, std::int64_t offset, std::int64_t length)
{
    ::sync_file_range(fd, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE);
}

} // namespace

Copier::Copier(const PatchedCopy &job, int out) : mJob(job), mIn(job.input ? fdOf(*job.input) : -1), mOut(out)
{}

void Copier::copy()
{
    // Without an input the copy starts empty, whatever the length says.
    if (!mJob.input || mJob.length == 0)
        return;
    struct stat status{};
    if (::fstat(mIn, &status) != 0)
        throw readError(mJob.input->name(), systemReason(errno));
    if (status.st_size < mJob.length)
        throw shrankError(mJob.input->name());
    if (clone())
        return;
    for (std::int64_t at = 0; at < mJob.length;) {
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

void Copier::writeAt(ByteView data, std::int64_t offset)
{
    for (std::size_t done = 0; done < data.size();) {
        const std::int64_t chunk = std::min(std::int64_t(data.size() - done), allowance());
        const ssize_t put =
            ::pwrite(mOut, data.data() + done, size_t(chunk), off_t(offset + std::int64_t(done)));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw writeError(mJob.target, systemReason(errno));
        if (put == 0)  // no progress and no error: do not spin
            throw writeError(mJob.target, systemReason(EIO));
        done += std::size_t(put);
        mWritten += put;
    }
}

// Bytes the next write may take, as the fault points allow; none fails as
// a full disk would.
std::int64_t Copier::allowance() const
{
    const std::int64_t allowed = faults::writeAllowance(mWritten);
    if (allowed <= 0)
        throw writeError(mJob.target, systemReason(EIO));
    return allowed;
}

// A clone shares the input's blocks: no byte moves until the patch. It
// has the input's size already; cutting it to that size again would
// unshare its last block wherever the size is no multiple of a block.
bool Copier::clone()
{
    if (faults::step(faults::Point::Clone, [&] { return ::ioctl(mOut, FICLONE, mIn); }) != 0)
        return false;
    struct stat status{};
    if (::fstat(mOut, &status) != 0)
        throw writeError(mJob.target, systemReason(errno));
    if (status.st_size < mJob.length)
        throw shrankError(mJob.input->name());
    if (status.st_size > mJob.length && ::ftruncate(mOut, off_t(mJob.length)) != 0)
        throw writeError(mJob.target, systemReason(errno));
    return true;
}

// The next range from `at` that holds data, [data, end); where the file
// system cannot tell holes, the rest of the input.
std::pair<std::int64_t, std::int64_t> Copier::dataRange(std::int64_t at) const
{
    const off_t data = ::lseek(mIn, off_t(at), SEEK_DATA);
    if (data < 0)
        return errno == ENXIO ? std::pair{mJob.length, mJob.length} : std::pair{at, mJob.length};
    const off_t hole = ::lseek(mIn, data, SEEK_HOLE);
    // No progress would loop for ever: then the rest is data.
    return {std::int64_t(data), hole <= data ? mJob.length : std::int64_t(hole)};
}

void Copier::copyRange(std::int64_t from, std::int64_t to)
{
    while (from < to && mKernelCopies) {
        const std::int64_t chunk = std::min({to - from, CopyPiece, allowance()});
        loff_t in = from;
        loff_t out = from;
        const ssize_t copied = faults::step(faults::Point::KernelCopy, [&] {
            return ::copy_file_range(mIn, &in, mOut, &out, size_t(chunk), 0);
        });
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

void Copier::copyThroughBuffer(std::int64_t from, std::int64_t to)
{
    if (!mBuffer)
        mBuffer = std::make_unique_for_overwrite<engine::Byte[]>(std::size_t(CopyPiece));
    while (from < to) {
        const std::int64_t chunk = std::min(to - from, CopyPiece);
        const ssize_t got = ::pread(mIn, mBuffer.get(), size_t(chunk), off_t(from));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw readError(mJob.input->name(), systemReason(errno));
        if (got == 0)
            throw shrankError(mJob.input->name());
        writeAt(ByteView(mBuffer.get(), std::size_t(got)), from);
        startWriteback(mOut, from, got);
        from += got;
    }
}

} // namespace mirolan::io::detail
