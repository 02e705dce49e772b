#include "io/FileIo.h"

#include "engine/Save.h"

#include "engine/Messages.h"
#include "io/Copy.h"
#include "io/Faults.h"
#include "io/KeptCopies.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mirolan::io {

using namespace detail;

namespace fs = std::filesystem;

namespace {

// The most links a name is followed through, as the system follows them.
constexpr int MostLinks = 40;

// The name a save writes: a link leads to the file it names, which is then
// what changes, as a user editing through the link expects, and the link
// stays; where that file does not exist yet, it is made there, as a shell's
// redirection or an editor makes it. Any other name is itself. A chain of
// links is followed to its end; an endless one is left as it is, for the
// save to meet the system's refusal.
std::string resolvedName(const std::string &path)
{
    fs::path name = platform::fileSystemPath(path);
    std::error_code failure;
    if (!fs::is_symlink(fs::symlink_status(name, failure)))
        return path;
    if (fs::exists(name, failure)) {
        const fs::path canonical = fs::canonical(name, failure);
        return failure ? path : utf8Name(canonical);
    }
    for (int hops = 0; hops < MostLinks && fs::is_symlink(fs::symlink_status(name, failure)); ++hops) {
        const fs::path to = fs::read_symlink(name, failure);
        if (failure)
            return path;
        name = to.is_absolute() ? to : name.parent_path() / to;
    }
    if (fs::is_symlink(fs::symlink_status(name, failure)))
        return path;
    return absoluteName(utf8Name(name.lexically_normal()));
}

std::string replacedName(const std::string &path)
{
    std::error_code failure;
    const fs::path name = platform::fileSystemPath(path);
    // The name itself, unless it is a link: then what it leads to.
    const fs::file_status own = fs::symlink_status(name, failure);
    const fs::file_status status = fs::is_symlink(own) ? fs::status(name, failure) : own;
    if (fs::is_symlink(own) && failure.value() == ELOOP)
        throw writeError(path, systemReason(ELOOP));
    if (fs::is_directory(status))
        throw writeError(path, systemReason(EISDIR));
    // A device or a FIFO is never replaced by a file of ours.
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw writeError(path, notRegularReason());
    return fs::is_symlink(own) ? resolvedName(path) : path;
}

// The files this thread holds a SaveLock on: each lock's key, and the name
// it was asked for, which leads to the same file while the lock is held.
struct HeldLock
{
    std::string key;
    std::string asked;
};
thread_local std::vector<HeldLock> tLocked;

// Where a signal came once the file was replaced, the program ends by it as
// the save returns.
struct SignalsAfterSave
{
    SignalsAfterSave() = default;
    SignalsAfterSave(const SignalsAfterSave &) = delete;
    SignalsAfterSave &operator=(const SignalsAfterSave &) = delete;
    ~SignalsAfterSave()
    {
        if (const int signal = saveReturned())
            platform::endBySignal(signal);
    }
};

void replace(PatchedCopy job)
{
    const SignalsAfterSave signals;
    const SaveLock lock(job.target);
    if (!job.existsReason.empty()) {
        // The link refuses a name taken meanwhile; this spares the copy.
        std::error_code failure;
        if (fs::exists(fs::symlink_status(platform::fileSystemPath(job.target), failure)))
            throw writeError(job.target, job.existsReason);
    }
    platform::refuseReadOnly(job.target);
    if (job.input) {
        job.inputStamp = platform::stampOf(*job.input);
        job.inPlace = platform::isFileAt(*job.input, job.target);
        // Opened by the target's name, but another file is there now: a save
        // in place would undo whatever replaced it.
        if (!job.inPlace
            && platform::sameName(absoluteName(resolvedName(job.input->name())), absoluteName(job.target)))
            throw changedError(job.input->name(), true, job.target);
    }
    if (!replaceFast(job))
        replacePortable(job);
    if (const int code = platform::syncFolder(job.target))
        throw WrittenUnconfirmed(job.target, systemReason(code));
}

} // namespace

WrittenUnconfirmed::WrittenUnconfirmed(const std::string &path, const std::string &reason)
    : engine::Error("Файл " + engine::displayPath(nativeName(path))
                    + " записан и проверен, но синхронизация папки не удалась (" + reason
                    + "): после сбоя питания может остаться старый файл")
{}

SaveLock::SaveLock(const std::string &path)
{
    // Asked again by the same name, as a save asks inside the command that
    // took it: no name to resolve.
    const auto held = [](const auto &matches) {
        return std::find_if(tLocked.begin(), tLocked.end(), matches);
    };
    if (held([&](const HeldLock &lock) { return lock.asked == path; }) != tLocked.end())
        return;
    mKey = absoluteName(resolvedName(path));
    if (held([&](const HeldLock &lock) { return platform::sameName(lock.key, mKey); }) != tLocked.end())
        return;
    mHandle = platform::lock(mKey);
    tLocked.push_back({mKey, path});
    mHeld = true;
}

SaveLock::~SaveLock()
{
    if (!mHeld)
        return;
    tLocked.erase(
        std::find_if(tLocked.begin(), tLocked.end(), [&](const HeldLock &lock) { return lock.key == mKey; }));
    platform::unlock(mHandle);
}

Bytes readAt(InputFile &file, std::int64_t offset, std::int64_t length)
{
    Bytes bytes = bufferFor(length, file.name());
    bytes.resize(std::size_t(platform::readInto(file, offset, bytes)));
    return bytes;
}

Bytes readWholeFile(const std::string &path)
{
    const std::unique_ptr<InputFile> file = openRegularFile(path);
    return readAt(*file, 0, file->size());
}

void writePatchedCopy(InputFile &input, std::int64_t length, const std::string &path, std::int64_t offset,
                      ByteView patch, const CopyCheck &check)
{
    // A patch that starts past the input's end would leave a gap of bytes nobody wrote.
    if (offset < 0 || offset > length)
        throw engine::Error::internal("заплатка с байта " + std::to_string(offset) + " в файле длиной "
                                      + std::to_string(length));
    replace({&input, length, replacedName(path), offset, patch, check, {}, false, {}});
}

void writeWholeFile(const std::string &path, ByteView data)
{
    replace({nullptr, 0, replacedName(path), 0, data, {}, {}, false, {}});
}

void createNewFile(const std::string &path, ByteView data, const std::string &existsReason)
{
    replace({nullptr, 0, path, 0, data, {}, {}, false, existsReason});
}

std::string withSuffix(const std::string &name, std::string_view suffix)
{
    return engine::withSuffix(name, suffix,
                              std::string_view("/\\", fs::path::preferred_separator == '/' ? 1 : 2));
}

} // namespace mirolan::io
