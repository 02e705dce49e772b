/*
 * Builds the errors and Russian reasons for failed file work, converts file names, and checks a
 * finished copy. Reasons are plain strings, which the error builders join to a verb and the file's
 * name. Those builders return the error and leave throwing to the caller, whereas bufferFor throws
 * its own. Nothing here keeps state between calls.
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
    // Code 0 means no error number was left, so the fallback speaks instead.
    return code != 0 ? systemReason(code) : std::string(fallback);
}

std::string nativeName(std::string path)
{
    constexpr auto separator = std::filesystem::path::preferred_separator;
    // Where the separator is already '/', the name passes through untouched. UTF-8 never uses that
    // byte inside a longer character, so a bytewise replace is sound.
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

Bytes bufferFor(std::int64_t length, const std::string &path)
{
    try {
        // The length must not be negative: the cast would turn it into a huge size.
        return Bytes(std::size_t(length));
    } catch (const std::bad_alloc &) {
        throw readError(path, outOfMemoryReason(length));
    }
}

engine::Error changedError(const std::string &input, bool inPlace, const std::string &target)
{
    std::string reason = "файл изменился во время записи, не заменён";
    // In place, the changed file is the target itself, so the failure is a write to it; otherwise
    // the input is blamed, as a read.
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

std::string utf8Name(const std::filesystem::path &path)
{
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

namespace {

std::filesystem::path pathOf(const std::string &name)
{
    // Going through char8_t makes the bytes count as UTF-8 whatever the system's narrow encoding
    // is.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

} // namespace

std::string absoluteName(const std::string &path)
{
    std::error_code failure;
    const std::filesystem::path given = pathOf(path);
    const std::filesystem::path absolute = std::filesystem::absolute(given, failure);
    // If no absolute form can be had, the given name is normalised instead. "/a/b/../c/" becomes
    // "/a/c/" here and "/a/c" below.
    std::filesystem::path name = (failure ? given : absolute).lexically_normal();
    // A folder's name keeps no separator at its end, the root's alone.
    if (!name.has_filename() && name.has_relative_path())
        name = name.parent_path();
    return utf8Name(name);
}

std::string folderOf(const std::string &path)
{
    return utf8Name(pathOf(absoluteName(path)).parent_path());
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
    // A job's own check replaces the comparison with the patch; the size has been checked either
    // way.
    if (job.verify)
        return job.verify(readBack);
    // Both ends are passed, so a read-back of another length is a mismatch, not an overrun.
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
