#pragma once

// Reading a file whole and writing one back so that it is replaced whole or
// not at all. Every failure is a mirolan::Error naming the file and the reason.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>

namespace mirolan::io {

// The whole file. «Не удалось прочитать файл <path>: <reason>».
QByteArray readWholeFile(const QString &path);

// The file opened for reading, unbuffered, or «Не удалось прочитать файл
// <path>: <reason>».
std::unique_ptr<QFile> openForReading(const QString &path);

// `path` opened for reading, unbuffered, when it is a regular file; its size()
// right after the call is the most a reader should take from it. A FIFO, a
// device, a socket or a directory is refused before a byte of it is read, and
// opening never waits on it: «Не удалось открыть файл <path>: он не является
// обычным файлом», or the system's reason when it cannot be opened at all.
std::unique_ptr<QFile> openRegularFile(const QString &path);

// The first `length` bytes of an open file, mapped read-only rather than read:
// valid while `file` stays open. «Не удалось прочитать файл <path>: <reason>».
QByteArrayView mapFile(QFile &file, qint64 length);

// Replaces `path` with `data` through a temporary file renamed over it, synced
// to disk first; after any failure the old file is as it was.
// «Не удалось записать файл <path>: <reason>», the reason of the first write
// that failed.
void writeWholeFile(const QString &path, QByteArrayView data);

// Replaces `path`, as writeWholeFile does, with the first `length` bytes of
// `input` and `patch` written over them at `offset`; the copy grows where the
// patch reaches past its end. The bytes are copied inside the kernel where the
// system can, so that no copy of the file passes through this process. `input`
// is read by position and stays open; `offset` is at most `length`. An input
// that ends before `length` bytes (it shrank meanwhile) is refused with
// «Не удалось прочитать файл <input>: <reason>», and nothing is written.
void writePatchedCopy(QFile &input, qint64 length, const QString &path, qint64 offset,
                      QByteArrayView patch);

// `name` unchanged when its file name matches "*.<suffix>" ignoring letter
// case, else `name` + "." + suffix.
QString withSuffix(const QString &name, QStringView suffix);

namespace testing {
// Makes writes fail once `bytes` bytes of a file have been written, as a disk
// that fills up would; a negative value turns it off.
void failWritesAfter(qint64 bytes);
// Makes copying inside the kernel answer as on a system without it, so that
// writePatchedCopy copies through a buffer of its own instead.
void refuseKernelCopy(bool refuse);
} // namespace testing

} // namespace mirolan::io
