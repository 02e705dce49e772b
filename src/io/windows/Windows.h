#pragma once

// What the Windows platform's files share: names (the program's are UTF-8,
// the system's UTF-16), the Russian reasons of Win32 error codes, handles,
// a file's identity, and the save locks this process holds.

#include "engine/Codec.h"

#include <cstdint>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace mirolan::io::windows {

// `name` in UTF-16; a name that is not UTF-8 becomes an empty one, which
// every call refuses.
std::wstring wide(const std::string &name);
// `text` in UTF-8.
std::string narrow(const std::wstring &text);

// `name` as the wide calls take it past MAX_PATH: made absolute against
// the working folder, with "\\?\" (or "\\?\UNC\" for a network share) before
// it, so that the system parses nothing more in it.
std::wstring longName(const std::string &name);

// The Russian reason of a Win32 error code, as systemReason gives those of
// the C library's error numbers.
std::string reasonOf(DWORD code);

// Whether `code` says another program holds the file: a sharing or lock
// violation, which a short wait may end.
bool isBusy(DWORD code);

// A handle closed at the end of its scope.
class Handle
{
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : mHandle(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return mHandle; }
    bool valid() const { return mHandle != INVALID_HANDLE_VALUE && mHandle != nullptr; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (valid())
            ::CloseHandle(mHandle);
        mHandle = handle;
    }
    HANDLE release()
    {
        const HANDLE handle = mHandle;
        mHandle = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE mHandle;
};

// Where a file lies: its volume's serial number and its index there; the
// same file under any of its names.
struct FileId
{
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool known = false;
    bool operator==(const FileId &) const = default;
};
FileId fileIdOf(HANDLE file);
// The file at `path` now; unknown where there is none or it cannot be asked.
FileId fileIdAt(const std::string &path);

// Up to `length` bytes of `file` at `offset` into `into`, fewer where the
// file ends first: the count read. «Не удалось прочитать файл <path>: …».
std::int64_t readFully(HANDLE file, engine::Byte *into, std::int64_t length, std::int64_t offset,
                       const std::string &path);

// Closes the handles the save locks of this process hold on the file `id`:
// Windows renames nothing over a file that is open, and the locks' users
// forget them when the save ends.
void letGoOf(const FileId &id);

} // namespace mirolan::io::windows

namespace mirolan::io {
class InputFile;
namespace windows {
// The handle an InputFile reads by.
HANDLE inputHandle(const InputFile &file);
} // namespace windows
} // namespace mirolan::io
