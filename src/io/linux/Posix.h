#pragma once

// What Linux's files of io share: a descriptor closed with its owner, a
// file's stamp from its status, and the mode a new file gets.

#include "io/Copy.h"
#include "io/FileIo.h"

#include <cstdint>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace mirolan::io::detail {

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return mFd; }
    void reset(int fd = -1)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }
    int release() { return std::exchange(mFd, -1); }

private:
    int mFd;
};

inline int fdOf(const InputFile &file)
{
    return file.descriptor();
}

inline FileStamp stampFrom(const struct stat &status)
{
    return {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size),
            std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            std::int64_t(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
}

// The mode a new file gets from open(2): 0666 less the umask.
inline mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace mirolan::io::detail
