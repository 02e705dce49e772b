#pragma once

// What every file of the io library shares, and none of them calls back into:
// the failures' messages and a saved copy's check.

#include "engine/Error.h"
#include "io/FileIo.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mirolan::io::detail {

struct PatchedCopy;

// The Russian reason of a system error number, whatever the locale.
std::string systemReason(int code);
// The reason of a failed call on a file: the system's error number where the
// call left one (`code`, read right after it), else `fallback`.
std::string fileReason(int code, const char *fallback);

// A file's name as the messages show it: the system's own separators.
std::string nativeName(std::string path);

engine::Error openError(const std::string &path, std::string reason);
engine::Error readError(const std::string &path, std::string reason);
engine::Error writeError(const std::string &path, std::string reason);
engine::Error shrankError(const std::string &path);
std::string notRegularReason();
std::string outOfMemoryReason(std::int64_t bytes);

// `length` bytes to read `path` into; «Не удалось прочитать файл <path>:
// недостаточно памяти для N байт» where there is not the memory for them.
Bytes bufferFor(std::int64_t length, const std::string &path);

// A save refused because the file it copies changed under the copy, or
// because another program holds the file.
engine::Error changedError(const std::string &input, bool inPlace, const std::string &target);
engine::Error busyError(const std::string &target);
engine::Error readOnlyError(const std::string &target);

// The folder of `path`, absolute, and the temporary copy's name pattern in
// the target's folder: short and fixed, so that it fits wherever the
// target's own name does. The pattern ends in six X.
std::string folderOf(const std::string &path);
std::string temporaryPattern(const std::string &target);
std::string temporaryPatternIn(const std::string &folder);  // the same, the folder known

// `path` made absolute against the working folder, "." and ".." parts
// resolved by name alone, links kept.
std::string absoluteName(const std::string &path);

// A path of std::filesystem as the program's names are: UTF-8.
std::string utf8Name(const std::filesystem::path &path);

// The check of a copy before it replaces anything: its size and its patch.
std::optional<engine::Error> copyMismatch(const PatchedCopy &job, std::int64_t size, ByteView readBack);

} // namespace mirolan::io::detail
