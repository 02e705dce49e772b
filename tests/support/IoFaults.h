#pragma once

// Faults a test injects into the io library's file operations. Linked into the
// tests alone (mirolan_iofaults): the library that ships has none of this.

#include "io/Faults.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace mirolan::io::testing {

// Makes the step `point` fail with the error number `code`, every time it
// comes, as the system's own failure of it would; 0: off.
void failAt(faults::Point point, int code);

// Records, from now on while `record` holds, every point the library passes,
// in order, the failed ones too; pointsPassed() returns them.
void recordPoints(bool record);
std::vector<faults::Point> pointsPassed();

// Runs `action` once, the next time the library reaches `point`, before the
// step; empty: off.
void onPoint(faults::Point point, std::function<void()> action);

// Makes writes fail once `bytes` bytes of a file have been written, as a disk
// that fills up would; a negative value turns it off.
void failWritesAfter(qint64 bytes);

// Makes cloning and copying inside the kernel answer as on a system without
// them, so that the copy goes through a buffer.
void refuseKernelCopy(bool refuse);

// Saves the portable way although the system has a faster one.
void usePortableCopy(bool portable);

// Makes the copy a named one from the start, as on a file system without
// unnamed files.
void refuseUnnamedCopy(bool refuse);

// Changes the byte at `offset` of the next copy after it is synced and before
// it is checked, as a disk that returns other bytes would; negative: off.
void corruptCopyAt(qint64 offset);

// Cuts or grows the next copy to `size` bytes after it is synced and before
// it is checked; negative: off.
void resizeCopyTo(qint64 size);

// Runs `change` on the input's name once the next copy is checked and before
// the input is compared with what it was, as another program writing the
// file during the save would; empty: off.
void changeSourceDuringCopy(std::function<void(const QString &input)> change);

// Makes the sync of the folder after the rename fail with `code`; 0: off.
void failFolderSync(int code);

// Makes listing a file's extended attributes fail with `code`; 0: off.
void failAttributeList(int code);

// How long a save waits for a lock another holds, in milliseconds; negative:
// as the program waits.
void setLockPatience(int milliseconds);

// The usual faults of another program, as the save tables set them up:
//
// its write of "Z" over byte 100 of the input once the next copy is checked,
// 20 ms on so that the input's times show it as well as its bytes;
void rewriteSourceDuringCopy();

// its exclusive lock on the file at `path`, held while this lives, with a
// save's patience for it cut to 50 ms.
class HeldLock
{
public:
    explicit HeldLock(const QString &path);
    ~HeldLock();
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool held() const { return mHeld; }

private:
    int mFd = -1;
    bool mHeld = false;
};

// All of the above off.
void resetFaults();

} // namespace mirolan::io::testing
