// The copies that saves killed outright left in a folder, on Linux: each save
// holds an advisory lock on its own copy for as long as it lives, so that a
// copy named `.mirolan-XXXXXX` that nobody holds is one whose save is gone.

#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirolan::io::platform {

namespace {

// ".mirolan-" and six letters or digits, as the copies are named.
bool isCopyName(std::string_view name)
{
    constexpr std::string_view Prefix = ".mirolan-";
    const auto letterOrDigit = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    const std::string_view rest = name.substr(std::min(name.size(), Prefix.size()));
    return name.size() == Prefix.size() + 6 && name.starts_with(Prefix)
           && std::ranges::all_of(rest, letterOrDigit);
}

} // namespace

int holdCopy(int fd)
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL ? 0 : errno;
    }
    return 0;
}

void removeAbandonedCopies(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;  // the save itself reports the folder's failure
    const int at = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (!isCopyName(name))
            continue;
        const int fd = ::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened{};
        struct stat named{};
        // Unheld, and still the file at the name: a save that lives holds its
        // copy from before the copy has the name until it is gone.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(at, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino)
            ::unlinkat(at, name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace mirolan::io::platform
