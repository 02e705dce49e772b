#pragma once

// The named points of a save at which a file operation may fail or go
// another way. The library calls them just before the step they name and
// treats an injected failure as the system's own answer to that step: the
// branch taken is the one a system that answers so takes. The library's own
// definitions (NoFaults.cpp) inject nothing; a build that injects faults
// links definitions of its own in their place, so the switches never ship.

#include <cerrno>
#include <cstdint>
#include <string>

namespace mirolan::io::faults {

enum class Point {
    FastSave,        // the platform's fast way of saving as a whole
    UnnamedCopy,     // making the copy without a name (O_TMPFILE)
    Clone,           // cloning the input's blocks into the copy
    KernelCopy,      // a copy inside the kernel (copy_file_range)
    FileSync,        // handing a written file to the disk (fdatasync, fsync)
    LinkDescriptor,  // naming an unnamed copy through its own descriptor (AT_EMPTY_PATH)
    LinkProc,        // naming it through /proc/self/fd
    Rename,          // the rename of the copy over the target; for a new file, its link there
    FolderSync,      // the sync of the target's folder after the rename
    AttributeList,   // listing the replaced file's extended attributes
};

// 0: the step runs; else the error number it fails with, as the system's
// own failure of it would.
int at(Point point);

// Runs `call`, the system call of the step `point`, unless the step fails:
// then -1 with errno set.
template <typename Call>
auto step(Point point, Call &&call) -> decltype(call())
{
    if (const int injected = at(point)) {
        errno = injected;
        return -1;
    }
    return call();
}

// How many more bytes a file may take, once `written` are in it, before
// writes fail as on a disk that filled up.
std::int64_t writeAllowance(std::int64_t written);

// Called with the finished copy's descriptor just before it is checked.
void beforeCheck(int fd);

// Called once the copy is checked, just before the input is compared with
// what it was when the copy began.
void beforeSourceCheck(const std::string &input);

// How long a save waits for another's lock on its file, in milliseconds.
int lockPatience();

} // namespace mirolan::io::faults
