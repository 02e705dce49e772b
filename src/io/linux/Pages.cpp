// The patch widened to whole pages, on Linux.

#include "io/linux/Pages.h"
#include "io/linux/Posix.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace mirolan::io::detail {

// The patch widened to the whole pages it touches, the bytes around it read
// from the input the copy was made of, and where they start; empty where the
// patch goes alone. A write of part of a page makes the kernel read the rest
// of that page first, and a clone's pages are on the disk alone, so that the
// read waits for the disk, while the input's page is in memory (its block was
// read a moment ago). The bytes are read after the copy, so that a change to
// the input since it was stamped is refused by the check before the rename,
// as any other change is; where they cannot all be read, the patch goes alone.
Bytes wholePages(const PatchedCopy &job, std::int64_t &start)
{
    static const std::int64_t page = std::max<long>(::sysconf(_SC_PAGESIZE), 512);
    constexpr std::int64_t MostPages = 64 * 1024;
    const std::int64_t end = job.offset + std::int64_t(job.patch.size());
    if (!job.input || job.patch.empty())
        return {};
    start = job.offset / page * page;
    // Bytes past the input's length are not in the copy: the patch alone extends it.
    const std::int64_t tail = std::max(end, std::min((end + page - 1) / page * page, job.length));
    if (tail - start > MostPages || (start == job.offset && tail == end))
        return {};
    Bytes bytes(std::size_t(tail - start));
    for (std::int64_t at = start; at < tail;) {
        const ssize_t got =
            ::pread(fdOf(*job.input), bytes.data() + (at - start), size_t(tail - at), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        at += got;
    }
    std::copy(job.patch.begin(), job.patch.end(), bytes.begin() + (job.offset - start));
    return bytes;
}

} // namespace mirolan::io::detail
