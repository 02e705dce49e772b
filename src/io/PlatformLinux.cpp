// Linux's side of the file layer. Reading by descriptor, so that nothing can
// be swapped in between a check and a read. Saving: an unnamed copy in the
// target's folder (O_TMPFILE; a named one where the file system has none),
// made by a reflink clone where the file system has one, else a copy inside
// the kernel that keeps holes, else a copy through a small buffer; then the
// patch (the whole pages it touches), fdatasync, the check, a name for the
// copy, the rename and a sync of the folder. The replaced file's mode, owner, group and extended attributes
// (its access ACL exactly, and security labels) go to the new one. An
// advisory lock (flock) on the target for the whole save, and the standard
// error and signal handling of the programs.

#include "io/Faults.h"
#include "io/FileIo.h"
#include "io/KeptCopies.h"
#include "io/Platform.h"
#include "io/PngLibrary.h"
#include "io/Shared.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define MIROLAN_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MIROLAN_SANITIZED 1
#endif
#ifdef MIROLAN_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace mirolan::io {

using namespace detail;

namespace {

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

// The mode a new file gets from open(2): 0666 less the umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

FileStamp stampFrom(const struct stat &status)
{
    return {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size),
            std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            std::int64_t(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
}

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Keeps the signals that remove copies away from this thread while a copy
// gets its name and its slot, so that no name exists unknown to the handler.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : EndingSignals)
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &mPrevious);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t mPrevious{};
};

