#pragma once

// What differs from one system to another, behind one interface: Linux's
// calls in PlatformLinux.cpp (with the fast copy), every other system's in
// PlatformPortable.cpp, plain Qt; CMake builds one of them. The rest of the
// library, and the tool, call only these.

#include "io/Copy.h"

#include <QFileDevice>
#include <QString>

#include <cstdio>

namespace mirolan::io::platform {

// `input` as it is now; a failure to ask is a failure to read it.
detail::FileStamp stampOf(QFile &input);

// Refuses the save before its rename where the input is no longer what it
// was when the copy began (its stamp) or, for a save in place, no longer the
// file at the target's name: «файл изменился во время записи, не заменён».
void requireUnchanged(const detail::PatchedCopy &job);

// Whether `input` is the very file the name `path` leads to now.
bool isFileAt(QFile &input, const QString &path);

// Refuses a target this process may not write, before anything is copied:
// «Не удалось записать файл <target>: файл только для чтения».
void refuseReadOnly(const QString &target);

// An advisory lock on the file at `target` (on its folder while there is no
// file yet), taken within a short wait or refused with «файл занят другой
// программой». Returns a handle for unlock(), or -1 where the system or the
// file system has no such locks.
int lock(const QString &target);
void unlock(int handle);

// Flushes and syncs a file to the disk (Qt itself only flushes), or throws
// «Не удалось записать файл <path>: <reason>».
void syncToDisk(QFileDevice &file, const QString &path);

// Syncs the folder of `target` after a rename into it; the system's error
// number where that failed, else 0.
int syncFolder(const QString &target);

// The permissions a new file gets: every one the umask leaves.
QFileDevice::Permissions newFilePermissions();

// A named temporary copy, removed should the program be ended by a signal
// while it exists. keepCopy returns a slot for forgetCopy, -1 when all are
// taken (the copy is then only removed on the usual paths).
int keepCopy(const QString &name);
void forgetCopy(int slot);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary copies kept and
// end the program with status 128 + the signal's number.
void removeCopiesOnSignals();

// From now on a write to a pipe whose reader went away fails with an error
// instead of ending the program with SIGPIPE.
void ignoreBrokenPipes();

// Points standard error at the null device, so that libraries writing there
// themselves are silent, and returns a stream onto the real one for the
// program's own messages (sanitizer reports go there too). Returns null and
// leaves standard error as it is where this cannot be done.
std::FILE *silenceStandardError();
// Undoes silenceStandardError, closing the stream it returned.
void restoreStandardError(std::FILE *kept);

} // namespace mirolan::io::platform
