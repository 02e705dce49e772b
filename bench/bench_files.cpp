// Opening and saving a firmware file of 9.3 MB, 100 MB and 1 GB, each against
// a floor that does only what the command must, timed in the same run on a
// real file system (the build's folder, never tmpfs), which it names: Open
// against a positioned read of the block and its decoding; Save against the
// bare durable steps (clone or copy in the kernel, the block, fdatasync,
// rename, a sync of the folder). Then the same on an XFS image with reflinks,
// loop-mounted where the benchmark runs as root, with a 1 GB Save also against
// `cp --reflink=always` and sync. And the peak memory of Open and Save at 1 GB.

#include "Ratio.h"

#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "io/Firmware.h"
#include "support/Fixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mirolan;

namespace {

constexpr qint64 MiB = 1024 * 1024;
const qint64 Sizes[] = {9'300'000, 100'000'000, 1'000'000'000};

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

int openOrFail(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("open " + path.toStdString());
    return fd;
}

// What a file system is called, from statfs's magic number.
QString fileSystemName(const QString &path)
{
    struct statfs info{};
    if (::statfs(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("unknown");
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
        return QStringLiteral("ext4");
    case 0x58465342:
        return QStringLiteral("xfs");
    case 0x9123683E:
        return QStringLiteral("btrfs");
    case 0x01021994:
        return QStringLiteral("tmpfs");
    default:
        return QStringLiteral("0x") + QString::number(static_cast<unsigned long>(info.f_type), 16);
    }
}

// A firmware of `size` bytes with random glyphs, every byte of it data (no
// holes), written a piece at a time.
void writeFirmware(const QString &path, qint64 size)
{
    const QByteArray head = fixtures::glyphFirmware(4, fixtures::FirmwareSize);
    const int fd = openOrFail(QFile::encodeName(path), O_WRONLY | O_CREAT | O_TRUNC);
    QByteArray piece = fixtures::firmwareImage(8 * MiB);
    for (qint64 at = 0; at < size;) {
        const QByteArray &bytes = at == 0 ? head : piece;
        const qint64 length = std::min<qint64>(bytes.size(), size - at);
        if (::pwrite(fd, bytes.constData(), size_t(length), off_t(at)) != length)
            fail("write " + path.toStdString());
        at += length;
    }
    ::fsync(fd);
    ::close(fd);
}

// Open's floor: the size, the block by one positioned read, and its decoding.
void openFloor(const QByteArray &path, QImage &strip)
{
    const int fd = openOrFail(path, O_RDONLY);
    struct stat status{};
    char block[BlockLength];
    if (::fstat(fd, &status) != 0 || status.st_size < FontBlockEnd
        || ::pread(fd, block, sizeof block, FontBlockOffset) != BlockLength)
        fail("read");
    ::close(fd);
    blankStrip(strip);
    DecodeGlyphBlock(QByteArrayView(block, BlockLength), strip);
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
        fail("mkostemp");
    if (::ioctl(out, FICLONE, in) != 0) {
        for (loff_t from = 0, to = 0; from < status.st_size;) {
            if (::copy_file_range(in, &from, out, &to, size_t(status.st_size - from), 0) <= 0)
                fail("copy_file_range");
        }
    }
    if (::pwrite(out, block.constData(), size_t(block.size()), FontBlockOffset) != block.size()
        || ::fdatasync(out) != 0 || ::rename(temporary.constData(), path.constData()) != 0)
        fail("save");
    ::close(out);
    ::close(in);
    const int dir = openOrFail(folder, O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

void runOrFail(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))
                                  + QStringLiteral(": ")
                                  + QString::fromLocal8Bit(process.readAllStandardError()).trimmed())
                                     .toStdString());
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

// A folder to measure in, on the file system it names.
struct Folder
{
    QString path;
    QString fileSystem;
};

// Rounds of each side taken in turn, so that a busy moment of the machine hits
// both; the best of each.
std::pair<double, double> alternate(const std::function<void()> &measured, const std::function<void()> &floor,
                                    int iterations, int rounds)
{
    double best = 1e300, bestFloor = 1e300;
    for (int r = 0; r < rounds; ++r) {
        bestFloor = std::min(bestFloor, bench::bestSeconds(floor, iterations, 1));
        best = std::min(best, bench::bestSeconds(measured, iterations, 1));
    }
    return {best, bestFloor};
}

std::string label(const char *what, qint64 size, const Folder &folder)
{
    return std::string(what) + " "
           + (size >= 1'000'000'000 ? std::to_string(size / 1'000'000'000) + " GB"
                                    : QString::number(size / 1e6, 'g', 3).toStdString() + " MB")
           + " on " + folder.fileSystem.toStdString();
}

void registerSize(const Folder &folder, qint64 size, bool memory)
{
    const std::string name = label("", size, folder).substr(1);
    benchmark::RegisterBenchmark(("Files/" + name).c_str(),
                                 [folder, size, memory](benchmark::State &state) {
        const QString path = QDir(folder.path).filePath(QStringLiteral("fw-%1.bin").arg(size));
        writeFirmware(path, size);
        const QByteArray local = QFile::encodeName(path);
        const QByteArray folderName = QFile::encodeName(folder.path);
        QImage strip = io::readFirmwareStrip(path);
        QImage floorStrip = newStrip();
        const QByteArray block = EncodeFontBlock(strip);

        const auto open = [&] {
            const QByteArray read = io::readFontBlock(path);
            blankStrip(strip);
            DecodeGlyphBlock(read, strip);
        };
        const auto save = [&] { io::saveFirmware(path, strip, path); };
        const int saveRounds = size >= 1'000'000'000 ? 3 : 5;
        const auto [openTime, openFloorTime] = alternate(open, [&] { openFloor(local, floorStrip); }, 200, 7);
        const auto [saveTime, saveFloorTime] =
            alternate(save, [&] { saveFloor(local, folderName, block); }, 1, saveRounds);
        for (auto _ : state)
            open();
        bench::reportRatio(state,
                           label("Open", size, folder).append(" vs a positioned read + decoding").c_str(),
                           openTime, openFloorTime, 1.2);
        bench::reportRatio(state,
                           label("Save", size, folder)
                               .append(" vs clone-or-copy + fdatasync + rename + folder sync")
                               .c_str(),
                           saveTime, saveFloorTime, folder.fileSystem == u"ext4" ? 1.1 : 0);
        if (folder.fileSystem == u"xfs" && size >= 1'000'000'000) {
            const QString copy = QDir(folder.path).filePath(QStringLiteral("cp.bin"));
            const double cp = bench::bestSeconds([&] {
                runOrFail(QStringLiteral("cp"), {QStringLiteral("--reflink=always"), path, copy});
                runOrFail(QStringLiteral("sync"), {copy});
            }, 1, 3);
            QFile::remove(copy);
            bench::reportRatio(state,
                               label("Save", size, folder).append(" vs cp --reflink=always + sync").c_str(),
                               saveTime, cp, 3.0);
        }
        if (memory) {
            reportMemory(label("Open peak memory", size, folder), peakAbove(open), 2 * MiB);
            reportMemory(label("Save peak memory", size, folder), peakAbove(save), 2 * MiB);
        }
        QFile::remove(path);
    })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// An XFS image with reflinks, loop-mounted beside the build; unmounted and
// removed again when it goes.
class XfsImage
{
public:
    explicit XfsImage(const QString &parent) : mDir(QDir(parent).filePath(QStringLiteral("bench_xfs-XXXXXX")))
    {
        if (::geteuid() != 0) {
            mWhyNot = QStringLiteral("loop-mounting an image needs root");
            return;
        }
        try {
            mImage = mDir.filePath(QStringLiteral("xfs.img"));
            mMount = mDir.filePath(QStringLiteral("mnt"));
            QFile image(mImage);
            if (!image.open(QIODevice::WriteOnly) || !image.resize(4 * 1024 * MiB))
                throw std::runtime_error("cannot make the image file");
            image.close();
            runOrFail(QStringLiteral("mkfs.xfs"),
                      {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("reflink=1"), mImage});
            QDir().mkpath(mMount);
            runOrFail(QStringLiteral("mount"),
                      {QStringLiteral("-o"), QStringLiteral("loop"), mImage, mMount});
            mMounted = true;
        } catch (const std::exception &e) {
            mWhyNot = QString::fromLocal8Bit(e.what());
        }
    }
    ~XfsImage()
    {
        if (mMounted)
            QProcess::execute(QStringLiteral("umount"), {mMount});
    }
    bool mounted() const { return mMounted; }
    QString whyNot() const { return mWhyNot; }
    QString path() const { return mMount; }

private:
    QTemporaryDir mDir;
    QString mImage;
    QString mMount;
    bool mMounted = false;
    QString mWhyNot;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The build's folder: on the disk, where a user's firmware is.
    QTemporaryDir disk(QDir::current().filePath(QStringLiteral("bench_files-XXXXXX")));
    if (!disk.isValid()) {
        std::fprintf(stderr, "bench_files: cannot make a folder to measure in\n");
        return 1;
    }
    const Folder onDisk{disk.path(), fileSystemName(disk.path())};
    std::printf("Measured in %s, on %s%s\n", qPrintable(onDisk.path), qPrintable(onDisk.fileSystem),
                onDisk.fileSystem == u"tmpfs" ? " (memory, not a disk: the figures say little)" : "");
    for (const qint64 size : Sizes)
        registerSize(onDisk, size, size == Sizes[std::size(Sizes) - 1]);

    XfsImage xfs(QDir::currentPath());
    if (xfs.mounted()) {
        const Folder onXfs{xfs.path(), fileSystemName(xfs.path())};
        std::printf("And on an XFS image with reflinks, loop-mounted at %s\n", qPrintable(onXfs.path));
        for (const qint64 size : Sizes)
            registerSize(onXfs, size, false);
    } else {
        std::printf("XFS with reflinks: skipped, %s\n", qPrintable(xfs.whyNot()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
