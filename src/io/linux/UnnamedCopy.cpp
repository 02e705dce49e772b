// The copy a save makes in the target's folder, on Linux: unnamed (O_TMPFILE)
// where the file system allows, named otherwise.

#include "io/linux/UnnamedCopy.h"

#include "io/Faults.h"
#include "io/KeptCopies.h"
#include "io/Platform.h"
#include "io/Shared.h"
#include "io/linux/Names.h"
#include "io/linux/Signals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirolan::io::detail {

TemporaryCopy::TemporaryCopy(const std::string &target, bool replaces) : mTarget(target)
{
    const std::string folder = folderOf(target);
    mPattern = temporaryPatternIn(folder);
    platform::removeAbandonedCopies(folder);
    // A new file's mode as open(2) gives it, umask or default ACL; a
    // replacing copy is private until it takes the old identity. Held
    // before it has a name.
    const int fd = faults::step(faults::Point::UnnamedCopy, [&] {
        return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, replaces ? 0600 : 0666);
    });
    const int code = errno;
    mFd.reset(fd);
    if (fd >= 0) {
        if (const int failure = platform::holdCopy(fd))
            throw writeError(target, systemReason(failure));
        return;
    }
    // File systems without unnamed files answer one of these.
    if (code != EOPNOTSUPP && code != EISDIR && code != EINVAL)
        throw writeError(target, systemReason(code));
    makeNamed();
}

void TemporaryCopy::makeNamed()
{
    // A named copy is held a moment after it is made: a save clearing the
    // folder in between may take it for one left behind, and this one then
    // makes another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const SignalsHeld held;
        mName = mPattern;
        mFd.reset(::mkostemp(mName.data(), O_CLOEXEC));
        if (mFd.get() < 0) {
            mName.clear();
            throw writeError(mTarget, systemReason(errno));
        }
        mSlot = keepCopy(mName);
        mMadeNamed = true;
        if (const int failure = platform::holdCopy(mFd.get()))
            throw writeError(mTarget, systemReason(failure));
        struct stat opened{};
        struct stat named{};
        if (::fstat(mFd.get(), &opened) == 0 && ::lstat(mName.c_str(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            return;
        forgetCopy(std::exchange(mSlot, -1));
        mName.clear();
    }
    throw writeError(mTarget, systemReason(EEXIST));
}

TemporaryCopy::~TemporaryCopy()
{
    if (!mName.empty())
        ::unlink(mName.c_str());
    forgetCopy(mSlot);
}

void TemporaryCopy::replaceTarget()
{
    const char *target = mTarget.c_str();
    if (!mName.empty()) {
        const SignalsHeld held;
        if (faults::step(faults::Point::Rename, [&] { return ::rename(mName.c_str(), target); }) != 0)
            throw writeError(mTarget, systemReason(errno));
        fileReplaced();
        mName.clear();
        return;
    }
    const std::string &pattern = mPattern;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        fillRandomLetters(name);
        const SignalsHeld held;
        if (linkUnnamed(name) == 0) {
            if (faults::step(faults::Point::Rename, [&] { return ::rename(name.c_str(), target); }) == 0) {
                fileReplaced();
                return;
            }
            const int code = errno;
            ::unlink(name.c_str());
            throw writeError(mTarget, systemReason(code));
        }
        if (errno != EEXIST)
            throw writeError(mTarget, systemReason(errno));
    }
    throw writeError(mTarget, systemReason(EEXIST));
}

int TemporaryCopy::linkUnnamed(const std::string &name) const
{
    const int linked = faults::step(faults::Point::LinkDescriptor, [&] {
        return ::linkat(mFd.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    });
    if (linked == 0 || (errno != ENOENT && errno != EPERM && errno != EINVAL))
        return linked;
    const std::string proc = "/proc/self/fd/" + std::to_string(mFd.get());
    return faults::step(faults::Point::LinkProc, [&] {
        return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    });
}

void TemporaryCopy::becomeTarget(const std::string &existsReason)
{
    const SignalsHeld held;
    const int linked = mName.empty() ? linkUnnamed(mTarget) : faults::step(faults::Point::Rename, [&] {
        return ::link(mName.c_str(), mTarget.c_str());
    });
    if (linked != 0)
        throw writeError(mTarget, errno == EEXIST ? existsReason : systemReason(errno));
    fileReplaced();
    if (!mName.empty()) {
        ::unlink(mName.c_str());
        mName.clear();
    }
}

} // namespace mirolan::io::detail
