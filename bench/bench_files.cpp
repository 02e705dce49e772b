// Opening and saving a firmware file of 9.3 MB, each against the bare file
// operations it cannot do without, timed in the same run; and the peak memory
// of each against the size of the file.

#include "Ratio.h"

#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "core/ZoomView.h"
#include "io/FileIo.h"
#include "io/Firmware.h"
#include "support/Fixtures.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mirolan;

namespace {

constexpr qsizetype FirmwareSize = 9'300'000;

// The state the window keeps for the whole run: a firmware file on disk, the
// strip, the scratch image and the zoom picture.
struct Session
{
    QTemporaryDir dir;
    QString firmware = dir.filePath(QStringLiteral("fw.bin"));
    QString plainCopy = dir.filePath(QStringLiteral("plain.bin"));
    QImage strip = newStrip();
    QImage scratch = newScratch();
    QImage zoom{ZoomWidth, ZoomHeight, PixelFormat};

    Session()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary directory");
        io::writeWholeFile(firmware, fixtures::glyphFirmware(4, FirmwareSize));
        open();
    }

    // Open as the window does it: read, clear, decode, redraw.
    void open()
    {
        const QByteArray block = io::readFontBlock(firmware);
        blankStrip(strip);
        blankScratch(scratch);
        DecodeGlyphBlock(block, strip);
        drawZoom(strip, true, zoom);
    }

    void save() { io::saveFirmware(firmware, strip, firmware); }
};

int openOrThrow(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(std::strerror(errno));
    return fd;
}

// The baselines: a file read into one fresh array, and written with a sync,
// with nothing but system calls.
std::unique_ptr<char[]> readPlain(const QString &path, qsizetype &size)
{
    const int fd = openOrThrow(path, O_RDONLY);
    struct stat info{};
    ::fstat(fd, &info);
    size = info.st_size;
    std::unique_ptr<char[]> data(new char[size_t(size)]);
    for (qsizetype done = 0; done < size;) {
        const ssize_t got = ::read(fd, data.get() + done, size_t(size - done));
        if (got <= 0)
            throw std::runtime_error("read failed");
        done += got;
    }
    ::close(fd);
    return data;
}

void writePlain(const QString &path, const char *data, qsizetype size)
{
    const int fd = openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC);
    for (qsizetype done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size_t(size - done));
        if (put <= 0)
            throw std::runtime_error("write failed");
        done += put;
    }
    ::fdatasync(fd);
    ::close(fd);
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

void reportMemory(benchmark::State &state, const char *name, qint64 peak, qint64 fileSize, double limit)
{
    if (peak < 0) {
        std::printf("%s: not measurable here (needs /proc/self/clear_refs and VmHWM)\n", name);
        return;
    }
    const double ratio = double(peak) / double(fileSize);
    state.counters[std::string(name) + " ratio"] = ratio;
    std::printf("%s: %lld bytes above baseline / file %lld bytes = %.3fx (at most %.3fx)%s\n", name,
                static_cast<long long>(peak), static_cast<long long>(fileSize), ratio, limit,
                ratio <= limit ? "" : "  OVER THE LIMIT");
}

Session &session()
{
    static Session s;
    return s;
}

void OpenVsRead(benchmark::State &state)
{
    Session &s = session();
    const double baseline = bench::bestSeconds([&] {
        qsizetype size = 0;
        benchmark::DoNotOptimize(readPlain(s.firmware, size).get());
    }, 20);
    const double open = bench::bestSeconds([&] { s.open(); }, 20);
    for (auto _ : state)
        s.open();
    bench::reportRatio(state, "Open (read, clear, decode, redraw) vs reading the file", open, baseline, 1.3);
}
BENCHMARK(OpenVsRead)->Iterations(1);

void SaveVsReadWriteSync(benchmark::State &state)
{
    Session &s = session();
    const double baseline = bench::bestSeconds([&] {
        qsizetype size = 0;
        const auto data = readPlain(s.firmware, size);
        writePlain(s.plainCopy, data.get(), size);
    }, 5);
    const double save = bench::bestSeconds([&] { s.save(); }, 5);
    for (auto _ : state)
        s.save();
    bench::reportRatio(state,
                       "Save (encode, copy in the kernel, patch, safe write, sync) vs read + write + fdatasync",
                       save, baseline, 1.3);
}
BENCHMARK(SaveVsReadWriteSync)->Iterations(1);

// One copy of the file, and 64 KiB for the bookkeeping around it.
void PeakMemory(benchmark::State &state)
{
    Session &s = session();
    const double limit = 1.0 + 64.0 * 1024 / FirmwareSize;
    qint64 open = -1;
    qint64 save = -1;
    for (auto _ : state) {
        open = peakAbove([&] { s.open(); });
        save = peakAbove([&] { s.save(); });
    }
    reportMemory(state, "Open peak memory", open, FirmwareSize, limit);
    reportMemory(state, "Save peak memory", save, FirmwareSize, limit);
}
BENCHMARK(PeakMemory)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
