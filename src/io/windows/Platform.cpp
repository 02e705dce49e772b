// Windows' side of the file layer, on the wide Win32 calls. Files are read
// by handle and position (64-bit offsets), opened sharing read, write and
// delete so that nothing of ours keeps another program from its file. A save
// holds the target with a share mode that keeps other writers out; a program
// that holds the file itself makes the save wait up to 2 s, then refuse it
// («файл занят другой программой»). The read-only attribute is refused as
// such («файл только для чтения»), an ACL's refusal as «нет доступа». Ctrl+C,
// Ctrl+Break and the console's closing remove the temporary copies as the
// signals do on Linux. The save itself is in Copy.cpp.

#include "io/windows/Windows.h"

#include "io/Faults.h"
#include "io/FileIo.h"
#include "io/KeptCopies.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <io.h>

namespace mirolan::io {

using namespace detail;
using namespace windows;

namespace {

HANDLE handleOf(int descriptor)
{
    // The C library keeps the system's handle as a number.
    return descriptor < 0
               ? INVALID_HANDLE_VALUE
               : reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); // NOLINT(performance-no-int-to-ptr)
}

// `path` open for reading, when it is a regular file on a disk: a folder, a
// device (CON, NUL, COM1), a pipe or a socket is refused before a byte of it
// is read. Shares read, write and delete, as a reader should.
HANDLE openRegular(const std::string &path, std::int64_t &size)
{
    const std::wstring name = longName(path);
    Handle file(::CreateFileW(name.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        throw openError(path, reasonOf(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        throw openError(path, notRegularReason());
    if (!::GetFileInformationByHandle(file.get(), &information))
        throw openError(path, reasonOf(::GetLastError()));
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        throw openError(path, notRegularReason());
    size = std::int64_t((std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    return file.release();
}

} // namespace

namespace windows {

std::int64_t readFully(HANDLE file, engine::Byte *into, std::int64_t length, std::int64_t offset,
                       const std::string &path)
{
    std::int64_t done = 0;
    while (done < length) {
        OVERLAPPED at{};
        const std::uint64_t position = std::uint64_t(offset + done);
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(position >> 32);
        const DWORD chunk = DWORD(std::min<std::int64_t>(length - done, 1 << 30));
        DWORD got = 0;
        if (!::ReadFile(file, into + done, chunk, &got, &at)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF)
                break;
            throw readError(path, reasonOf(code));
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

HANDLE inputHandle(const InputFile &file)
{
    return handleOf(file.descriptor());
}

FileId fileIdOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information))
        return {};
    return {information.dwVolumeSerialNumber,
            (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow, true};
}

FileId fileIdAt(const std::string &path)
{
    // No access asked: the name's file, whoever holds it and how.
    const Handle file(::CreateFileW(longName(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.valid() ? fileIdOf(file.get()) : FileId{};
}

namespace {

// The save locks this process holds: each a handle on its target, shared by
// the saves that ask again for the same file.
struct HeldFile
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileId id;
    int users = 0;
};
std::mutex gHeldMutex;
std::vector<HeldFile> gHeld;

} // namespace

void letGoOf(const FileId &id)
{
    const std::scoped_lock guard(gHeldMutex);
    for (HeldFile &held : gHeld) {
        if (held.users > 0 && held.id == id && held.handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(held.handle);
            held.handle = INVALID_HANDLE_VALUE;
        }
    }
}

} // namespace windows

InputFile::~InputFile()
{
    if (mDescriptor >= 0)
        ::_close(mDescriptor);
}

std::unique_ptr<InputFile> openRegularFile(const std::string &path)
{
    std::int64_t size = 0;
    Handle file(openRegular(path, size));
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0)
        throw openError(path, systemReason(EMFILE));
    file.release();
    return std::make_unique<InputFile>(path, size, descriptor, nullptr);
}

FilePiece readPiece(const std::string &path, std::int64_t offset, std::int64_t length)
{
    FilePiece piece;
    const Handle file(openRegular(path, piece.size));
    const std::int64_t wanted = std::clamp<std::int64_t>(piece.size - offset, 0, length);
    piece.bytes = bufferFor(wanted, path);
    piece.bytes.resize(std::size_t(readFully(file.get(), piece.bytes.data(), wanted, offset, path)));
    return piece;
}

namespace platform {

std::int64_t readInto(InputFile &file, std::int64_t offset, std::span<engine::Byte> into)
{
    HANDLE handle = inputHandle(file);
    if (handle == INVALID_HANDLE_VALUE)
        throw readError(file.name(), reasonOf(ERROR_INVALID_HANDLE));
    return readFully(handle, into.data(), std::int64_t(into.size()), offset, file.name());
}

// Holes are not told from data here: the rest of the file is data.
DataRegion dataRegion(InputFile &file, std::int64_t offset)
{
    return {offset, file.size()};
}

namespace {

std::int64_t ticks(const LARGE_INTEGER &time)
{
    return std::int64_t(time.QuadPart);
}

} // namespace

FileStamp stampOf(InputFile &input)
{
    HANDLE file = inputHandle(input);
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO times{};
    if (!::GetFileInformationByHandle(file, &information)
        || !::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
        throw readError(input.name(), reasonOf(::GetLastError()));
    return {information.dwVolumeSerialNumber,
            (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
            std::int64_t((std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow),
            ticks(times.LastWriteTime), ticks(times.ChangeTime)};
}

bool isFileAt(InputFile &input, const std::string &path)
{
    const FileId named = fileIdAt(path);
    return named.known && named == fileIdOf(inputHandle(input));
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
    const DWORD attributes = ::GetFileAttributesW(longName(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
        && (attributes & FILE_ATTRIBUTE_READONLY))
        throw readOnlyError(target);
}

int lock(const std::string &target)
{
    const std::wstring name = longName(target);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(faults::lockPatience());
    for (;;) {
        // Open for writing, sharing reading and deleting alone: no other
        // program writes the file while this is held, and one that holds it
        // for writing, or keeps writers out itself, makes this wait.
        Handle file(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            const DWORD code = ::GetLastError();
            if (isBusy(code)) {
                // Held by this process already: the handle it holds.
                const FileId id = fileIdAt(target);
                {
                    const std::scoped_lock guard(gHeldMutex);
                    for (std::size_t slot = 0; slot < gHeld.size(); ++slot) {
                        if (id.known && gHeld[slot].users > 0 && gHeld[slot].id == id) {
                            ++gHeld[slot].users;
                            return int(slot);
                        }
                    }
                }
                if (std::chrono::steady_clock::now() >= deadline)
                    throw busyError(target);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            // The read-only attribute, or an ACL that refuses writing: said
            // here, before anything is copied.
            if (code == ERROR_ACCESS_DENIED) {
                const DWORD attributes = ::GetFileAttributesW(name.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                    return -1;
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
                    throw readOnlyError(target);
                throw writeError(target, reasonOf(code));
            }
            // No file yet, or one a later step refuses with its own reason.
            return -1;
        }
        const FileId id = fileIdOf(file.get());
        const std::scoped_lock guard(gHeldMutex);
        for (std::size_t slot = 0; slot < gHeld.size(); ++slot) {
            if (gHeld[slot].users == 0) {
                gHeld[slot] = {file.release(), id, 1};
                return int(slot);
            }
        }
        gHeld.push_back({file.release(), id, 1});
        return int(gHeld.size() - 1);
    }
}

void unlock(int handle)
{
    const std::scoped_lock guard(gHeldMutex);
    if (handle < 0 || std::size_t(handle) >= gHeld.size() || gHeld[std::size_t(handle)].users == 0)
        return;
    HeldFile &held = gHeld[std::size_t(handle)];
    if (--held.users == 0 && held.handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(held.handle);
        held.handle = INVALID_HANDLE_VALUE;
    }
}

void syncToDisk(std::FILE *file, const std::string &path)
{
    errno = 0;
    if (std::fflush(file) != 0)
        throw writeError(path, fileReason(errno, "ошибка записи"));
    if (const int injected = faults::at(faults::Point::FileSync))
        throw writeError(path, systemReason(injected));
    if (!::FlushFileBuffers(handleOf(::_fileno(file))))
        throw writeError(path, reasonOf(::GetLastError()));
}

int descriptorOf(std::FILE *file)
{
    return ::_fileno(file);
}

// MOVEFILE_WRITE_THROUGH has put the rename on the disk before it returned.
int syncFolder(const std::string &)
{
    return faults::at(faults::Point::FolderSync);
}

std::filesystem::perms newFilePermissions()
{
    return std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
           | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
}

std::filesystem::path fileSystemPath(const std::string &name)
{
    // The program's names are UTF-8; std::filesystem takes them as such only
    // from a u8string.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// A copy is marked for deletion from its start to its rename: it goes with
// its process, however that ends, and no other save can take it for one
// left behind. (Only a power cut between the mark's clearing and the rename
// could leave one.)
int holdCopy(int)
{
    return 0;
}

void removeAbandonedCopies(const std::string &) {}

bool sameName(const std::string &one, const std::string &other)
{
    const std::wstring a = wide(one);
    const std::wstring b = wide(other);
    return ::CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

namespace {

int deleteName(const char *name)
{
    return ::DeleteFileW(longName(name).c_str()) ? 0 : -1;
}

// The console's Ctrl+C, Ctrl+Break, and its closing, the session's end, as
// SIGINT, SIGBREAK and SIGHUP: the copies removed, the status 128 + the
// signal's number; once a save has replaced its file, the save finishes
// first (io/KeptCopies.h).
BOOL WINAPI removeCopiesAndExit(DWORD event)
{
    int signal = SIGINT;
    switch (event) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
        signal = SIGBREAK;
        break;
    default:
        signal = 1;
        break;
    }
    if (signalWaits(signal))
        return TRUE;
    endBySignal(signal);
}

} // namespace

void removeCopiesOnSignals(OnceReplaced once)
{
    if (once == OnceReplaced::FinishTheProgram)
        finishOnceReplaced();
    ::SetConsoleCtrlHandler(removeCopiesAndExit, TRUE);
}

void endBySignal(int signal)
{
    removeKeptCopies(deleteName);
    ::ExitProcess(UINT(128 + signal));
}

// A write to a pipe whose reader went away fails on Windows; there is no
// signal.
void ignoreBrokenPipes() {}

} // namespace platform

} // namespace mirolan::io
