/*
 * Turns failures into engine::Error values with Russian reasons, works out the folder and name
 * pattern for a temporary copy, and checks a copy read back before it may replace its target. The
 * named errors go through readError or writeError, which put the path into native separators,
 * while the bare reason strings are left for a caller to wrap. Errors are returned, not thrown,
 * and no state is kept between calls.
 */
#include "io/Shared.h"

#include "engine/Messages.h"
#include "io/Copy.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace mirolan::io {

namespace detail {

std::string systemReason(int code)
{
    return engine::systemReason(code);
}

std::string fileReason(int code, const char *fallback)
{
    return code != 0 ? systemReason(code) : std::string(fallback);
}

std::string nativeName(std::string path)
{
    constexpr auto separator = std::filesystem::path::preferred_separator;
    if constexpr (separator != '/')
        std::replace(path.begin(), path.end(), '/', char(separator));
    return path;
}

engine::Error openError(const std::string &path, std::string reason)
{
    return {engine::Verb::Open, nativeName(path), std::move(reason)};
}

engine::Error readError(const std::string &path, std::string reason)
{
    return {engine::Verb::Read, nativeName(path), std::move(reason)};
}

engine::Error writeError(const std::string &path, std::string reason)
{
    return {engine::Verb::Write, nativeName(path), std::move(reason)};
}

engine::Error shrankError(const std::string &path)
{
    return readError(path, "файл стал короче, пока его читали");
}

std::string notRegularReason()
{
    return "он не является обычным файлом";
}

std::string outOfMemoryReason(std::int64_t bytes)
{
    return "недостаточно памяти для " + std::to_string(bytes) + " байт";
}

engine::Error changedError(const std::string &input, bool inPlace, const std::string &target)
{
    std::string reason = "файл изменился во время записи, не заменён";
    // In place, the failure is told as a write of the target; otherwise as a read of the input.
    return inPlace ? writeError(target, std::move(reason)) : readError(input, std::move(reason));
}

engine::Error busyError(const std::string &target)
{
    return writeError(target, "файл занят другой программой");
}

engine::Error readOnlyError(const std::string &target)
{
    return writeError(target, "файл только для чтения");
}

std::string absoluteName(const std::string &path)
{
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    // If absolute() fails, the path as given is normalised instead. For "/a/b/../c/" this yields
    // "/a/c/"; the slash must then go, or folderOf would answer "/a/c" rather than "/a".
    std::string name = (failure ? std::filesystem::path(path) : absolute).lexically_normal().string();
    // A folder's name keeps no "/" at its end, the root's alone.
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

std::string folderOf(const std::string &path)
{
    return std::filesystem::path(absoluteName(path)).parent_path().string();
}

std::string temporaryPattern(const std::string &target)
{
    return temporaryPatternIn(folderOf(target));
}

std::string temporaryPatternIn(const std::string &folder)
{
    return folder + "/.mirolan-XXXXXX";
}

std::optional<engine::Error> copyMismatch(const PatchedCopy &job, std::int64_t size, ByteView readBack)
{
    if (size != job.size()) {
        return copyCheckFailed(job.target, "в ней " + std::to_string(size) + " байт, а должно быть "
                                               + std::to_string(job.size()));
    }
    // A job with its own verify leaves the verdict on the bytes wholly to it; the patch is not
    // compared then.
    if (job.verify)
        return job.verify(readBack);
    // With both ends given, a readBack shorter or longer than the patch counts as a mismatch and
    // is never read past its end.
    if (!std::equal(readBack.begin(), readBack.end(), job.patch.begin(), job.patch.end()))
        return copyCheckFailed(job.target, "записанные байты читаются не такими");
    return std::nullopt;
}

} // namespace detail

engine::Error copyCheckFailed(const std::string &path, const std::string &detail)
{
    return detail::writeError(path, "копия не прошла проверку (" + detail + "), файл не заменён");
}

} // namespace mirolan::io
