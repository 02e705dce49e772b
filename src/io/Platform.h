#pragma once

// What differs from one system to another, behind one interface: Linux's
// calls in linux/ (with the fast copy), every other system's in portable/,
// standard C++; a file for each concern, and CMake builds one folder. The
// rest of the library, and the programs, call only these (and FileIo.h's
// openRegularFile and readPiece, which each platform defines).

#include "io/Copy.h"

#include "engine/Codec.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace mirolan::io::platform {

// Up to into.size() bytes of `file` from `offset`, into `into`: the count
// read, fewer where the file ends first. «Не удалось прочитать файл …».
std::int64_t readInto(InputFile &file, std::int64_t offset, std::span<engine::Byte> into);

// Where, from `offset` on, `file` next holds data (`offset` itself unless a
// hole begins there) and where the next hole after that begins; both the
// file's size past its last data. Where the system cannot tell holes from
// data, the whole rest of the file is data.
struct DataRegion
{
    std::int64_t start = 0;
    std::int64_t end = 0;
};
DataRegion dataRegion(InputFile &file, std::int64_t offset);

// `input` as it is now; a failure to ask is a failure to read it.
detail::FileStamp stampOf(InputFile &input);

// Refuses the save before its rename where the input is no longer what it
// was when the copy began (its stamp) or, for a save in place, no longer the
// file at the target's name: «файл изменился во время записи, не заменён».
void requireUnchanged(const detail::PatchedCopy &job);

// Whether `input` is the very file the name `path` leads to now.
bool isFileAt(InputFile &input, const std::string &path);

// Refuses a target this process may not write, before anything is copied:
// «Не удалось записать файл <target>: файл только для чтения».
void refuseReadOnly(const std::string &target);

// An advisory lock on the file at `target` (on its folder while there is no
// file yet), taken within a short wait or refused with «файл занят другой
// программой». Returns a handle for unlock(), or -1 where the system or the
// file system has no such locks.
int lock(const std::string &target);
void unlock(int handle);

// Flushes and syncs a file to the disk, or throws
// «Не удалось записать файл <path>: <reason>».
void syncToDisk(std::FILE *file, const std::string &path);

// The system's descriptor of a stream, for the fault points; -1 where there is
// none.
int descriptorOf(std::FILE *file);

// Holds the copy open at `fd` for as long as it is open, so that no other
// save takes it for one left behind: 0, or the system's error number. Where
// the system has no such locks, nothing is held (and nothing is removed).
int holdCopy(int fd);

// Removes the temporary copies in `folder` that saves ended outright (by
// SIGKILL, or a power cut) left there: those no living save holds.
void removeAbandonedCopies(const std::string &folder);

// Syncs the folder of `target` after a rename into it; the system's error
// number where that failed, else 0.
int syncFolder(const std::string &target);

// The permissions a new file gets: every one the umask leaves.
std::filesystem::perms newFilePermissions();

// The name as std::filesystem takes it: the system's bytes unchanged.
std::filesystem::path fileSystemPath(const std::string &name);

// What a program does once a save has replaced its file and a signal that
// ends it comes before the save is done: end as soon as the save returns
// (the editor), or finish, its status and messages telling what the save did
// (the tool).
enum class OnceReplaced { EndAfterTheSave, FinishTheProgram };

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary copies kept
// (io/KeptCopies.h) and end the program with status 128 + the signal's
// number; once a save has replaced its file, as `once` says.
void removeCopiesOnSignals(OnceReplaced once);

// Ends the program as the signal `signal` would have, through its handler.
[[noreturn]] void endBySignal(int signal);

// From now on a write to a pipe whose reader went away fails with an error
// instead of ending the program with SIGPIPE.
void ignoreBrokenPipes();

// Whether two names are the same name on this system: byte for byte, or
// letters' case ignored where the file system ignores it (Windows).
bool sameName(const std::string &one, const std::string &other);

// Where the libraries io calls write their own words: standard error, or
// nowhere (null) while a program that cannot silence standard error itself
// asks for them to be dropped.
std::FILE *libraryMessages();
void dropLibraryMessages(bool drop);

} // namespace mirolan::io::platform
