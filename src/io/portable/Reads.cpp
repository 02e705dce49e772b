// Reading with the standard library alone, for any system: a stream of the C
// library read by position, and a file's identity told by its name.

#include "io/Copy.h"
#include "io/Faults.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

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
    if (offset < 0 || offset > std::int64_t(std::numeric_limits<long>::max()))
        return EOVERFLOW;
    errno = 0;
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
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw openError(path, notRegularReason());
    errno = 0;
    std::FILE *stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        throw openError(path, fileReason(errno, "файл не открывается"));
    // Read by position only: no buffer to fall out of step with the file.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    errno = 0;
    long size = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0)
        size = std::ftell(stream);
    if (size < 0) {
        const int code = errno;
        std::fclose(stream);
        throw openError(path, fileReason(code, "нельзя перейти к нужному месту файла"));
    }
    return std::make_unique<InputFile>(path, std::int64_t(size), -1, stream);
}

FilePiece readPiece(const std::string &path, std::int64_t offset, std::int64_t length)
{
    const std::unique_ptr<InputFile> file = openRegularFile(path);
    FilePiece piece{file->size(),
                    bufferFor(std::clamp<std::int64_t>(file->size() - offset, 0, length), path)};
    piece.bytes.resize(std::size_t(platform::readInto(*file, offset, piece.bytes)));
    return piece;
}

namespace platform {

std::int64_t readInto(InputFile &file, std::int64_t offset, std::span<engine::Byte> into)
{
    std::FILE *stream = streamOf(file);
    if (const int code = seekTo(stream, offset))
        throw readError(file.name(), systemReason(code));
    std::size_t done = 0;
    while (done < into.size()) {
        errno = 0;
        const std::size_t got = std::fread(into.data() + done, 1, into.size() - done, stream);
        done += got;
        if (got == 0 && std::ferror(stream))
            throw readError(file.name(), fileReason(errno, "ошибка чтения"));
        if (got == 0)
            break;
    }
    return std::int64_t(done);
}

DataRegion dataRegion(InputFile &file, std::int64_t offset)
{
    return {offset, file.size()};
}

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
    return {0, 0, std::int64_t(size), std::int64_t(modified.time_since_epoch().count()), 0};
}

bool isFileAt(InputFile &input, const std::string &path)
{
    std::error_code failure;
    return fs::equivalent(fileSystemPath(input.name()), fileSystemPath(path), failure) && !failure;
}

void requireUnchanged(const PatchedCopy &job)
{
    if (!job.input)
        return;
    faults::beforeSourceCheck(job.input->name());
    if (stampOf(*job.input) != job.inputStamp || (job.inPlace && !isFileAt(*job.input, job.target)))
        throw changedError(job.input->name(), job.inPlace, job.target);
}

void refuseReadOnly(const std::string &target)
{
    std::error_code failure;
    if (!fs::exists(fileSystemPath(target), failure))
        return;
    // Opened for writing without a byte changed: what the system says is
    // what a write would meet.
    std::FILE *stream = std::fopen(target.c_str(), "r+b");
    if (!stream)
        throw readOnlyError(target);
    std::fclose(stream);
}

} // namespace platform

} // namespace mirolan::io
