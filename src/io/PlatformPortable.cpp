// The file layer's side that differs between systems, for any system with a
// C++20 standard library: <cstdio> and <filesystem>, and the one sync call
// each system names its own way. There is no fast copy, no advisory lock and
// no sync of a folder here; a file's identity is told by its name.

#include "io/Faults.h"
#include "io/FileIo.h"
#include "io/KeptCopies.h"
#include "io/Platform.h"
#include "io/PngLibrary.h"
#include "io/Shared.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#elif __has_include(<unistd.h>)
#include <unistd.h>
// Gates both fsync and fileno: where it is not set and the system is not Windows, syncToDisk ends
// after the flush and descriptorOf gives -1.
#define MIROLAN_HAS_FSYNC 1
#endif

namespace mirolan::io {

using namespace detail;

namespace fs = std::filesystem;

namespace {

std::FILE *streamOf(const InputFile &file)
{
    return file.stream();
}

// Moves `stream` to `offset`: 0, or the system's error number (EOVERFLOW
// where the offset is past what the stream can address).
int seekTo(std::FILE *stream, std::int64_t offset)
{
    // Checked before the cast below, which would cut the offset short. With a 32-bit long, an
    // offset of 3000000000 is above 2147483647 and gives EOVERFLOW.
    if (offset < 0 || offset > std::int64_t(std::numeric_limits<long>::max()))
        return EOVERFLOW;
    errno = 0;
    // The C standard does not promise that a failed fseek sets errno, so EIO stands in; a 0 here
    // would read as success in readAt.
    if (std::fseek(stream, long(offset), SEEK_SET) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

} // namespace

InputFile::~InputFile()
{
    if (mStream)
        std::fclose(mStream);
}

std::unique_ptr<InputFile> openRegularFile(const std::string &path)
{
    std::error_code failure;
    const fs::file_status status = fs::status(platform::fileSystemPath(path), failure);
    // A missing file, or one whose status can't be read, counts as not existing here and goes on
    // to fopen, whose errno then gives the reason. The test comes before fopen because opening a
    // named pipe can wait for a writer.
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw openError(path, notRegularReason());
    errno = 0;
    std::FILE *stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        throw openError(path, fileReason(errno, "файл не открывается"));
    // Read by position only: no buffer to fall out of step with the file.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    errno = 0;
    // Starts at -1 so that a failed fseek and a failed ftell both end in the branch below.
    long size = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0)
        size = std::ftell(stream);
    if (size < 0) {
        // Saved first, since fclose may overwrite errno.
        const int code = errno;
        std::fclose(stream);
        throw openError(path, fileReason(code, "нельзя перейти к нужному месту файла"));
    }
    return std::make_unique<InputFile>(path, std::int64_t(size), -1, stream);
}

Bytes readAt(InputFile &file, std::int64_t offset, std::int64_t length)
{
    Bytes bytes;
    try {
        // The length must be zero or more: the cast turns a negative one into a huge size.
        bytes.resize(std::size_t(length));
    } catch (const std::bad_alloc &) {
        throw readError(file.name(), outOfMemoryReason(length));
    }
    std::FILE *stream = streamOf(file);
    if (const int code = seekTo(stream, offset))
        throw readError(file.name(), systemReason(code));
    std::size_t done = 0;
    // One fread may bring fewer bytes than asked, so the loop goes on until the buffer is full or
    // a read brings nothing. Asked for 100 bytes with 60 left, it gets 60, then 0 with no error
    // set, and the result is cut to 60; a short result is no failure.
    while (done < bytes.size()) {
        errno = 0;
        const std::size_t got = std::fread(bytes.data() + done, 1, bytes.size() - done, stream);
        done += got;
        if (got == 0 && std::ferror(stream))
            throw readError(file.name(), fileReason(errno, "ошибка чтения"));
        if (got == 0)
            break;
    }
    bytes.resize(done);
    return bytes;
}

FilePiece readPiece(const std::string &path, std::int64_t offset, std::int64_t length)
{
    const std::unique_ptr<InputFile> file = openRegularFile(path);
    const std::int64_t size = file->size();
    // Keeps the request inside the file, so no more is allocated than can be read. With size 100,
    // offset 80 and length 50 it reads 20 bytes; with offset 120 the difference is -20 and it
    // reads none.
    return {size, readAt(*file, offset, std::clamp<std::int64_t>(size - offset, 0, length))};
}

namespace platform {

FileStamp stampOf(InputFile &input)
{
    std::error_code failure;
    const fs::path name = fileSystemPath(input.name());
    const fs::file_time_type modified = fs::last_write_time(name, failure);
    if (failure)
        throw readError(input.name(), systemReason(failure.value()));
    const std::uintmax_t size = fs::file_size(name, failure);
    if (failure)
        throw readError(input.name(), systemReason(failure.value()));
    // The fields left at 0 are equal in every stamp made here, so only size and modification time
    // tell two stamps apart. The time is a raw tick count of the library's file clock, fit for
    // comparing and not for showing.
    return {0, 0, std::int64_t(size), std::int64_t(modified.time_since_epoch().count()), 0};
}

bool isFileAt(InputFile &input, const std::string &path)
{
    std::error_code failure;
    // A failed lookup, such as a missing path, counts as not the same file, which requireUnchanged
    // then reports as a change.
    return fs::equivalent(fileSystemPath(input.name()), fileSystemPath(path), failure) && !failure;
}

void requireUnchanged(const PatchedCopy &job)
{
    if (!job.input)
        return;
    faults::beforeSourceCheck(job.input->name());
    // The target is compared only for an in-place job. If the source can no longer be looked up by
    // name, stampOf throws its own read error before changedError is reached.
    if (stampOf(*job.input) != job.inputStamp || (job.inPlace && !isFileAt(*job.input, job.target)))
        throw changedError(job.input->name(), job.inPlace, job.target);
}

void refuseReadOnly(const std::string &target)
{
    std::error_code failure;
    // A target that does not exist yet must leave here, because "r+b" never creates a file and its
    // failure would be reported as read-only.
    if (!fs::exists(fileSystemPath(target), failure))
        return;
    // Opened for writing without a byte changed: what the system says is
    // what a write would meet.
    std::FILE *stream = std::fopen(target.c_str(), "r+b");
    if (!stream)
        throw readOnlyError(target);
    std::fclose(stream);
}

int lock(const std::string &)
{
    return -1;
}

void unlock(int) {}

void syncToDisk(std::FILE *file, const std::string &path)
{
    errno = 0;
    // The flush must come before the sync: the system's call works on the descriptor and can't see
    // bytes still held in the stream's buffer.
    if (std::fflush(file) != 0)
        throw writeError(path, fileReason(errno, "ошибка записи"));
#if defined(_WIN32)
    if (::_commit(::_fileno(file)) != 0)
        throw writeError(path, systemReason(errno));
#elif defined(MIROLAN_HAS_FSYNC)
    if (::fsync(::fileno(file)) != 0)
        throw writeError(path, systemReason(errno));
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

int syncFolder(const std::string &)
{
    return 0;
}

fs::perms newFilePermissions()
{
    return fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
}

// On Windows a path made from a plain string is read in the narrow code page, so the bytes are
// retyped as char8_t first; elsewhere they pass through as they are.
fs::path fileSystemPath(const std::string &name)
{
#if defined(_WIN32)
    // The program's names are UTF-8 on every system.
    return fs::path(std::u8string(name.begin(), name.end()));
#else
    return name;
#endif
}

namespace {

extern "C" int removeName(const char *name)
{
    return std::remove(name);
}

extern "C" void removeCopiesAndExit(int signal)
{
    removeKeptCopies(removeName);
    // Leaves without running destructors or exit handlers, which must not run inside a signal
    // handler. The status follows the shell's custom: SIGINT, 2, gives 130 and SIGTERM, 15, gives
    // 143.
    std::_Exit(128 + signal);
}

} // namespace

void removeCopiesOnSignals()
{
    std::signal(SIGINT, removeCopiesAndExit);
    std::signal(SIGTERM, removeCopiesAndExit);
#ifdef SIGHUP
    std::signal(SIGHUP, removeCopiesAndExit);
#endif
}

void ignoreBrokenPipes()
{
#ifdef SIGPIPE
    // A write to a pipe with no reader then fails with EPIPE, an ordinary error, instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

namespace {
std::atomic<bool> gLibrariesQuiet{false};
} // namespace

std::FILE *silenceStandardError()
{
    // Only the flag changes; stderr itself stays open and is not redirected, so there is no stream
    // to hand back. The flag does not count calls: one restoreStandardError ends the quiet however
    // often it was asked for.
    gLibrariesQuiet = true;
    return nullptr;
}

void restoreStandardError(std::FILE *)
{
    gLibrariesQuiet = false;
}

std::FILE *libraryMessages()
{
    // Null while quiet, so a caller must test the result before writing to it.
    return gLibrariesQuiet ? nullptr : stderr;
}

// libpng linked in.
const detail::PngLibrary *pngLibrary()
{
    // Built once, on the first call, and kept until the program ends, so the pointer may be held
    // and must not be freed. C++20 wants these initializers in the order the struct declares its
    // fields.
    static const detail::PngLibrary library{
        .createReadStruct = png_create_read_struct,
        .createInfoStruct = png_create_info_struct,
        .destroyReadStruct = png_destroy_read_struct,
        .getErrorPtr = png_get_error_ptr,
        .getIoPtr = png_get_io_ptr,
        .longJump = png_longjmp,
        .error = png_error,
        .setLongJumpFn = png_set_longjmp_fn,
        .setReadFn = png_set_read_fn,
        .setCrcAction = png_set_crc_action,
        .setBenignErrors = png_set_benign_errors,
        .readInfo = png_read_info,
        .getImageWidth = png_get_image_width,
        .getImageHeight = png_get_image_height,
        .setExpand = png_set_expand,
        .setScale16 = png_set_scale_16,
        .setGrayToRgb = png_set_gray_to_rgb,
        .setFiller = png_set_filler,
        .setInterlaceHandling = png_set_interlace_handling,
        .readUpdateInfo = png_read_update_info,
        .getRowbytes = png_get_rowbytes,
        .readImage = png_read_image,
        .readEnd = png_read_end,
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
        .setCheckForInvalidIndex = png_set_check_for_invalid_index,
#endif
    };
    return &library;
}

} // namespace platform

bool detail::replaceFast(const PatchedCopy &)
{
    return false;
}

} // namespace mirolan::io
