// The file layer's side that differs between systems, for any system Qt runs
// on: plain Qt and the standard library. There is no fast copy, no advisory
// lock and no sync of a folder here; a file's identity is told by its name.

#include "io/Faults.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <QDateTime>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(Q_OS_WIN)
#include <io.h>
#elif defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace mirolan::io {

using namespace detail;

std::unique_ptr<QFile> openRegularFile(const QString &path)
{
    if (!QFileInfo(path).isFile() && QFileInfo::exists(path))
        throw openError(path, notRegularReason());
    auto file = std::make_unique<QFile>(path);
    errno = 0;
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw openError(path, fileReason(*file, errno));
    return file;
}

FilePiece readPiece(const QString &path, qint64 offset, qint64 length)
{
    const std::unique_ptr<QFile> file = openRegularFile(path);
    const qint64 size = file->size();
    return {size, readAt(*file, offset, std::clamp<qint64>(size - offset, 0, length))};
}

namespace platform {

FileStamp stampOf(QFile &input)
{
    const QFileInfo info(input.fileName());
    return {0, 0, input.size(), info.lastModified().toMSecsSinceEpoch(),
            info.metadataChangeTime().toMSecsSinceEpoch()};
}

bool isFileAt(QFile &input, const QString &path)
{
    return QFileInfo(input.fileName()) == QFileInfo(path);
}

void requireUnchanged(const PatchedCopy &job)
{
    if (!job.input)
        return;
    faults::beforeSourceCheck(job.input->fileName());
    if (stampOf(*job.input) != job.inputStamp || (job.inPlace && !isFileAt(*job.input, job.target)))
        throw changedError(job.input->fileName(), job.inPlace, job.target);
}

void refuseReadOnly(const QString &target)
{
    const QFileInfo info(target);
    if (info.exists() && !info.isWritable())
        throw readOnlyError(target);
}

int lock(const QString &)
{
    return -1;
}

void unlock(int) {}

void syncToDisk(QFileDevice &file, const QString &path)
{
    errno = 0;
    if (!file.flush())
        throw writeError(path, fileReason(file, errno));
#if defined(Q_OS_WIN)
    if (::_commit(file.handle()) != 0)
        throw writeError(path, systemReason(errno));
#elif defined(Q_OS_UNIX)
    if (::fsync(file.handle()) != 0)
        throw writeError(path, systemReason(errno));
#endif
}

int syncFolder(const QString &)
{
    return 0;
}

QFileDevice::Permissions newFilePermissions()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

namespace {

constexpr int CopySlots = 8;
struct CopySlot
{
    std::atomic<bool> kept{false};
    char name[1024];
};
CopySlot gCopies[CopySlots];

extern "C" void removeCopiesAndExit(int signal)
{
    for (CopySlot &slot : gCopies) {
        if (slot.kept.load())
            std::remove(slot.name);
    }
    std::_Exit(128 + signal);
}

} // namespace

int keepCopy(const QString &name)
{
    const QByteArray bytes = QFile::encodeName(name);
    for (int i = 0; i < CopySlots && bytes.size() < qsizetype(sizeof gCopies[i].name); ++i) {
        if (!gCopies[i].kept.load()) {
            std::memcpy(gCopies[i].name, bytes.constData(), size_t(bytes.size()) + 1);
            gCopies[i].kept.store(true);
            return i;
        }
    }
    return -1;
}

void forgetCopy(int slot)
{
    if (slot >= 0 && slot < CopySlots)
        gCopies[slot].kept.store(false);
}

void removeCopiesOnSignals()
{
    std::signal(SIGINT, removeCopiesAndExit);
    std::signal(SIGTERM, removeCopiesAndExit);
#ifdef SIGHUP
    std::signal(SIGHUP, removeCopiesAndExit);
#endif
}

void ignoreBrokenPipes()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

std::FILE *silenceStandardError()
{
    return nullptr;
}

void restoreStandardError(std::FILE *) {}

} // namespace platform

bool detail::replaceFast(const PatchedCopy &)
{
    return false;
}

} // namespace mirolan::io
