// mirolan-cli as the whole process a user runs, against floors that are whole
// processes too: cli_floor, which links the C library alone and does only what
// the command must.
//
// show, at 9.3 MB, 1 GB and a sparse 2 GB: a positioned read of the block and
// the same 32 lines, byte for byte (checked before the timing). The tool is
// linked as the distribution links its programs, the shared C++ runtime and
// libpng loaded at its start, which the floor does without: 2.5 times.
// import, on the build's disk and, as root, on an XFS image with reflinks:
// the same durable steps (a clone or a copy in the kernel, the block,
// fdatasync, the rename, a sync of the folder), against the floor loading the
// same libraries at its start as the tool, so that the figure prices the
// save, not the start (a clone on XFS takes 2 ms, of which the shared C++
// runtime's start would be a third). The tool reads and checks a picture as
// well and reads the block back; the floor does neither.
// find, over 2 GB in the page cache: against cat FILE > /dev/null, which reads
// the same bytes and does nothing with them; its peak memory at 9.3 MB and
// 2 GB, which must be the same.

#include "BenchMain.h"
#include "Disk.h"
#include "Process.h"
#include "Ratio.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string Cli = MIROLAN_CLI;
const std::string Floor = CLI_FLOOR;
const std::string FloorLinked = CLI_FLOOR_LINKED;

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// The firmware sizes show is measured at.
struct ShowCase
{
    qint64 size;
    bool sparse;
};
const ShowCase ShowCases[] = {{9'300'000, false}, {1'000'000'000, false}, {2'000'000'000, true}};

