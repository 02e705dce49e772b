// The io library's fault points with switches a test sets. Linked as an object
// library, these definitions take the place of the library's own fault-free
// ones (src/io/NoFaults.cpp), which the linker then leaves out.

#include "support/IoFaults.h"

#include "io/Faults.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mirolan::io {

namespace {
// Both arrays below are indexed by a point's number, so AttributeList has to stay the enumerator
// with the highest one; a point numbered above it would index past their ends.
constexpr int PointCount = int(faults::Point::AttributeList) + 1;
std::atomic<qint64> gFailWritesAfter{-1};
std::atomic<int> gFailures[PointCount]{};
std::atomic<qint64> gCorruptAt{-1};
std::atomic<qint64> gResizeTo{-1};
std::atomic<int> gLockPatience{-1};
std::mutex gChangeMutex;
std::function<void(const QString &)> gChange;
std::mutex gRecordMutex;
bool gRecording = false;
std::vector<faults::Point> gPassed;
std::function<void()> gActions[PointCount];
} // namespace

namespace faults {

// The action is taken out under the lock and run after its release, so it may itself call
// onPoint() or recordPoints(): std::mutex is not recursive, and a second lock from here would
// hang. The failure code is read last, so an action can also set the outcome of this very step.
int at(Point point)
{
    std::function<void()> action;
    {
        const std::scoped_lock lock(gRecordMutex);
        if (gRecording)
            gPassed.push_back(point);
        action = std::exchange(gActions[int(point)], {});
    }
    if (action)
        action();
    // A disk that fills up shares no blocks: the copy writes them.
    if (point == Point::Clone && gFailWritesAfter.load() >= 0)
        return EOPNOTSUPP;
    return gFailures[int(point)].load();
}

// The bytes a file may still take: with a limit of 100, 60 written leaves 40 and 100 written
// leaves 0. Without a limit it is the largest 64-bit number.
std::int64_t writeAllowance(std::int64_t written)
{
    const qint64 failAfter = gFailWritesAfter.load();
    return failAfter < 0 ? std::numeric_limits<std::int64_t>::max() : std::int64_t(failAfter) - written;
}

// exchange() turns each setting off as it reads it, so one copy is touched and the next is not.
// The size changes first; the offset then counts in the resized copy.
void beforeCheck(int fd)
{
    if (const qint64 size = gResizeTo.exchange(-1); size >= 0)
        (void)!::ftruncate(fd, off_t(size));
    const qint64 at = gCorruptAt.exchange(-1);
    if (at < 0)
        return;
    // The complement differs from the byte whatever it was, 0x5a becoming 0xa5, so the change is
    // certain to show. An offset past the end reads nothing and leaves the copy alone.
    char byte = 0;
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
        const std::scoped_lock lock(gChangeMutex);
        change = std::exchange(gChange, {});
    }
    if (change)
        change(name);
}

int lockPatience()
{
    const int patience = gLockPatience.load();
    return patience < 0 ? 2000 : patience;
}

} // namespace faults

namespace testing {

void failWritesAfter(qint64 bytes)
{
    gFailWritesAfter.store(bytes < 0 ? -1 : bytes);
}

void failAt(faults::Point point, int code)
{
    gFailures[int(point)].store(code);
}

void recordPoints(bool record)
{
    const std::scoped_lock lock(gRecordMutex);
    gRecording = record;
    gPassed.clear();
}

std::vector<faults::Point> pointsPassed()
{
    const std::scoped_lock lock(gRecordMutex);
    return gPassed;
}

void onPoint(faults::Point point, std::function<void()> action)
{
    const std::scoped_lock lock(gRecordMutex);
    gActions[int(point)] = std::move(action);
}

void refuseKernelCopy(bool refuse)
{
    failAt(faults::Point::Clone, refuse ? EOPNOTSUPP : 0);
    failAt(faults::Point::KernelCopy, refuse ? ENOSYS : 0);
}

void usePortableCopy(bool portable)
{
    failAt(faults::Point::FastSave, portable ? ENOSYS : 0);
}

void refuseUnnamedCopy(bool refuse)
{
    failAt(faults::Point::UnnamedCopy, refuse ? EOPNOTSUPP : 0);
}

void corruptCopyAt(qint64 offset)
{
    gCorruptAt.store(offset < 0 ? -1 : offset);
}

void resizeCopyTo(qint64 size)
{
    gResizeTo.store(size < 0 ? -1 : size);
}

void changeSourceDuringCopy(std::function<void(const QString &input)> change)
{
    const std::scoped_lock lock(gChangeMutex);
    gChange = std::move(change);
}

void failFolderSync(int code)
{
    failAt(faults::Point::FolderSync, code);
}

void failAttributeList(int code)
{
    failAt(faults::Point::AttributeList, code);
}

void setLockPatience(int milliseconds)
{
    gLockPatience.store(milliseconds);
}

void rewriteSourceDuringCopy()
{
    changeSourceDuringCopy([](const QString &input) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QFile file(input);
        if (file.open(QIODevice::ReadWrite) && file.seek(100))
            file.write("Z");
    });
}

// Waits as long as it takes to get the lock; a descriptor open for reading is enough for flock().
// O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold the
// lock beyond the close in the destructor.
HeldLock::HeldLock(const QString &path)
    : mFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
{
    mHeld = mFd >= 0 && ::flock(mFd, LOCK_EX) == 0;
    setLockPatience(50);
}

HeldLock::~HeldLock()
{
    if (mFd >= 0)
        ::close(mFd);
    setLockPatience(-1);
}

void resetFaults()
{
    failWritesAfter(-1);
    for (std::atomic<int> &failure : gFailures)
        failure.store(0);
    recordPoints(false);
    // The element's place in the array gives the point's number back. onPoint() takes gRecordMutex
    // for each of them, so the loop must not hold it.
    for (const std::function<void()> &action : gActions)
        onPoint(faults::Point(&action - gActions), {});
    corruptCopyAt(-1);
    resizeCopyTo(-1);
    changeSourceDuringCopy({});
    setLockPatience(-1);
}

} // namespace testing

} // namespace mirolan::io
