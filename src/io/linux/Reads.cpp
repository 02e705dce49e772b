// Reading on Linux: by descriptor, so that nothing can be swapped in between
// a check and a read; and the stamps that tell whether a file changed since.

#include "io/Faults.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"
#include "io/linux/Posix.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirolan::io {

using namespace detail;

namespace {

// A descriptor of `path` open for reading, when it is a regular file, and
// its size. Non-blocking, so that a FIFO without a writer cannot hold the
// open; the kind of file is then asked of the descriptor itself.
int openRegular(const std::string &path, std::int64_t &size)
{
    const char *name = path.c_str();
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status{};
    if (fd < 0) {
        // A socket cannot be opened at all; it is still no regular file.
        const int code = errno;
        const bool special = ::stat(name, &status) == 0 && !S_ISREG(status.st_mode);
        throw openError(path, special ? notRegularReason() : systemReason(code));
    }
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        throw openError(path, systemReason(code));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw openError(path, notRegularReason());
    }
    size = status.st_size;
    return fd;
}

// Up to `length` bytes at `offset` into `into`, fewer where the file ends
// first: the count read.
std::int64_t preadFully(int fd, engine::Byte *into, std::int64_t length, std::int64_t offset,
                        const std::string &path)
{
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw readError(path, systemReason(errno));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

InputFile::~InputFile()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

std::unique_ptr<InputFile> openRegularFile(const std::string &path)
{
    std::int64_t size = 0;
    Descriptor fd(openRegular(path, size));
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<InputFile>(path, size, fd.get(), nullptr);
    fd.release();
    return file;
}

FilePiece readPiece(const std::string &path, std::int64_t offset, std::int64_t length)
{
    // The system calls alone: opening a firmware costs what its block does.
    FilePiece piece;
    const Descriptor fd(openRegular(path, piece.size));
    const std::int64_t wanted = std::clamp<std::int64_t>(piece.size - offset, 0, length);
    piece.bytes = bufferFor(wanted, path);
    piece.bytes.resize(std::size_t(preadFully(fd.get(), piece.bytes.data(), wanted, offset, path)));
    return piece;
}

namespace platform {

std::int64_t readInto(InputFile &file, std::int64_t offset, std::span<engine::Byte> into)
{
    return preadFully(fdOf(file), into.data(), std::int64_t(into.size()), offset, file.name());
}

DataRegion dataRegion(InputFile &file, std::int64_t offset)
{
    const std::int64_t size = file.size();
    const off_t data = ::lseek(fdOf(file), off_t(offset), SEEK_DATA);
    if (data < 0)
        return errno == ENXIO ? DataRegion{size, size} : DataRegion{offset, size};
    const off_t hole = ::lseek(fdOf(file), data, SEEK_HOLE);
    return {std::int64_t(data), hole < 0 ? size : std::int64_t(hole)};
}

FileStamp stampOf(InputFile &input)
{
    struct stat status{};
    if (::fstat(fdOf(input), &status) != 0)
        throw readError(input.name(), systemReason(errno));
    return stampFrom(status);
}

bool isFileAt(InputFile &input, const std::string &path)
{
    struct stat named{};
    struct stat opened{};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fdOf(input), &opened) == 0
           && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

void requireUnchanged(const PatchedCopy &job)
{
    if (!job.input)
        return;
    faults::beforeSourceCheck(job.input->name());
    struct stat opened{};
    if (::fstat(fdOf(*job.input), &opened) != 0)
        throw readError(job.input->name(), systemReason(errno));
    struct stat named{};
    if (stampFrom(opened) != job.inputStamp
        || (job.inPlace
            && (::stat(job.target.c_str(), &named) != 0 || named.st_dev != opened.st_dev
                || named.st_ino != opened.st_ino)))
        throw changedError(job.input->name(), job.inPlace, job.target);
}

void refuseReadOnly(const std::string &target)
{
    // As the process's effective ids would be judged by a write: root passes.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
        return;
    if (errno == EACCES || errno == EPERM)
        throw readOnlyError(target);
    if (errno == EROFS || errno == ETXTBSY)
        throw writeError(target, systemReason(errno));
    // No file yet, or one a later step refuses with its own reason.
}

} // namespace platform

} // namespace mirolan::io
