#include "cli/Console.h"

#include <algorithm>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

namespace mirolan::cli {

#if defined(_WIN32)

namespace {

std::string utf8(const wchar_t *text)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string name(std::size_t(length - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, name.data(), length, nullptr, nullptr);
    return name;
}

// The console `stream` writes to, or null where it goes to a pipe or a file.
HANDLE consoleOf(std::FILE *stream)
{
    // The C library keeps the system's handle as a number.
    HANDLE handle =
        reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));  // NOLINT(performance-no-int-to-ptr)
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

std::vector<std::string> commandLine(int argc, char **argv)
{
    // argv is in the ANSI code page, which has no letter for most names:
    // the command line as the system keeps it, in UTF-16.
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8(wide[i]));
    ::LocalFree(static_cast<void *>(wide));
    return arguments;
}

void setUpStreams()
{
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool writeText(std::FILE *stream, std::string_view text)
{
    HANDLE console = consoleOf(stream);
    if (!console)
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    std::fflush(stream);
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD put = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(wide.size() - done, 16384));
        if (!::WriteConsoleW(console, wide.data() + done, chunk, &put, nullptr) || put == 0)
            return false;
        done += put;
    }
    return true;
}

#else

std::vector<std::string> commandLine(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void setUpStreams() {}

bool writeText(std::FILE *stream, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

#endif

} // namespace mirolan::cli
