#pragma once

// Faults a test injects into the io library's file operations. Linked into the
// tests alone (mirolan_iofaults): the library that ships has none of this.

#include <QtGlobal>

namespace mirolan::io::testing {

// Makes writes fail once `bytes` bytes of a file have been written, as a disk
// that fills up would; a negative value turns it off.
void failWritesAfter(qint64 bytes);

// Makes cloning and copying inside the kernel answer as on a system without
// them, so that the copy goes through a buffer.
void refuseKernelCopy(bool refuse);

// Saves the portable way although the system has a faster one.
void usePortableCopy(bool portable);

// Changes the byte at `offset` of the next copy after it is synced and before
// it is checked, as a disk that returns other bytes would; negative: off.
void corruptCopyAt(qint64 offset);

// All of the above off.
void resetFaults();

} // namespace mirolan::io::testing