void registerShow(const bench::Folder &folder, const ShowCase &file)
{
    const std::string name = "show " + bench::sizeName(file.size) + (file.sparse ? " sparse" : "") + " on "
                             + folder.fileSystem.toStdString();
    bench::registerBenchmark("Cli/" + name,
                             [folder, file, name](benchmark::State &state) {
        const QDir dir(folder.path);
        const std::string firmware = local(dir.filePath(QStringLiteral("show.bin")));
        bench::writeFirmware(QString::fromStdString(firmware), file.size, file.sparse);

        const std::string toolText = local(dir.filePath(QStringLiteral("tool.txt")));
        const std::string floorText = local(dir.filePath(QStringLiteral("floor.txt")));
        bench::runSeconds({Cli, "show", firmware}, toolText);
        bench::runSeconds({Floor, "show", firmware}, floorText);
        if (fixtures::readFile(QString::fromStdString(toolText))
            != fixtures::readFile(QString::fromStdString(floorText)))
            state.SkipWithError("the floor does not print what mirolan-cli show prints");

        const auto times = bench::interleavedMedians({[&] { bench::runSeconds({Cli, "show", firmware}); },
                                                      [&] { bench::runSeconds({Floor, "show", firmware}); }},
                                                     5, 15);
        for (auto _ : state)
            bench::runSeconds({Cli, "show", firmware});
        bench::reportRatio(state, "mirolan-cli " + name + " vs a C program: pread + the same bytes", times[0],
                           times[1], 2.5);
        QFile::remove(QString::fromStdString(firmware));
    })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

void registerImport(const bench::Folder &folder, qint64 size)
{
    const std::string name = "import " + bench::sizeName(size) + " on " + folder.fileSystem.toStdString();
    bench::registerBenchmark("Cli/" + name,
                             [folder, size, name](benchmark::State &state) {
        const QDir dir(folder.path);
        // Each side its own firmware; the tool's pictures come from two other
        // firmwares through its own export, so that every import writes a new
        // block.
        const std::string firmware = local(dir.filePath(QStringLiteral("import.bin")));
        const std::string floorFirmware = local(dir.filePath(QStringLiteral("floor.bin")));
        bench::writeFirmware(QString::fromStdString(firmware), size);
        bench::writeFirmware(QString::fromStdString(floorFirmware), size);
        std::vector<std::string> pictures;
        for (const quint32 seed : {1U, 2U}) {
            const QString source = dir.filePath(QStringLiteral("picture-%1.bin").arg(seed));
            pictures.push_back(local(dir.filePath(QStringLiteral("picture-%1.bmp").arg(seed))));
            bench::writeFirmware(source, fixtures::FirmwareSize, false, seed);
            bench::runSeconds({Cli, "export", local(source), pictures.back()});
            QFile::remove(source);
        }

        int turn = 0;
        const auto import = [&] {
            ++turn;
            bench::runSeconds({Cli, "import", firmware, pictures[turn % 2]});
        };
        const auto floor = [&] {
            ++turn;
            bench::runSeconds({FloorLinked, "import", floorFirmware, std::to_string(turn)});
        };
        // A clone on XFS takes as long at 1 GB as at 9.3 MB: as many rounds,
        // for a process's time moves by tens of per cent on a shared machine.
        const int rounds = 21;
        const auto times = bench::interleavedMedians({import, floor}, 2, rounds);
        for (auto _ : state)
            import();
        bench::reportRatio(
            state,
            "mirolan-cli " + name
                + " vs a C program with the same libraries: clone or copy + the block + fdatasync + rename + folder sync",
            times[0], times[1], 1.2);
        for (const std::string &path : {firmware, floorFirmware})
            QFile::remove(QString::fromStdString(path));
    })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// The peak resident memory of `command`'s process in KiB, as cli_floor
// measures it.
long peakKilobytes(const std::vector<std::string> &command)
{
    const std::string figure = "peak.txt";
    std::vector<std::string> measured{Floor, "peak"};
    measured.insert(measured.end(), command.begin(), command.end());
    bench::runSeconds(measured, figure);
    const long kilobytes = fixtures::readFile(QString::fromStdString(figure)).trimmed().toLong();
    QFile::remove(QString::fromStdString(figure));
    return kilobytes;
}

void registerFind(const bench::Folder &folder)
{
    const std::string name = "find 2 GB on " + folder.fileSystem.toStdString();
    bench::registerBenchmark("Cli/" + name,
                             [folder, name](benchmark::State &state) {
        const QDir dir(folder.path);
        const std::string small = local(dir.filePath(QStringLiteral("find-small.bin")));
        const std::string large = local(dir.filePath(QStringLiteral("find.bin")));
        bench::writeFirmware(QString::fromStdString(small), 9'300'000);
        bench::writeFirmware(QString::fromStdString(large), 2'000'000'000);
        const std::vector<std::string> cat{"/bin/sh", "-c", "cat \"$0\" > /dev/null", large};
        const auto times = bench::interleavedMedians(
            {[&] { bench::runSeconds({Cli, "find", large}); }, [&] { bench::runSeconds(cat); }}, 2, 11);
        for (auto _ : state)
            bench::runSeconds({Cli, "find", large});
        bench::reportRatio(state, "mirolan-cli " + name + " vs cat FILE > /dev/null, in the page cache",
                           times[0], times[1], 1.5);
        const long smallPeak = peakKilobytes({Cli, "find", small});
        const long largePeak = peakKilobytes({Cli, "find", large});
        std::printf(
            "mirolan-cli find: peak memory %ld KiB at 9.3 MB, %ld KiB at 2 GB (the same at most 1.1x)%s\n",
            smallPeak, largePeak, double(largePeak) <= 1.1 * double(smallPeak) ? "" : "  OVER THE LIMIT");
        state.counters["peak KiB"] = double(largePeak);
        for (const std::string &path : {small, large})
            QFile::remove(QString::fromStdString(path));
    })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const bench::DiskFolder disk(QStringLiteral("bench_cli"));
    if (!disk.isValid()) {
        std::fprintf(stderr, "bench_cli: cannot make a folder to measure in\n");
        return 1;
    }
    const bench::Folder onDisk = disk.folder();
    std::printf("Measured in %s, on %s\n", qPrintable(onDisk.path), qPrintable(onDisk.fileSystem));
    for (const ShowCase &file : ShowCases)
        registerShow(onDisk, file);
    registerImport(onDisk, 9'300'000);
    registerFind(onDisk);

    const bench::XfsImage xfs(QDir::currentPath());
    if (xfs.mounted()) {
        std::printf("And on an XFS image with reflinks, loop-mounted at %s\n", qPrintable(xfs.folder().path));
        for (const qint64 size : {qint64(9'300'000), qint64(1'000'000'000)})
            registerImport(xfs.folder(), size);
    } else {
        std::printf("XFS with reflinks: skipped, %s\n", qPrintable(xfs.whyNot()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
