#pragma once

// Files opened only when they are regular files, read by position, and
// written so that they are replaced whole or not at all. A name is the
// system's own bytes (UTF-8 on Debian); every failure is an engine::Error
// naming the file and the reason.

#include "engine/Codec.h"
#include "engine/Error.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirolan::io {

using Bytes = std::vector<engine::Byte>;
using ByteView = std::span<const engine::Byte>;

// A regular file open for reading, by position. Made by openRegularFile,
// which holds it by the platform's means: a descriptor on Linux, a stream of
// the C library elsewhere.
class InputFile
{
public:
    InputFile(std::string name, std::int64_t size, int descriptor, std::FILE *stream)
        : mName(std::move(name)), mSize(size), mDescriptor(descriptor), mStream(stream)
    {}
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // The name it was opened by, for the messages about it.
    const std::string &name() const noexcept { return mName; }
    // Its size when it was opened: the most a reader should take from it.
    std::int64_t size() const noexcept { return mSize; }
    int descriptor() const noexcept { return mDescriptor; }
    // Gives up the descriptor, for a system that replaces no file while it
    // is open: the file is not read again.
    int releaseDescriptor() noexcept { return std::exchange(mDescriptor, -1); }
    std::FILE *stream() const noexcept { return mStream; }

private:
    std::string mName;
    std::int64_t mSize;
    int mDescriptor;
    std::FILE *mStream;
};

// `path` opened for reading, unbuffered, when it is a regular file. A FIFO, a
// device, a socket or a directory is refused before a byte of it is read, and
// opening never waits on it: «Не удалось открыть файл <path>: он не является
// обычным файлом», or the system's reason when it cannot be opened at all.
std::unique_ptr<InputFile> openRegularFile(const std::string &path);

// A piece of a regular file, opened as openRegularFile opens it: its size when
// opened, and up to `length` bytes from `offset`, fewer where it ends first.
// Costs a few system calls, whatever the file's size.
struct FilePiece
{
    std::int64_t size = 0;
    Bytes bytes;
};
FilePiece readPiece(const std::string &path, std::int64_t offset, std::int64_t length);

// Up to `length` bytes of `file` from `offset`, fewer where the file ends
// first; the cost does not depend on the file's size.
// «Не удалось прочитать файл <path>: <reason>».
Bytes readAt(InputFile &file, std::int64_t offset, std::int64_t length);

// The whole of a small regular file, as far as the size it had when opened.
// «Не удалось открыть файл …» or «Не удалось прочитать файл <path>: <reason>».
Bytes readWholeFile(const std::string &path);

// A save whose file was written, checked and renamed into place, but whose
// folder could not be synced after it: the file IS the new one, which a power
// failure might still undo. «Файл <path> записан и проверен, но синхронизация
// папки не удалась (<reason>): после сбоя питания может остаться старый файл».
class WrittenUnconfirmed : public engine::Error
{
public:
    WrittenUnconfirmed(const std::string &path, const std::string &reason);
};

// The advisory lock a save holds on its file (flock; on the folder while the
// file does not exist yet), so that two saves of one file by this program
// take turns and the second works on the first's result. Taken within 2 s or
// refused: «Не удалось записать файл <path>: файл занят другой программой».
// A save in this thread inside one already holding the lock takes it again
// for free. Programs that ignore advisory locks are not held off.
class SaveLock
{
public:
    explicit SaveLock(const std::string &path);
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

private:
    std::string mKey;
    int mHandle = -1;
    bool mHeld = false;
};

// Decides whether a copy's patched bytes, read back from it, are right.
using CopyCheck = std::function<std::optional<engine::Error>(ByteView readBack)>;

// Replaces `path` with the first `length` bytes of `input` and `patch` written
// over them at `offset`; the copy grows where the patch reaches past its end.
// The whole save holds a SaveLock on `path`; a file this process may not
// write is refused first («файл только для чтения»). The copy is made in the
// target's folder, unnamed where the system allows, by the fastest means the
// system has (a clone sharing the input's blocks, a copy inside the kernel
// keeping holes, a copy through a small buffer), synced, and checked before
// it replaces anything: its size, and the patch read back, which `check`
// judges (by default it must equal `patch`), and that the input did not
// change meanwhile (device, inode, size, modification and change times;
// «файл изменился во время записи, не заменён»). Then it is renamed over
// `path` and the folder synced. The new file keeps the old one's permissions,
// and where the system lets this process, its owner, group and extended
// attributes, its access ACL exactly. A link to an existing file is
// followed; any other name is replaced itself. `input` is read by position
// and stays open; `offset` is at most `length`.
// After any failure up to the rename every file is as it was:
// «Не удалось записать файл <path>: <reason>», the reason of the first step
// that failed; an input that ends before `length` bytes is refused with
// «Не удалось прочитать файл <input>: файл стал короче, пока его читали».
// A failed sync of the folder after the rename throws WrittenUnconfirmed.
void writePatchedCopy(InputFile &input, std::int64_t length, const std::string &path, std::int64_t offset,
                      ByteView patch, const CopyCheck &check = {});

// Replaces `path` with `data`, as writePatchedCopy does.
void writeWholeFile(const std::string &path, ByteView data);

// Writes `data` into a new file `path` as every save writes: a copy beside
// it, unnamed where the system allows, written, synced and checked, then
// given the name by a link, which refuses an existing name (a link included,
// even one that leads nowhere): «Не удалось записать файл <path>:
// <existsReason>», the name left as it is. Then the folder is synced, and a
// failure of that throws WrittenUnconfirmed. The name is absent or the whole
// file, whenever the program is ended.
void createNewFile(const std::string &path, ByteView data, const std::string &existsReason);

// The refusal of a copy that did not come out as it should:
// «Не удалось записать файл <path>: копия не прошла проверку (<detail>), файл не заменён».
engine::Error copyCheckFailed(const std::string &path, const std::string &detail);

// `name` unchanged when its file name matches "*.<suffix>" ignoring the case
// of ASCII letters, else `name` + "." + suffix.
std::string withSuffix(const std::string &name, std::string_view suffix);

} // namespace mirolan::io
