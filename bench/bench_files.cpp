// Opening and saving a firmware file of 9.3 MB, 100 MB and 1 GB, each against
// a floor that does only what the command must, timed in the same run on a
// real file system (the build's folder, never tmpfs), which it names: Open
// against a positioned read of the block and its decoding; Save against the
// bare durable steps (clone or copy in the kernel, the block, the replaced
// file's owner, group and mode given to the copy and its extended attributes
// asked for, fdatasync, rename, a sync of the folder). Then the same on an
// XFS image with reflinks, loop-mounted where the benchmark runs as root.
// And the peak memory of Open and Save at 1 GB. The Save as whole processes,
// mirolan-cli import against a C program's durable steps, is bench_cli's.

#include "BenchMain.h"
#include "Disk.h"
#include "Ratio.h"

#include "core/GlyphStrip.h"
#include "io/Firmware.h"
#include "support/Fixtures.h"
#include "support/Glyphs.h"
#include "support/PlainIo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mirolan;

namespace {

using bench::MiB;
const qint64 Sizes[] = {9'300'000, 100'000'000, 1'000'000'000};

int openOrFail(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        bench::fail("open " + path.toStdString());
    return fd;
}

// Open's floor: the size, the block by one positioned read, and its decoding.
void openFloor(const QByteArray &path, mirolan::engine::Image &strip)
{
    const int fd = openOrFail(path, O_RDONLY);
    struct stat status{};
    char block[BlockLength];
    if (::fstat(fd, &status) != 0 || status.st_size < FontBlockEnd
        || ::pread(fd, block, sizeof block, FontBlockOffset) != BlockLength)
        bench::fail("read");
    ::close(fd);
    mirolan::engine::blankStrip(strip);
    mirolan::engine::decodeBlock(engineBytes(QByteArrayView(block, BlockLength)), strip);
}

// Save's floor: the same durable steps with nothing around them.
void saveFloor(const QByteArray &path, const QByteArray &folder, const QByteArray &block)
{
    const int in = openOrFail(path, O_RDONLY);
    struct stat status{};
    ::fstat(in, &status);
    QByteArray temporary = folder + "/.floor-XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0)
        bench::fail("mkostemp");
    // A copy a mebibyte at a time, as the save copies, each piece's writing
    // started at once, so that the final sync waits for the last piece alone.
    if (::ioctl(out, FICLONE, in) != 0) {
        for (loff_t from = 0, to = 0; from < status.st_size;) {
            const loff_t start = to;
            if (::copy_file_range(in, &from, out, &to, size_t(std::min<loff_t>(status.st_size - from, MiB)),
                                  0)
                <= 0)
                bench::fail("copy_file_range");
            ::sync_file_range(out, start, to - start, SYNC_FILE_RANGE_WRITE);
        }
    }
    // The replaced file's owner, group and mode, and the question whether it
    // has extended attributes to keep: a copy renamed over a file is that
    // file to its users only with them, and mkostemp's copy is the caller's,
    // 0600, without any.
    if (::pwrite(out, block.constData(), size_t(block.size()), FontBlockOffset) != block.size()
        || (::flistxattr(in, nullptr, 0) < 0 && errno != ENOTSUP)
        || ::fchown(out, status.st_uid, status.st_gid) != 0 || ::fchmod(out, status.st_mode & 07777) != 0
        || ::fdatasync(out) != 0 || ::rename(temporary.constData(), path.constData()) != 0)
        bench::fail("save");
    // The replaced file is closed last, as the save closes it: on XFS the
    // freeing of its shared blocks would otherwise ride on the folder's sync.
    const int dir = openOrFail(folder, O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
    ::close(out);
    ::close(in);
}

// A "kB" field of /proc/self/status (its size reads as 0, so no QFile::atEnd).
qint64 statusKiB(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    const size_t length = std::strlen(field);
    qint64 value = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtoll(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// Peak resident memory of `work` above the process's own, in bytes, or -1 when
// it cannot be measured. It runs in a forked child, whose memory is the
// benchmark's as it stands, so the baseline holds everything the window keeps
// between commands. glibc is told to map every large block afresh and give it
// back on free (its default threshold grows after the first big free, and the
// heap would then hand out pages that are already resident and hide them);
// `work` runs once first, because a forked child maps the code of the shared
// libraries lazily and would count each page of it the work calls; then the
// kernel's high-water mark is reset and `work` runs again. The heap is not
// trimmed in between: a trim gives the free pages inside the heap back to the
// kernel, and the second run's few small blocks then fault scattered ones in
// again, some 100 KiB that follow the heap's layout, not the work. File pages
// in the system's cache are not resident in the process and do not count.
qint64 peakAbove(const std::function<void()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        work();
        qint64 peak = -1;
        if (FILE *reset = std::fopen("/proc/self/clear_refs", "w")) {
            const bool resetOk = std::fputs("5", reset) >= 0;
            if (std::fclose(reset) == 0 && resetOk) {
                const qint64 before = statusKiB("VmRSS");
                work();
                const qint64 high = statusKiB("VmHWM");
                if (before >= 0 && high >= 0)
                    peak = (high - before) * 1024;
            }
        }
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(channel[1]);
    qint64 peak = -1;
    if (child < 0 || ::read(channel[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return peak;
}

void reportMemory(const std::string &name, qint64 peak, qint64 limit)
{
    if (peak < 0) {
        std::printf("%s: not measurable here (needs /proc/self/clear_refs and VmHWM)\n", name.c_str());
        return;
    }
    std::printf("%s: %.3f MiB above the process's base (under %.1f MiB)%s\n", name.c_str(),
                double(peak) / MiB, double(limit) / MiB, peak < limit ? "" : "  OVER THE LIMIT");
}

std::string label(const char *what, qint64 size, const bench::Folder &folder)
{
    return std::string(what) + " " + bench::sizeName(size) + " on " + folder.fileSystem.toStdString();
}

void registerSize(const bench::Folder &folder, qint64 size, bool memory)
{
    const std::string name = label("", size, folder).substr(1);
    bench::registerBenchmark("Files/" + name,
                             [folder, size, memory](benchmark::State &state) {
        const QString path = QDir(folder.path).filePath(QStringLiteral("fw-%1.bin").arg(size));
        bench::writeFirmware(path, size);
        const QByteArray local = QFile::encodeName(path);
        const QByteArray folderName = QFile::encodeName(folder.path);
        mirolan::engine::Image strip = io::readFirmwareStrip(fixtures::local(path));
        mirolan::engine::Image floorStrip = mirolan::engine::newStrip();
        const mirolan::engine::Block encoded = mirolan::engine::encodeBlock(strip);
        const QByteArray block(reinterpret_cast<const char *>(encoded.data()), qsizetype(encoded.size()));

        const auto open = [&] {
            const mirolan::engine::Block read = io::readFontBlock(fixtures::local(path));
            mirolan::engine::blankStrip(strip);
            mirolan::engine::decodeBlock(read, strip);
        };
        const auto save = [&] { io::saveFirmware(fixtures::local(path), strip, fixtures::local(path)); };
        // A gigabyte copied on a disk without clones takes most of a second; a
        // clone takes a few milliseconds at any size, and as many rounds again,
        // for a sync's time moves by tens of per cent on a shared machine.
        const bool clones = folder.fileSystem == u"xfs";
        const bool slowSave = size >= 1'000'000'000 && !clones;
        const auto openTimes =
            bench::interleavedMedians({open, [&] { openFloor(local, floorStrip); }}, 200, 9);
        const auto saveTimes = bench::interleavedMedians({save, [&] { saveFloor(local, folderName, block); }},
                                                         1,
                                                         slowSave ? 5
                                                         : clones ? 31
                                                                  : 15);
        for (auto _ : state)
            open();
        bench::reportRatio(state, label("Open", size, folder) + " vs a positioned read + decoding",
                           openTimes[0], openTimes[1], 1.2);
        bench::reportRatio(
            state, label("Save", size, folder) + " vs clone-or-copy + fdatasync + rename + folder sync",
            saveTimes[0], saveTimes[1], 1.1);
        if (memory) {
            reportMemory(label("Open peak memory", size, folder), peakAbove(open), 2 * MiB);
            reportMemory(label("Save peak memory", size, folder), peakAbove(save), 2 * MiB);
        }
        QFile::remove(path);
    })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const bench::DiskFolder disk(QStringLiteral("bench_files"));
    if (!disk.isValid()) {
        std::fprintf(stderr, "bench_files: cannot make a folder to measure in\n");
        return 1;
    }
    const bench::Folder onDisk = disk.folder();
    std::printf("Measured in %s, on %s%s\n", qPrintable(onDisk.path), qPrintable(onDisk.fileSystem),
                onDisk.fileSystem == u"tmpfs" ? " (memory, not a disk: the figures say little)" : "");
    for (const qint64 size : Sizes)
        registerSize(onDisk, size, size == Sizes[std::size(Sizes) - 1]);

    const bench::XfsImage xfs(QDir::currentPath());
    if (xfs.mounted()) {
        std::printf("And on an XFS image with reflinks, loop-mounted at %s\n", qPrintable(xfs.folder().path));
        for (const qint64 size : Sizes)
            registerSize(xfs.folder(), size, false);
    } else {
        std::printf("XFS with reflinks: skipped, %s\n", qPrintable(xfs.whyNot()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
