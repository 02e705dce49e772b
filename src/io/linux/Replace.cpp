// The fast way of saving, on Linux: an unnamed copy in the target's folder
// (a named one where the file system has none), made by the copier, the
// patch (the whole pages it touches), the replaced file's identity,
// fdatasync, the check, and the copy put in the target's place.

#include "io/Copy.h"
#include "io/Faults.h"
#include "io/Platform.h"
#include "io/Shared.h"
#include "io/linux/Copier.h"
#include "io/linux/Ownership.h"
#include "io/linux/Pages.h"
#include "io/linux/Posix.h"
#include "io/linux/UnnamedCopy.h"

#include <cerrno>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace mirolan::io::detail {

bool replaceFast(const PatchedCopy &job)
{
    if (faults::at(faults::Point::FastSave) != 0)
        return false;
    const std::optional<FileIdentity> identity = job.existsReason.empty() ? identityOf(job)
                                                                          : std::optional<FileIdentity>();
    TemporaryCopy out(job.target, identity.has_value());

    Copier copier(job, out.fd());
    copier.copy();
    std::int64_t patchStart = job.offset;
    const Bytes pages = wholePages(job, patchStart);
    copier.writeAt(pages.empty() ? job.patch : ByteView(pages), pages.empty() ? job.offset : patchStart);
    if (identity)
        applyIdentity(out.fd(), *identity, job.target);
    else if (out.named() && ::fchmod(out.fd(), newFileMode()) != 0)
        throw writeError(job.target, systemReason(errno));
    if (faults::step(faults::Point::FileSync, [&] { return ::fdatasync(out.fd()); }) != 0)
        throw writeError(job.target, systemReason(errno));

    faults::beforeCheck(out.fd());
    struct stat status{};
    if (::fstat(out.fd(), &status) != 0)
        throw writeError(job.target, systemReason(errno));
    Bytes readBack(job.patch.size());
    const ssize_t got = ::pread(out.fd(), readBack.data(), readBack.size(), off_t(job.offset));
    if (got < 0)
        throw readError(job.target, systemReason(errno));
    readBack.resize(std::size_t(got));
    if (std::optional<engine::Error> mismatch = copyMismatch(job, status.st_size, readBack))
        throw std::move(*mismatch);
    platform::requireUnchanged(job);

    if (job.existsReason.empty())
        out.replaceTarget();
    else
        out.becomeTarget(job.existsReason);
    return true;
}

} // namespace mirolan::io::detail
