// Saving on Windows: a copy beside the target, made new (CREATE_NEW) and
// marked for deletion while it is written, so that the copy goes with the
// process however it ends (Ctrl+C, a kill, a crash), until it is complete;
// the input copied into it a piece at a time, the patch, the replaced file's
// attributes, creation time and ACL, FlushFileBuffers, the patch read back
// and checked, the source check; then the locks on the target let go, and
// one MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), which
// puts the new file at the name in one step: at every moment the name is
// the old file or the new one, whole. (ReplaceFileW keeps more of the old
// file, its other streams and its short name, but it moves the old file
// aside before the new one takes its name: a failure or a kill between the
// two leaves no file at the name.) On FAT and exFAT, which have no ACLs,
// the attributes and times alone go over.

#include "io/windows/Windows.h"

#include "io/Copy.h"
#include "io/Faults.h"
#include "io/FileIo.h"
#include "io/KeptCopies.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <aclapi.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace mirolan::io::detail {

using namespace windows;

namespace {

constexpr std::int64_t CopyPiece = 1024 * 1024;

// What the new file takes of the one it replaces.
struct Kept
{
    DWORD attributes = 0;
    FILETIME created{};
    PSECURITY_DESCRIPTOR security = nullptr;  // its DACL where one was set on it, else null
    PACL dacl = nullptr;
    bool protectedDacl = false;

