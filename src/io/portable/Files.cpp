// The file operations that differ between systems, the portable way: the one
// sync call each system names its own way; no advisory lock, no sync of a
// folder, no fast copy.

#include "io/Copy.h"
#include "io/Faults.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#elif __has_include(<unistd.h>)
#include <unistd.h>
#define MIROLAN_HAS_FSYNC 1
#endif

namespace mirolan::io {

using namespace detail;

namespace fs = std::filesystem;

namespace platform {

int lock(const std::string &)
{
    return -1;
}

void unlock(int) {}

void syncToDisk(std::FILE *file, const std::string &path)
{
    errno = 0;
    if (std::fflush(file) != 0)
        throw writeError(path, fileReason(errno, "ошибка записи"));
#if defined(_WIN32)
    if (faults::step(faults::Point::FileSync, [&] { return ::_commit(::_fileno(file)); }) != 0)
        throw writeError(path, systemReason(errno));
#elif defined(MIROLAN_HAS_FSYNC)
    if (faults::step(faults::Point::FileSync, [&] { return ::fsync(::fileno(file)); }) != 0)
        throw writeError(path, systemReason(errno));
#else
    if (const int injected = faults::at(faults::Point::FileSync))
        throw writeError(path, systemReason(injected));
#endif
}

int descriptorOf(std::FILE *file)
{
#if defined(_WIN32)
    return ::_fileno(file);
#elif defined(MIROLAN_HAS_FSYNC)
    return ::fileno(file);
#else
    (void)file;
    return -1;
#endif
}

int holdCopy(int)
{
    return 0;
}

void removeAbandonedCopies(const std::string &) {}

int syncFolder(const std::string &)
{
    return 0;
}

fs::perms newFilePermissions()
{
    return fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
}

fs::path fileSystemPath(const std::string &name)
{
#if defined(_WIN32)
    // The program's names are UTF-8 on every system.
    return fs::path(std::u8string(name.begin(), name.end()));
#else
    return name;
#endif
}

bool sameName(const std::string &one, const std::string &other)
{
    return one == other;
}
} // namespace platform

bool detail::replaceFast(const PatchedCopy &)
{
    return false;
}

} // namespace mirolan::io
