#pragma once

// The points where a test may make a file operation fail or go another way.
// The library's own definitions (NoFaults.cpp) change nothing; a test build
// links definitions of its own in their place, so the switches that inject
// faults never ship.

#include <cstdint>
#include <string>

namespace mirolan::io::faults {

// How many more bytes a file may take, once `written` are in it, before
// writes fail as on a disk that filled up.
std::int64_t writeAllowance(std::int64_t written);

// Whether cloning and copying inside the kernel answer as on a system that has
// neither, so that the copy goes through a buffer.
bool kernelCopyRefused();

// Whether the portable copy runs on a system that has a faster one.
bool portableCopyChosen();

// Whether an unnamed copy is refused, as on a file system without them, so
// that the copy has a name from the start.
bool unnamedCopyRefused();

// Called with the finished copy's descriptor just before it is checked.
void beforeCheck(int fd);

// Called once the copy is checked, just before the input is compared with
// what it was when the copy began.
void beforeSourceCheck(const std::string &input);

// The error number the sync of the folder fails with after the rename; 0:
// it does not fail.
int folderSyncFailure();

// The error number listing a file's extended attributes fails with; 0: it
// does not fail.
int attributeListFailure();

// How long a save waits for another's lock on its file, in milliseconds.
int lockPatience();

} // namespace mirolan::io::faults
