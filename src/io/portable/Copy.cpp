// Saving with the standard library alone, for any system: a copy through a
// small buffer, the patch, a sync, the check, and a rename over the target.
// The replaced file's permissions carry over; owner, group and extended
// attributes are the system's business here.

#include "io/Copy.h"
#include "io/Faults.h"
#include "io/FileIo.h"
#include "io/KeptCopies.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>

namespace mirolan::io::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t CopyPiece = 1024 * 1024;

// The temporary copy beside the target, named ".mirolan-XXXXXX" with six
// letters no other file there has, kept for the signals that end the program
// while it exists and removed on destruction unless renamed.
class NamedCopy
{
public:
    explicit NamedCopy(const std::string &target) : mTarget(target)
    {
        static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device device;
        std::uniform_int_distribution<int> letter(0, int(sizeof Letters) - 2);
        const std::string pattern = temporaryPattern(target);
        platform::removeAbandonedCopies(folderOf(target));
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = pattern;
            for (std::size_t i = name.size() - 6; i < name.size(); ++i)
                name[i] = Letters[letter(device)];
            errno = 0;
            // "x": created here and now, never an existing file.
            mFile = std::fopen(name.c_str(), "w+bx");
            if (mFile) {
                mName = name;
                mSlot = keepCopy(mName);
                if (const int held = platform::holdCopy(platform::descriptorOf(mFile))) {
                    release();
                    throw writeError(target, systemReason(held));
                }
                // Private until it is complete: the owner's bits alone.
                std::error_code failure;
                fs::permissions(platform::fileSystemPath(mName),
                                fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                                failure);
                if (failure) {
                    release();
                    throw writeError(target, systemReason(failure.value()));
                }
                return;
            }
            const int code = errno;
            std::error_code failure;
            // Another file has the name: another try; else the folder refuses.
            if (!fs::exists(fs::symlink_status(platform::fileSystemPath(name), failure)))
                throw writeError(target, fileReason(code, "файл не открывается"));
        }
        throw writeError(target, systemReason(EEXIST));
    }
    ~NamedCopy() { release(); }
    NamedCopy(const NamedCopy &) = delete;
    NamedCopy &operator=(const NamedCopy &) = delete;

    std::FILE *file() const { return mFile; }
    const std::string &name() const { return mName; }

    void writeAt(ByteView data, std::int64_t offset)
    {
        seek(offset, false);
        for (std::size_t done = 0; done < data.size();) {
            const std::int64_t allowed = faults::writeAllowance(mWritten);
            if (allowed <= 0)
                throw writeError(mTarget, systemReason(EIO));
            const std::size_t chunk = std::min(data.size() - done, std::size_t(allowed));
            errno = 0;
            const std::size_t put = std::fwrite(data.data() + done, 1, chunk, mFile);
            if (put == 0)
                throw writeError(mTarget, fileReason(errno, "ошибка записи"));
            done += put;
            mWritten += std::int64_t(put);
        }
    }

    void seek(std::int64_t offset, bool reading)
    {
        errno = 0;
        const bool fits = offset >= 0 && offset <= std::int64_t(std::numeric_limits<long>::max());
        if (fits && std::fseek(mFile, long(offset), SEEK_SET) == 0)
            return;
        const std::string reason = fits ? fileReason(errno, "нельзя перейти к нужному месту файла")
                                        : systemReason(EOVERFLOW);
        throw reading ? readError(mTarget, reason) : writeError(mTarget, reason);
    }

    // Gives up the copy's name: it now is the target's.
    void renamed()
    {
        std::fclose(mFile);
        mFile = nullptr;
        mName.clear();
    }

private:
    // Closes and removes the copy, unless renamed.
    void release() noexcept
    {
        if (mFile)
            std::fclose(mFile);
        if (!mName.empty()) {
            std::error_code ignored;
            fs::remove(platform::fileSystemPath(mName), ignored);
        }
        forgetCopy(mSlot);
        mFile = nullptr;
        mName.clear();
        mSlot = -1;
    }

    std::string mTarget;
    std::FILE *mFile = nullptr;
    std::string mName;
    int mSlot = -1;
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

} // namespace

void replacePortable(const PatchedCopy &job)
{
    const fs::path target = platform::fileSystemPath(job.target);
    std::error_code failure;
    const fs::file_status old = job.existsReason.empty() ? fs::status(target, failure) : fs::file_status();
    // The owner's, group's and others' bits alone, as the old file has them.
    const fs::perms permissions = fs::exists(old) ? old.permissions() & fs::perms::all
                                                  : platform::newFilePermissions();

    NamedCopy out(job.target);
    copyInput(job, out);
    out.writeAt(job.patch, job.offset);
    fs::permissions(platform::fileSystemPath(out.name()), permissions, fs::perm_options::replace, failure);
    if (failure)
        throw writeError(job.target, systemReason(failure.value()));
    platform::syncToDisk(out.file(), job.target);

    faults::beforeCheck(platform::descriptorOf(out.file()));
    out.seek(job.offset, true);
    Bytes readBack(job.patch.size());
    errno = 0;
    readBack.resize(std::fread(readBack.data(), 1, readBack.size(), out.file()));
    if (std::ferror(out.file()))
        throw readError(job.target, fileReason(errno, "ошибка чтения"));
    const std::uintmax_t size = fs::file_size(platform::fileSystemPath(out.name()), failure);
    if (failure)
        throw readError(job.target, systemReason(failure.value()));
    if (std::optional<engine::Error> mismatch = copyMismatch(job, std::int64_t(size), readBack))
        throw std::move(*mismatch);
    platform::requireUnchanged(job);

    // std::filesystem's rename replaces an existing file on every system; a
    // hard link refuses an existing name.
    std::fflush(out.file());
    if (const int injected = faults::at(faults::Point::Rename))
        failure = std::error_code(injected, std::system_category());
    else if (job.existsReason.empty())
        fs::rename(platform::fileSystemPath(out.name()), target, failure);
    else
        fs::create_hard_link(platform::fileSystemPath(out.name()), target, failure);
    if (failure && !job.existsReason.empty() && fs::exists(fs::symlink_status(target)))
        throw writeError(job.target, job.existsReason);
    if (failure)
        throw writeError(job.target, systemReason(failure.value()));
    if (!job.existsReason.empty()) {
        fileReplaced();
        return;  // the copy's own name goes with it
    }
    fileReplaced();
    out.renamed();
}

} // namespace mirolan::io::detail
