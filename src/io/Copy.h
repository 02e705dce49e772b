#pragma once

// One save's moves, made the fastest way the system allows (CopyLinux.cpp) or
// the way any system allows (CopyPortable.cpp): a copy of an input beside the
// target under a short temporary name, a patch written into it, the copy
// synced and checked, then renamed over the target. Both keep what they can of
// the replaced file's identity and remove the copy on any failure.

#include "core/Error.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

namespace mirolan::io::detail {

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

    qint64 size() const { return std::max(length, offset + patch.size()); }
};

void replaceFast(const PatchedCopy &job);
void replacePortable(const PatchedCopy &job);

// What both share.
QString systemReason(int code);
Error readError(const QString &path, const QString &reason);
Error writeError(const QString &path, const QString &reason);
Error shrankError(const QString &path);
// The temporary copy's name pattern in the target's folder: short and fixed,
// so that it fits wherever the target's own name does.
QString temporaryPattern(const QString &target);
// Flushes and syncs a file to the disk (Qt itself only flushes), or throws
// «Не удалось записать файл <path>: <reason>».
void syncToDisk(QFileDevice &file, const QString &path);
// The check of a copy before it replaces anything: its size and its patch.
std::optional<Error> copyMismatch(const PatchedCopy &job, qint64 size, QByteArrayView readBack);

} // namespace mirolan::io::detail
