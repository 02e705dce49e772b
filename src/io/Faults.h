#pragma once

// The points where a test may make a file operation fail or go another way.
// The library's own definitions (NoFaults.cpp) change nothing; a test build
// links definitions of its own in their place, so the switches that inject
// faults never ship.

#include <QtGlobal>

namespace mirolan::io::faults {

// How many more bytes a file may take, once `written` are in it, before
// writes fail as on a disk that filled up.
qint64 writeAllowance(qint64 written);

// Whether cloning and copying inside the kernel answer as on a system that has
// neither, so that the copy goes through a buffer.
bool kernelCopyRefused();

// Whether the portable copy runs on a system that has a faster one.
bool portableCopyChosen();

// Called with the finished copy's descriptor just before it is checked.
void beforeCheck(int fd);

} // namespace mirolan::io::faults
