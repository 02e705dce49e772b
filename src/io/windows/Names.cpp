/*
 * Converts names between UTF-8 and UTF-16, makes paths absolute and prefixed for the wide Win32
 * calls, and words error codes in Russian. A path goes through wide, then longName, into calls
 * such as CreateFileW; when one fails, its GetLastError code goes to isBusy, to choose between
 * waiting and giving up, or to reasonOf for the message. A conversion that fails gives an empty
 * string, not an exception.
 */
#include "io/windows/Windows.h"

#include <string>

namespace mirolan::io::windows {

namespace {
// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;
} // namespace

std::wstring wide(const std::string &name)
{
    if (name.empty())
        return {};
    // The first call only measures. Given an explicit byte count, it counts no terminating null,
    // so the string fits exactly: the 8 bytes of "файл" give 4 units. Without MB_ERR_INVALID_CHARS
    // malformed bytes would be replaced, and the name could mean another file.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), int(name.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring text(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), int(name.size()), text.data(), length);
    return text;
}

std::string narrow(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string name(std::size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), name.data(), length, nullptr, nullptr);
    return name;
}

std::wstring longName(const std::string &name)
{
    std::wstring given = wide(name);
    if (given.empty())
        return {};
    if (given.starts_with(LR"(\\?\)"))
        return given;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // Returns the length without the null when the path fits, but the size needed with the
        // null when it doesn't. A 300-character path first gives 301, the buffer grows to 301, and
        // the next call gives 300, which is below it. It loops because the working folder may
        // change between calls.
        const DWORD length = ::GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return given;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // A device of its own (\\.\): as it is.
    if (full.starts_with(LR"(\\.\)"))
        return full;
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

std::string reasonOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return "нет такого файла или папки";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return "нет доступа";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return "файл занят другой программой";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "на диске нет места";
    case DiskQuotaExceeded:
        return "превышена дисковая квота";
    case ERROR_WRITE_PROTECT:
        return "файловая система только для чтения";
    case ERROR_FILENAME_EXCED_RANGE:
        return "слишком длинное имя файла";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return "недопустимое имя файла";
    case ERROR_DIRECTORY:
        return "часть пути не является папкой";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return "файл уже существует";
    case ERROR_NOT_SAME_DEVICE:
        return "файлы на разных файловых системах";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "открыто слишком много файлов";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "не хватило памяти";
    case ERROR_FILE_TOO_LARGE:
        return "файл слишком большой";
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
        return "устройство не готово или отключено";
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
        return "сетевой ресурс недоступен";
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
    case ERROR_SECTOR_NOT_FOUND:
        return "ошибка ввода-вывода";
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return "файловая система этого не поддерживает";
    case ERROR_DELETE_PENDING:
        return "файл удаляется";
    case ERROR_OPERATION_ABORTED:
        return "операция прервана";
    case ERROR_HANDLE_EOF:
        return "файл стал короче, пока его читали";
    default:
        // Keeps the number, so that an unlisted code can still be looked up.
        return "системная ошибка Windows " + std::to_string(code);
    }
}

bool isBusy(DWORD code)
{
    // The same codes that reasonOf words as a busy file. The save lock retries on these until its
    // deadline, so a code added here is waited for too.
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_USER_MAPPED_FILE;
}

} // namespace mirolan::io::windows