    Kept() = default;
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;
    ~Kept()
    {
        if (security)
            ::LocalFree(security);
    }
};

// The attributes a file may be given: the read-only one is refused before
// a save, compression and encryption are the folder's business.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                                 | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The replaced file's properties; none where there is no file yet.
void keepFrom(const std::string &target, Kept &kept)
{
    const Handle old(::CreateFileW(longName(target).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    if (!old.valid())
        return;
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(old.get(), &information)) {
        kept.attributes = information.dwFileAttributes & KeptAttributes;
        kept.created = information.ftCreationTime;
    }
    // An ACL only where one was set on the file itself: a file whose ACL is
    // all inherited gets the same from the folder as the copy does. A file
    // system without ACLs (FAT, exFAT) answers with none.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (::GetSecurityInfo(old.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                          nullptr, &security)
            != ERROR_SUCCESS
        || !security)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(security, &control, &revision);
    bool own = (control & SE_DACL_PROTECTED) != 0;
    ACL_SIZE_INFORMATION size{};
    if (dacl && ::GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) {
        for (DWORD i = 0; i < size.AceCount && !own; ++i) {
            void *ace = nullptr;
            if (::GetAce(dacl, i, &ace) && !(static_cast<ACE_HEADER *>(ace)->AceFlags & INHERITED_ACE))
                own = true;
        }
    }
    if (!own || !dacl) {
        ::LocalFree(security);
        return;
    }
    kept.security = security;
    kept.dacl = dacl;
    kept.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
}

// The temporary copy beside the target, ".mirolan-XXXXXX", six letters no
// other file there has; registered for the console's Ctrl+C, and removed on
// destruction unless renamed.
class NamedCopy
{
public:
    explicit NamedCopy(const std::string &target) : mTarget(target)
    {
        static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device device;
        std::uniform_int_distribution<int> letter(0, int(sizeof Letters) - 2);
        const std::string pattern = temporaryPattern(target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = pattern;
            for (std::size_t i = name.size() - 6; i < name.size(); ++i)
                name[i] = Letters[letter(device)];
            mFile.reset(::CreateFileW(longName(name).c_str(),
                                      GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (mFile.valid()) {
                mName = name;
                // Gone with the last handle, however the process ends; the
                // handler removes it by name only while it is being renamed.
                mDoomed = setDeleted(true);
                mSlot = keepCopy(mName);
                return;
            }
            const DWORD code = ::GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
                throw writeError(target, reasonOf(code));
        }
        throw writeError(target, reasonOf(ERROR_FILE_EXISTS));
    }
    ~NamedCopy() { release(); }
    NamedCopy(const NamedCopy &) = delete;
    NamedCopy &operator=(const NamedCopy &) = delete;

    HANDLE handle() const { return mFile.get(); }
    const std::string &name() const { return mName; }

    void writeAt(ByteView data, std::int64_t offset)
    {
        for (std::size_t done = 0; done < data.size();) {
            const std::int64_t allowed = faults::writeAllowance(mWritten);
            if (allowed <= 0)
                throw writeError(mTarget, reasonOf(ERROR_DISK_FULL));
            const DWORD chunk = DWORD(
                std::min<std::int64_t>({std::int64_t(data.size() - done), allowed, std::int64_t(1) << 30}));
            OVERLAPPED at{};
            const std::uint64_t position = std::uint64_t(offset) + done;
            at.Offset = DWORD(position);
            at.OffsetHigh = DWORD(position >> 32);
            DWORD put = 0;
            if (!::WriteFile(mFile.get(), data.data() + done, chunk, &put, &at))
                throw writeError(mTarget, reasonOf(::GetLastError()));
            if (put == 0)
                throw writeError(mTarget, reasonOf(ERROR_DISK_FULL));
            done += put;
            mWritten += put;
        }
    }

    // Whether the copy goes when its last handle closes. Cleared only for
    // the rename: a file to be deleted cannot be renamed.
    bool setDeleted(bool deleted)
    {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = deleted ? TRUE : FALSE;
        return ::SetFileInformationByHandle(mFile.get(), FileDispositionInfo, &disposition,
                                            sizeof disposition);
    }

    // Puts the copy at the target's name, waiting for a program that holds
    // the target up to the lock's patience; with `existsReason`, only where
    // there is no file of that name, else refused with it.
    void renameOver(const std::string &target, const std::string *existsReason)
    {
        if (mDoomed && !setDeleted(false))
            throw writeError(target, reasonOf(::GetLastError()));
        mDoomed = false;
        const std::wstring from = longName(mName);
        const std::wstring to = longName(target);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(faults::lockPatience());
        if (const int injected = faults::at(faults::Point::Rename))
            throw writeError(target, systemReason(injected));
        for (;;) {
            const DWORD flags = existsReason ? MOVEFILE_WRITE_THROUGH
                                             : MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
            if (::MoveFileExW(from.c_str(), to.c_str(), flags)) {
                fileReplaced();
                mFile.reset();
                mName.clear();
                forgetCopy(mSlot);
                mSlot = -1;
                return;
            }
            const DWORD code = ::GetLastError();
            if (existsReason && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS))
                throw writeError(target, *existsReason);
            // Held open by another program (an antivirus, an indexer, a
            // viewer): a wait, then the reason; denied outright: at once.
            const bool held = isBusy(code) || (code == ERROR_ACCESS_DENIED && heldElsewhere(to));
            if (!held || std::chrono::steady_clock::now() >= deadline)
                throw held ? busyError(target) : writeError(target, reasonOf(code));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    // Whether the target is open in another program: a rename over an open
    // file is refused as access denied; a file that cannot be opened to be
    // deleted, for sharing, is held.
    static bool heldElsewhere(const std::wstring &target)
    {
        const Handle probe(::CreateFileW(target.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        return !probe.valid() && isBusy(::GetLastError());
    }

    void release() noexcept
    {
        if (mFile.valid() && !mName.empty()) {
            // Marked again where the rename cleared it and failed.
            if (!mDoomed && !setDeleted(true)) {
                mFile.reset();
                ::DeleteFileW(longName(mName).c_str());
            }
        }
        mFile.reset();
        forgetCopy(mSlot);
        mSlot = -1;
        mName.clear();
    }

    std::string mTarget;
    Handle mFile;
    std::string mName;
    int mSlot = -1;
    bool mDoomed = false;
    std::int64_t mWritten = 0;
};

void copyInput(const PatchedCopy &job, NamedCopy &out)
{
    if (!job.input || job.length == 0)
        return;
    Bytes buffer = bufferFor(std::min(job.length, CopyPiece), job.input->name());
    for (std::int64_t done = 0; done < job.length;) {
        const auto wanted = std::size_t(std::min(job.length - done, CopyPiece));
        const auto got = std::size_t(platform::readInto(*job.input, done, std::span(buffer).first(wanted)));
        if (got == 0)
            throw shrankError(job.input->name());
        out.writeAt(ByteView(buffer).first(got), done);
        done += std::int64_t(got);
    }
}

void applyKept(const Kept &kept, NamedCopy &out, const std::string &target)
{
    if (kept.attributes == 0 && kept.created.dwLowDateTime == 0 && kept.created.dwHighDateTime == 0
        && !kept.dacl)
        return;
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(out.handle(), FileBasicInfo, &basic, sizeof basic))
        throw writeError(target, reasonOf(::GetLastError()));
    basic.CreationTime.LowPart = kept.created.dwLowDateTime;
    basic.CreationTime.HighPart = LONG(kept.created.dwHighDateTime);
    basic.FileAttributes = kept.attributes ? kept.attributes : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(out.handle(), FileBasicInfo, &basic, sizeof basic))
        throw writeError(target, reasonOf(::GetLastError()));
    if (kept.dacl) {
        const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION
                                          | (kept.protectedDacl ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                : UNPROTECTED_DACL_SECURITY_INFORMATION);
        const DWORD code =
            ::SetSecurityInfo(out.handle(), SE_FILE_OBJECT, what, nullptr, nullptr, kept.dacl, nullptr);
        if (code != ERROR_SUCCESS)
            throw writeError(target, reasonOf(code));
    }
}

void save(const PatchedCopy &job)
{
    Kept kept;
    const bool newFile = !job.existsReason.empty();
    if (!newFile)
        keepFrom(job.target, kept);

    NamedCopy out(job.target);
    copyInput(job, out);
    out.writeAt(job.patch, job.offset);
    applyKept(kept, out, job.target);
    if (const int injected = faults::at(faults::Point::FileSync))
        throw writeError(job.target, systemReason(injected));
    if (!::FlushFileBuffers(out.handle()))
        throw writeError(job.target, reasonOf(::GetLastError()));

    faults::beforeCheck(-1);
    Bytes readBack(job.patch.size());
    readBack.resize(std::size_t(
        readFully(out.handle(), readBack.data(), std::int64_t(readBack.size()), job.offset, job.target)));
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(out.handle(), &size))
        throw readError(job.target, reasonOf(::GetLastError()));
    if (std::optional<engine::Error> mismatch = copyMismatch(job, std::int64_t(size.QuadPart), readBack))
        throw std::move(*mismatch);
    platform::requireUnchanged(job);

    // Nothing of this process may hold the target as it is replaced: the
    // save's locks, and the input where it is the target. The input is not
    // read again.
    const FileId target = fileIdAt(job.target);
    if (target.known) {
        letGoOf(target);
        if (job.input && job.inPlace) {
            const int descriptor = job.input->releaseDescriptor();
            if (descriptor >= 0)
                ::_close(descriptor);
        }
    }
    out.renameOver(job.target, newFile ? &job.existsReason : nullptr);
}

} // namespace

// One way of saving on Windows: both names lead to it.
bool replaceFast(const PatchedCopy &job)
{
    save(job);
    return true;
}

void replacePortable(const PatchedCopy &job)
{
    save(job);
}

} // namespace mirolan::io::detail
