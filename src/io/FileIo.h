#pragma once

// Reading a file whole and writing one back so that it is replaced whole or
// not at all. Every failure is a mirolan::Error naming the file and the reason.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace mirolan::io {

// The whole file. «Не удалось прочитать файл <path>: <reason>».
QByteArray readWholeFile(const QString &path);

// Replaces `path` with `data` through a temporary file renamed over it, synced
// to disk first; after any failure the old file is as it was.
// «Не удалось записать файл <path>: <reason>», the reason of the first write
// that failed.
void writeWholeFile(const QString &path, QByteArrayView data);

// `name` unchanged when its file name matches "*.<suffix>" ignoring letter
// case, else `name` + "." + suffix.
QString withSuffix(const QString &name, QStringView suffix);

namespace testing {
// Makes writes fail once `bytes` bytes of a file have been written, as a disk
// that fills up would; a negative value turns it off.
void failWritesAfter(qint64 bytes);
} // namespace testing

} // namespace mirolan::io
