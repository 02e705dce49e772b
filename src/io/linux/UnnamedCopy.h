#pragma once

// The copy a save makes in the target's folder, on Linux.

#include "io/linux/Posix.h"

#include <string>

namespace mirolan::io::detail {

// The copy being made in the target's folder: unnamed where the file system
// allows, so that a save that is killed leaves nothing behind; named
// ".mirolan-XXXXXX" otherwise, and then removed by the signals that end the
// programs. It gets its name, if it has none yet, only when it is complete
// and checked. Removed on destruction unless renamed.
class TemporaryCopy
{
public:
    TemporaryCopy(const std::string &target, bool replaces);
    ~TemporaryCopy();
    TemporaryCopy(const TemporaryCopy &) = delete;
    TemporaryCopy &operator=(const TemporaryCopy &) = delete;

    int fd() const { return mFd.get(); }
    bool named() const { return mMadeNamed; }

    // Puts the finished copy in place of the target. An unnamed copy is
    // linked under a free temporary name, through its own descriptor where
    // the kernel lets any process, else through /proc, and renamed at once,
    // with the signals that remove copies held off: a kill can then leave a
    // name only between those two calls.
    void replaceTarget();
    // Gives the finished copy the target's name, which nothing may have
    // yet: a link, which refuses an existing name (a link that leads
    // nowhere too) with `existsReason`.
    void becomeTarget(const std::string &existsReason);

private:
    // Makes the copy with a name of its own from the start.
    void makeNamed();
    // Links the unnamed copy as `name`, by its own descriptor or through /proc.
    int linkUnnamed(const std::string &name) const;

    std::string mTarget;
    std::string mPattern;  // the folder's temporary name, its letters to be chosen
    Descriptor mFd;
    std::string mName;  // empty while the copy has none
    int mSlot = -1;
    bool mMadeNamed = false;
};

} // namespace mirolan::io::detail
