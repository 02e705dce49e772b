// The io library's fault points with switches a test sets. Linked as an object
// library, these definitions take the place of the library's own fault-free
// ones (src/io/NoFaults.cpp), which the linker then leaves out.

#include "support/IoFaults.h"

#include "io/Faults.h"

#include <QFile>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mirolan::io {

namespace {
// The switches start in their off state. The corruption, the resize and the source change are used
// up by the check that takes them; the others hold until set again.
std::atomic<qint64> gFailWritesAfter{-1};
std::atomic<bool> gRefuseKernelCopy{false};
std::atomic<bool> gPortableCopy{false};
std::atomic<bool> gRefuseUnnamed{false};
std::atomic<qint64> gCorruptAt{-1};
std::atomic<qint64> gResizeTo{-1};
std::atomic<int> gFolderSyncFailure{0};
std::atomic<int> gAttributeListFailure{0};
std::atomic<int> gLockPatience{-1};
// Guards gChange, since a std::function cannot be swapped atomically like the plain values above.
std::mutex gChangeMutex;
std::function<void(const QString &)> gChange;
} // namespace

namespace faults {

// How many more bytes may be written, given those already written. With a limit of 100, 60 written
// leaves 40; past the limit the result is negative. With the fault off it is the largest 64-bit
// value.
std::int64_t writeAllowance(std::int64_t written)
{
    const qint64 failAfter = gFailWritesAfter.load();
    return failAfter < 0 ? std::numeric_limits<std::int64_t>::max() : std::int64_t(failAfter) - written;
}

bool kernelCopyRefused()
{
    return gRefuseKernelCopy.load();
}

bool portableCopyChosen()
{
    return gPortableCopy.load();
}

bool unnamedCopyRefused()
{
    return gRefuseUnnamed.load();
}

void beforeCheck(int fd)
{
    // Resizing comes before the corruption, so the offset below applies to the file at its new
    // size. The exchange disarms the fault as it reads it.
    if (const qint64 size = gResizeTo.exchange(-1); size >= 0)
        (void)!::ftruncate(fd, off_t(size));
    const qint64 at = gCorruptAt.exchange(-1);
    if (at < 0)
        return;
    char byte = 0;
    // Inverting the byte guarantees a different value. An offset at or past the end reads nothing
    // and leaves the file as it is, though the fault is used up.
    if (::pread(fd, &byte, 1, off_t(at)) == 1) {
        byte = char(~byte);
        (void)!::pwrite(fd, &byte, 1, off_t(at));
    }
}

void beforeSourceCheck(const std::string &input)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(input));
    std::function<void(const QString &)> change;
    {
        // The callback is taken out under the lock but run after its release, so it may itself
        // call changeSourceDuringCopy() without a deadlock.
        const std::scoped_lock lock(gChangeMutex);
        change = std::exchange(gChange, {});
    }
    if (change)
        change(name);
}

int folderSyncFailure()
{
    return gFolderSyncFailure.load();
}

int attributeListFailure()
{
    return gAttributeListFailure.load();
}

int lockPatience()
{
    const int patience = gLockPatience.load();
    // Zero is passed on as it is; only a negative setting selects the 2000 ms default.
    return patience < 0 ? 2000 : patience;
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

void refuseUnnamedCopy(bool refuse)
{
    gRefuseUnnamed.store(refuse);
}

void corruptCopyAt(qint64 offset)
{
    gCorruptAt.store(offset < 0 ? -1 : offset);
}

void resizeCopyTo(qint64 size)
{
    gResizeTo.store(size < 0 ? -1 : size);
}

// Replaces a change still waiting to run; an empty function cancels it.
void changeSourceDuringCopy(std::function<void(const QString &input)> change)
{
    const std::scoped_lock lock(gChangeMutex);
    gChange = std::move(change);
}

void failFolderSync(int code)
{
    gFolderSyncFailure.store(code);
}

void failAttributeList(int code)
{
    gAttributeListFailure.store(code);
}

void setLockPatience(int milliseconds)
{
    gLockPatience.store(milliseconds);
}

// Only arms the change; the wait and the write happen when beforeSourceCheck() runs it.
void rewriteSourceDuringCopy()
{
    changeSourceDuringCopy([](const QString &input) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // ReadWrite keeps the existing content, where WriteOnly alone would truncate it. The file
        // closes as the callback returns, so the byte is flushed before the comparison that
        // follows.
        QFile file(input);
        if (file.open(QIODevice::ReadWrite) && file.seek(100))
            file.write("Z");
    });
}

// The flock call waits until the lock is free, and a failure shows only in held(), so a test
// should check that first. The shortened patience applies even then.
HeldLock::HeldLock(const QString &path)
    : mFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
{
    mHeld = mFd >= 0 && ::flock(mFd, LOCK_EX) == 0;
    setLockPatience(50);
}

// Closing the descriptor releases the lock. Patience returns to the default, not to a value set
// before the lock was taken.
HeldLock::~HeldLock()
{
    if (mFd >= 0)
        ::close(mFd);
    setLockPatience(-1);
}

// Also drops one-shot faults that were armed but never reached. A living HeldLock keeps its lock,
// but its short patience is undone.
void resetFaults()
{
    failWritesAfter(-1);
    refuseKernelCopy(false);
    usePortableCopy(false);
    refuseUnnamedCopy(false);
    corruptCopyAt(-1);
    resizeCopyTo(-1);
    changeSourceDuringCopy({});
    failFolderSync(0);
    failAttributeList(0);
    setLockPatience(-1);
}

} // namespace testing

} // namespace mirolan::io
