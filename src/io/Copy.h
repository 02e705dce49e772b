#pragma once

// One save's moves: a copy of an input beside the target, a patch written
// into it, the copy synced and checked, then renamed over the target. Made
// the fastest way the system allows (the platform's replaceFast) or the way
// any system allows (portable/Copy.cpp). Both keep what they can of the
// replaced file's identity and remove the copy on any failure.

#include "io/FileIo.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace mirolan::io::detail {

// What a file was at one moment, as far as the system tells: where it lies,
// its size and its times of change, to the nanosecond where there are any.
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileStamp &) const = default;
};

struct PatchedCopy
{
    InputFile *input = nullptr;  // open for reading; null: the copy starts empty
    std::int64_t length = 0;     // the bytes of `input` copied
    std::string target;          // the name replaced, a link to an existing file already followed
    std::int64_t offset = 0;     // where `patch` goes; at most `length`
    ByteView patch;
    // Whether the patch's bytes, read back from the synced copy, are right;
    // empty: they must equal `patch`.
    CopyCheck verify;
    FileStamp inputStamp;        // `input` as it was before the copy
    bool inPlace = false;        // `input` is the file replaced
    // Not empty: the copy becomes a new file, linked under `target`, and
    // anything that has the name already refuses the save with this reason.
    std::string existsReason;

    std::int64_t size() const { return std::max(length, offset + std::int64_t(patch.size())); }
};

// Both return once the copy has replaced the target (or become it, for a
// new file); replaceFast returns false where the system has no fast way,
// having touched nothing.
bool replaceFast(const PatchedCopy &job);
void replacePortable(const PatchedCopy &job);

} // namespace mirolan::io::detail
