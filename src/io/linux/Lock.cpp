// The advisory lock a save holds on its file, on Linux: flock.

#include "io/Faults.h"
#include "io/Platform.h"
#include "io/Shared.h"
#include "io/linux/Posix.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirolan::io::platform {

using namespace detail;

int lock(const std::string &target)
{
    const char *name = target.c_str();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(faults::lockPatience());
    for (;;) {
        // The file itself; while there is none, its folder, so that two saves
        // making the same new file take turns too.
        bool folder = false;
        Descriptor fd(::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0 && errno == EACCES)
            fd.reset(::open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0 && errno == ENOENT) {
            fd.reset(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            folder = true;
        }
        struct stat locked{};
        // Nothing to lock: the save fails on its own reason, or was refused before.
        if (fd.get() < 0 || ::fstat(fd.get(), &locked) != 0 || (!folder && !S_ISREG(locked.st_mode)))
            return -1;
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return -1;  // a file system without locks
            if (std::chrono::steady_clock::now() >= deadline)
                throw busyError(target);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A rename may have put another file at the name while this waited:
        // the lock then guards the old one, and the new one is taken instead.
        struct stat now{};
        const bool present = ::stat(name, &now) == 0;
        if (folder ? !present : present && now.st_dev == locked.st_dev && now.st_ino == locked.st_ino)
            return fd.release();
    }
}

void unlock(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

} // namespace mirolan::io::platform