int fdOf(const InputFile &file)
{
    return file.descriptor();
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

Bytes bytesFor(std::int64_t length, const std::string &path)
{
    try {
        return Bytes(std::size_t(length));
    } catch (const std::bad_alloc &) {
        throw readError(path, outOfMemoryReason(length));
    }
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

Bytes readAt(InputFile &file, std::int64_t offset, std::int64_t length)
{
    Bytes bytes = bytesFor(length, file.name());
    bytes.resize(std::size_t(preadFully(fdOf(file), bytes.data(), length, offset, file.name())));
    return bytes;
}

FilePiece readPiece(const std::string &path, std::int64_t offset, std::int64_t length)
{
    // The system calls alone: opening a firmware costs what its block does.
    FilePiece piece;
    const Descriptor fd(openRegular(path, piece.size));
    const std::int64_t wanted = std::clamp<std::int64_t>(piece.size - offset, 0, length);
    piece.bytes = bytesFor(wanted, path);
    piece.bytes.resize(std::size_t(preadFully(fd.get(), piece.bytes.data(), wanted, offset, path)));
    return piece;
}

namespace platform {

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

void syncToDisk(std::FILE *file, const std::string &path)
{
    errno = 0;
    if (std::fflush(file) != 0)
        throw writeError(path, fileReason(errno, "ошибка записи"));
    if (::fsync(::fileno(file)) != 0)
        throw writeError(path, systemReason(errno));
}

int descriptorOf(std::FILE *file)
{
    return ::fileno(file);
}

int syncFolder(const std::string &target)
{
    if (const int injected = faults::folderSyncFailure())
        return injected;
    const Descriptor fd(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        return errno;
    return 0;
}

std::filesystem::perms newFilePermissions()
{
    return std::filesystem::perms(newFileMode());
}

std::filesystem::path fileSystemPath(const std::string &name)
{
    return name;
}

namespace {

extern "C" int unlinkName(const char *name)
{
    return ::unlink(name);
}

extern "C" void removeCopiesAndExit(int signal)
{
    removeKeptCopies(unlinkName);
    ::_exit(128 + signal);
}

} // namespace

void removeCopiesOnSignals()
{
    for (const int signal : EndingSignals) {
        struct sigaction previous{};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;  // a signal ignored on purpose (nohup) stays ignored
        struct sigaction action{};
        action.sa_handler = removeCopiesAndExit;
        sigemptyset(&action.sa_mask);
        for (const int other : EndingSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

std::FILE *silenceStandardError()
{
    std::fflush(stderr);
    // The stream onto the real standard error first: should it fail, nothing
    // has changed yet.
    Descriptor kept(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    if (kept.get() < 0)
        return nullptr;
    std::FILE *stream = ::fdopen(kept.get(), "w");
    if (!stream)
        return nullptr;
    const int fd = kept.release();
    const Descriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (null.get() < 0 || ::dup2(null.get(), STDERR_FILENO) < 0) {
        std::fclose(stream);
        return nullptr;
    }
#ifdef MIROLAN_SANITIZED
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(fd)));
#endif
    (void)fd;
    return stream;
}

std::FILE *libraryMessages()
{
    return stderr;
}

namespace {

template <typename Function>
bool take(void *library, const char *name, Function &into)
{
    into = reinterpret_cast<Function>(::dlsym(library, name));  // NOLINT(*-reinterpret-cast)
    return into != nullptr;
}

// libpng by the name of its ABI, the one the headers are of; the version
// itself is checked again by png_create_read_struct.
static_assert(PNG_LIBPNG_VER_SONUM == 16 && PNG_LIBPNG_VER_DLLNUM == 16);
bool loadPng(detail::PngLibrary &f)
{
    void *library = ::dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
    const bool taken =
        library && take(library, "png_create_read_struct", f.createReadStruct)
        && take(library, "png_create_info_struct", f.createInfoStruct)
        && take(library, "png_destroy_read_struct", f.destroyReadStruct)
        && take(library, "png_get_error_ptr", f.getErrorPtr) && take(library, "png_get_io_ptr", f.getIoPtr)
        && take(library, "png_longjmp", f.longJump) && take(library, "png_error", f.error)
        && take(library, "png_set_longjmp_fn", f.setLongJumpFn)
        && take(library, "png_set_read_fn", f.setReadFn)
        && take(library, "png_set_crc_action", f.setCrcAction)
        && take(library, "png_set_benign_errors", f.setBenignErrors)
        && take(library, "png_read_info", f.readInfo) && take(library, "png_get_image_width", f.getImageWidth)
        && take(library, "png_get_image_height", f.getImageHeight)
        && take(library, "png_set_expand", f.setExpand) && take(library, "png_set_scale_16", f.setScale16)
        && take(library, "png_set_gray_to_rgb", f.setGrayToRgb)
        && take(library, "png_set_filler", f.setFiller)
        && take(library, "png_set_interlace_handling", f.setInterlaceHandling)
        && take(library, "png_read_update_info", f.readUpdateInfo)
        && take(library, "png_get_rowbytes", f.getRowbytes) && take(library, "png_read_image", f.readImage)
        && take(library, "png_read_end", f.readEnd);
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    return taken && take(library, "png_set_check_for_invalid_index", f.setCheckForInvalidIndex);
#else
    return taken;
#endif
}

} // namespace

const detail::PngLibrary *pngLibrary()
{
    static detail::PngLibrary library{};
    static const bool loaded = loadPng(library);
    return loaded ? &library : nullptr;
}

void restoreStandardError(std::FILE *kept)
{
    if (!kept)
        return;
    std::fflush(kept);
    ::dup2(::fileno(kept), STDERR_FILENO);
#ifdef MIROLAN_SANITIZED
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(STDERR_FILENO)));
#endif
    std::fclose(kept);
}

} // namespace platform

namespace detail {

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

// The copy being made, and where its bytes go.
class Copier
{
public:
    Copier(const PatchedCopy &job, int out) : mJob(job), mIn(job.input ? fdOf(*job.input) : -1), mOut(out) {}

    void copy()
    {
        // Without an input the copy starts empty, whatever the length says.
        if (!mJob.input || mJob.length == 0)
            return;
        struct stat status{};
        if (::fstat(mIn, &status) != 0)
            throw readError(mJob.input->name(), systemReason(errno));
        if (status.st_size < mJob.length)
            throw shrankError(mJob.input->name());
        if (!faults::kernelCopyRefused() && clone())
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

    void writeAt(ByteView data, std::int64_t offset)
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

private:
    // Bytes the next write may take; fails as a full disk would where a test
    // said so.
    std::int64_t allowance() const
    {
        const std::int64_t allowed = faults::writeAllowance(mWritten);
        if (allowed <= 0)
            throw writeError(mJob.target, systemReason(EIO));
        return allowed;
    }

    // A clone shares the input's blocks: no byte moves until the patch. It
    // has the input's size already; cutting it to that size again would
    // unshare its last block wherever the size is no multiple of a block.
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
            throw shrankError(mJob.input->name());
        if (status.st_size > mJob.length && ::ftruncate(mOut, off_t(mJob.length)) != 0)
            throw writeError(mJob.target, systemReason(errno));
        return true;
    }

    // The next range from `at` that holds data, [data, end); where the file
    // system cannot tell holes, the rest of the input.
    std::pair<std::int64_t, std::int64_t> dataRange(std::int64_t at) const
    {
        const off_t data = ::lseek(mIn, off_t(at), SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? std::pair{mJob.length, mJob.length} : std::pair{at, mJob.length};
        const off_t hole = ::lseek(mIn, data, SEEK_HOLE);
        // No progress would loop for ever: then the rest is data.
        return {std::int64_t(data), hole <= data ? mJob.length : std::int64_t(hole)};
    }

    void copyRange(std::int64_t from, std::int64_t to)
    {
        while (from < to && mKernelCopies && !faults::kernelCopyRefused()) {
            const std::int64_t chunk = std::min({to - from, CopyPiece, allowance()});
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

    void copyThroughBuffer(std::int64_t from, std::int64_t to)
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

    const PatchedCopy &mJob;
    const int mIn;
    const int mOut;
    std::int64_t mWritten = 0;
    bool mKernelCopies = true;
    std::unique_ptr<engine::Byte[]> mBuffer;
};

constexpr char AccessAcl[] = "system.posix_acl_access";

// What the replaced file was, for the new one to be again.
struct Identity
{
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
};

engine::Error attributeError(const std::string &target, int code)
{
    return writeError(target, "не удалось прочитать расширенные атрибуты файла (" + systemReason(code)
                                  + "), файл не заменён");
}

// A list or a value read by the two calls of the xattr interface: the size,
// then the bytes; a list that grew in between is asked for again.
template <typename Call>
std::optional<std::string> readAttributeBytes(Call &&call)
{
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        if (size == 0)
            return std::string();
        std::string bytes(std::size_t(size), '\0');
        const ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(std::size_t(got));
            return bytes;
        }
        if (errno != ERANGE || attempt == 4)
            return std::nullopt;
    }
}

// Every extended attribute of the file at `name` (a link already followed).
// A file system without them has none; any other failure refuses the save,
// for a copy without them would quietly lose its ACL or its label.
std::vector<std::pair<std::string, std::string>> attributesOf(const std::string &name,
                                                              const std::string &target)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    std::optional<std::string> names;
    if (const int injected = faults::attributeListFailure()) {
        errno = injected;
    } else {
        names = readAttributeBytes(
            [&](char *list, size_t size) { return ::listxattr(name.c_str(), list, size); });
    }
    if (!names) {
        if (errno == ENOTSUP)
            return attributes;
        throw attributeError(target, errno);
    }
    for (std::size_t at = 0; at < names->size();) {
        std::size_t end = names->find('\0', at);
        if (end == std::string::npos)
            end = names->size();
        const std::string attribute = names->substr(at, end - at);
        at = end + 1;
        if (attribute.empty())
            continue;
        const std::optional<std::string> value = readAttributeBytes([&](char *bytes, size_t size) {
            return ::getxattr(name.c_str(), attribute.c_str(), bytes, size);
        });
        if (!value && errno == ENODATA)
            continue;  // removed since it was listed
        if (!value)
            throw attributeError(target, errno);
        attributes.emplace_back(attribute, *value);
    }
    return attributes;
}

// The identity of the file at `target`, or none when there is no file yet.
std::optional<Identity> identityOf(const PatchedCopy &job)
{
    struct stat status{};
    if (::stat(job.target.c_str(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_mode & 07777, status.st_uid, status.st_gid,
                    attributesOf(job.target, job.target)};
}

// Gives the copy the replaced file's identity. Owner and group only where
// this process may set them: a user's save cannot give away a file, and need
// not. A copy the folder's default ACL gave an access ACL loses it again
// where the replaced file had none.
void applyIdentity(int fd, const Identity &identity, const std::string &target)
{
    bool acl = false;
    for (const auto &[name, value] : identity.attributes) {
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            throw writeError(target, "не удалось перенести расширенный атрибут " + name + " ("
                                         + systemReason(errno) + "), файл не заменён");
        }
        acl = acl || name == AccessAcl;
    }
    if (!acl && ::fremovexattr(fd, AccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        throw writeError(target, systemReason(errno));
    if (::fchown(fd, identity.owner, identity.group) != 0 && errno != EPERM)
        throw writeError(target, systemReason(errno));
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd, identity.mode) != 0)
        throw writeError(target, systemReason(errno));
}

// Six letters or digits for a temporary name, from the kernel's random
// source; the name is tried with O_EXCL semantics (linkat refuses an
// existing one), so they need to be unlikely, not secret.
void fillRandomLetters(std::string &name)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    std::size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    // Without the kernel's numbers, the clock's and the process's still
    // differ between tries.
    static std::uint64_t fallback = std::uint64_t(::getpid()) << 32;
    for (std::size_t i = got; i < sizeof random; ++i) {
        fallback = fallback * 6364136223846793005ULL
                   + std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        random[i] = static_cast<unsigned char>(fallback >> 56);
    }
    const std::size_t start = name.size() - sizeof random;
    for (std::size_t i = 0; i < sizeof random; ++i)
        name[start + i] = Letters[random[i] % (sizeof Letters - 1)];
}

// The copy being made in the target's folder: unnamed where the file system
// allows, so that a save that is killed leaves nothing behind; named
// ".mirolan-XXXXXX" otherwise, and then removed by the signals that end the
// programs. It gets its name, if it has none yet, only when it is complete
// and checked. Removed on destruction unless renamed.
class TemporaryCopy
{
public:
    TemporaryCopy(const std::string &target, bool replaces) : mTarget(target)
    {
        const std::string folder = folderOf(target);
        mPattern = temporaryPatternIn(folder);
        if (!faults::unnamedCopyRefused()) {
            // A new file's mode as open(2) gives it, umask or default ACL;
            // a replacing copy is private until it takes the old identity.
            const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, replaces ? 0600 : 0666);
            const int code = errno;
            mFd.reset(fd);
            if (fd >= 0)
                return;
            // File systems without unnamed files answer one of these.
            if (code != EOPNOTSUPP && code != EISDIR && code != EINVAL)
                throw writeError(target, systemReason(code));
        }
        const SignalsHeld held;
        mName = mPattern;
        mFd.reset(::mkostemp(mName.data(), O_CLOEXEC));
        if (mFd.get() < 0) {
            mName.clear();
            throw writeError(target, systemReason(errno));
        }
        mSlot = keepCopy(mName);
        mMadeNamed = true;
    }
    ~TemporaryCopy()
    {
        if (!mName.empty())
            ::unlink(mName.c_str());
        forgetCopy(mSlot);
    }
    TemporaryCopy(const TemporaryCopy &) = delete;
    TemporaryCopy &operator=(const TemporaryCopy &) = delete;

    int fd() const { return mFd.get(); }
    bool named() const { return mMadeNamed; }

    // Puts the finished copy in place of the target. An unnamed copy is
    // linked under a free temporary name, through its own descriptor where
    // the kernel lets any process, else through /proc, and renamed at once,
    // with the signals that remove copies held off: a kill can then leave a
    // name only between those two calls.
    void replaceTarget()
    {
        const char *target = mTarget.c_str();
        if (!mName.empty()) {
            if (::rename(mName.c_str(), target) != 0)
                throw writeError(mTarget, systemReason(errno));
            mName.clear();
            return;
        }
        const std::string &pattern = mPattern;
        const std::string proc = "/proc/self/fd/" + std::to_string(mFd.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = pattern;
            fillRandomLetters(name);
            const SignalsHeld held;
            int linked = ::linkat(mFd.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
            if (linked != 0 && (errno == ENOENT || errno == EPERM || errno == EINVAL))
                linked = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            if (linked == 0) {
                if (::rename(name.c_str(), target) == 0)
                    return;
                const int code = errno;
                ::unlink(name.c_str());
                throw writeError(mTarget, systemReason(code));
            }
            if (errno != EEXIST)
                throw writeError(mTarget, systemReason(errno));
        }
        throw writeError(mTarget, systemReason(EEXIST));
    }

private:
    std::string mTarget;
    std::string mPattern;  // the folder's temporary name, its letters to be chosen
    Descriptor mFd;
    std::string mName;  // empty while the copy has none
    int mSlot = -1;
    bool mMadeNamed = false;
};

// The patch widened to the whole pages it touches, the bytes around it read
// from the input the copy was made of, and where they start; empty where the
// patch goes alone. A write of part of a page makes the kernel read the rest
// of that page first, and a clone's pages are on the disk alone, so that the
// read waits for the disk, while the input's page is in memory (its block was
// read a moment ago). The bytes are read after the copy, so that a change to
// the input since it was stamped is refused by the check before the rename,
// as any other change is; where they cannot all be read, the patch goes alone.
Bytes wholePages(const PatchedCopy &job, std::int64_t &start)
{
    static const std::int64_t page = std::max<long>(::sysconf(_SC_PAGESIZE), 512);
    constexpr std::int64_t MostPages = 64 * 1024;
    const std::int64_t end = job.offset + std::int64_t(job.patch.size());
    if (!job.input || job.patch.empty())
        return {};
    start = job.offset / page * page;
    // Bytes past the input's length are not in the copy: the patch alone extends it.
    const std::int64_t tail = std::max(end, std::min((end + page - 1) / page * page, job.length));
    if (tail - start > MostPages || (start == job.offset && tail == end))
        return {};
    Bytes bytes(std::size_t(tail - start));
    for (std::int64_t at = start; at < tail;) {
        const ssize_t got =
            ::pread(fdOf(*job.input), bytes.data() + (at - start), size_t(tail - at), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        at += got;
    }
    std::copy(job.patch.begin(), job.patch.end(), bytes.begin() + (job.offset - start));
    return bytes;
}

} // namespace

bool replaceFast(const PatchedCopy &job)
{
    const std::optional<Identity> identity = identityOf(job);
    TemporaryCopy out(job.target, identity.has_value());

    Copier copier(job, out.fd());
    copier.copy();
    std::int64_t patchStart = job.offset;
    const Bytes pages = wholePages(job, patchStart);
    copier.writeAt(pages.empty() ? job.patch : ByteView(pages), pages.empty() ? job.offset : patchStart);
    if (identity)
        applyIdentity(out.fd(), *identity, job.target);
    else if (out.named() && ::fchmod(out.fd(), newFileMode()) != 0)
        throw writeError(job.target, systemReason(errno));
    if (::fdatasync(out.fd()) != 0)
        throw writeError(job.target, systemReason(errno));

    faults::beforeCheck(out.fd());
    struct stat status{};
    if (::fstat(out.fd(), &status) != 0)
        throw writeError(job.target, systemReason(errno));
    Bytes readBack(job.patch.size());
    const ssize_t got = ::pread(out.fd(), readBack.data(), readBack.size(), off_t(job.offset));
    if (got < 0)
        throw readError(job.target, systemReason(errno));
    readBack.resize(std::size_t(got));
    if (std::optional<engine::Error> mismatch = copyMismatch(job, status.st_size, readBack))
        throw std::move(*mismatch);
    platform::requireUnchanged(job);

    out.replaceTarget();
    return true;
}

} // namespace detail

} // namespace mirolan::io
