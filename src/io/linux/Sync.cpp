// Syncs on Linux: a file handed to the disk, and the folder a rename changed.

#include "io/Faults.h"
#include "io/Platform.h"
#include "io/Shared.h"
#include "io/linux/Posix.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace mirolan::io::platform {

using namespace detail;

void syncToDisk(std::FILE *file, const std::string &path)
{
    // Cleared so that a flush failing without setting errno does not report a stale code from an
    // earlier call.
    errno = 0;
    // Flushed first, since fsync covers only what has left stdio's buffer for the kernel.
    if (std::fflush(file) != 0)
        throw writeError(path, fileReason(errno, "ошибка записи"));
    if (faults::step(faults::Point::FileSync, [&] { return ::fsync(::fileno(file)); }) != 0)
        throw writeError(path, systemReason(errno));
}

int descriptorOf(std::FILE *file)
{
    return ::fileno(file);
}

// Returns 0 or the errno of the failed open or sync; unlike syncToDisk, it throws no write error.
int syncFolder(const std::string &target)
{
    const Descriptor fd(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The result takes errno before fd's destructor closes the folder.
    if (fd.get() < 0 || faults::step(faults::Point::FolderSync, [&] { return ::fsync(fd.get()); }) != 0)
        return errno;
    return 0;
}

} // namespace mirolan::io::platform
