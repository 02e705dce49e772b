#pragma once

// What every file of the io library shares, and none of them calls back into:
// the failures' messages, reading by position, and a saved copy's check.

#include "io/Error.h"

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace mirolan::io::detail {

struct PatchedCopy;

// The Russian reason of a system error number, whatever the locale.
QString systemReason(int code);
// The reason of a failed call on a Qt file: the system's error number where
// the call left one (`code`, read right after it), else Qt's kind of error.
QString fileReason(const QFileDevice &file, int code);

Error openError(const QString &path, const QString &reason);
Error readError(const QString &path, const QString &reason);
Error writeError(const QString &path, const QString &reason);
Error shrankError(const QString &path);
QString notRegularReason();

// A save refused because the file it copies changed under the copy, or
// because another program holds the file.
Error changedError(const QString &input, bool inPlace, const QString &target);
Error busyError(const QString &target);
Error readOnlyError(const QString &target);

// The temporary copy's name pattern in the target's folder: short and fixed,
// so that it fits wherever the target's own name does.
QString temporaryPattern(const QString &target);

// The check of a copy before it replaces anything: its size and its patch.
std::optional<Error> copyMismatch(const PatchedCopy &job, qint64 size, QByteArrayView readBack);

} // namespace mirolan::io::detail
