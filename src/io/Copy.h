#pragma once

// One save's moves: a copy of an input beside the target, a patch written
// into it, the copy synced and checked, then renamed over the target. Made
// the fastest way the system allows (the platform's replaceFast) or the way
// any system allows (CopyPortable.cpp). Both keep what they can of the
// replaced file's identity and remove the copy on any failure.

#include "io/Error.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

namespace mirolan::io::detail {

// What a file was at one moment, as far as the system tells: where it lies,
// its size and its times of change, to the nanosecond where there are any.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    bool operator==(const FileStamp &) const = default;
};

struct PatchedCopy
{
    QFile *input = nullptr;  // open for reading; null: the copy starts empty
    qint64 length = 0;       // the bytes of `input` copied
    QString target;          // the name replaced, a link to an existing file already followed
    qint64 offset = 0;       // where `patch` goes; at most `length`
    QByteArrayView patch;
    // Whether the patch's bytes, read back from the synced copy, are right;
    // empty: they must equal `patch`.
    std::function<std::optional<Error>(QByteArrayView readBack)> verify;
    FileStamp inputStamp;    // `input` as it was before the copy
    bool inPlace = false;    // `input` is the file replaced

    qint64 size() const { return std::max(length, offset + patch.size()); }
};

// Both return once the copy has replaced the target; replaceFast returns
// false where the system has no fast way, having touched nothing.
bool replaceFast(const PatchedCopy &job);
void replacePortable(const PatchedCopy &job);

} // namespace mirolan::io::detail
