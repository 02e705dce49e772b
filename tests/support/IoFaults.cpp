// The io library's fault points with switches a test sets. Linked as an object
// library, these definitions take the place of the library's own fault-free
// ones (src/io/NoFaults.cpp), which the linker then leaves out.

#include "support/IoFaults.h"

#include "io/Faults.h"

#include <atomic>
#include <limits>

#include <unistd.h>

namespace mirolan::io {

namespace {
std::atomic<qint64> gFailWritesAfter{-1};
std::atomic<bool> gRefuseKernelCopy{false};
std::atomic<bool> gPortableCopy{false};
std::atomic<qint64> gCorruptAt{-1};
} // namespace

namespace faults {

qint64 writeAllowance(qint64 written)
{
    const qint64 failAfter = gFailWritesAfter.load();
    return failAfter < 0 ? std::numeric_limits<qint64>::max() : failAfter - written;
}

bool kernelCopyRefused()
{
    return gRefuseKernelCopy.load();
}

bool portableCopyChosen()
{
    return gPortableCopy.load();
}

void beforeCheck(int fd)
{
    const qint64 at = gCorruptAt.exchange(-1);
    if (at < 0)
        return;
    char byte = 0;
    if (::pread(fd, &byte, 1, off_t(at)) == 1) {
        byte = char(~byte);
        (void)!::pwrite(fd, &byte, 1, off_t(at));
    }
}

} // namespace faults

namespace testing {

void failWritesAfter(qint64 bytes)
{
    gFailWritesAfter.store(bytes < 0 ? -1 : bytes);
}

void refuseKernelCopy(bool refuse)
{
    gRefuseKernelCopy.store(refuse);
}

void usePortableCopy(bool portable)
{
    gPortableCopy.store(portable);
}

void corruptCopyAt(qint64 offset)
{
    gCorruptAt.store(offset < 0 ? -1 : offset);
}

void resetFaults()
{
    failWritesAfter(-1);
    refuseKernelCopy(false);
    usePortableCopy(false);
    corruptCopyAt(-1);
}

} // namespace testing

} // namespace mirolan::io
