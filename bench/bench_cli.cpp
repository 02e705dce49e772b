// mirolan-cli import of a 9.3 MB firmware, its check before the rename included,
// against what copying the file to disk durably costs anyway: cp, then sync of
// the copy and of its folder (which a save syncs so that its rename lasts).

#include "BenchMain.h"
#include "Ratio.h"

#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qsizetype FirmwareSize = 9'300'000;

void runProcess(const QString &program, const QStringList &arguments, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
}

// A picture of random glyphs, different for each seed.
void writePicture(const QString &path, quint32 seed)
{
    QImage strip = mirolan::newStrip();
    QRandomGenerator random(seed);
    for (int y = 0; y < mirolan::StripHeight; ++y)
        for (int x = 0; x < mirolan::StripWidth; ++x)
            if (random.bounded(2))
                strip.setPixel(x, y, mirolan::Ink);
    if (!fixtures::writeBmp(path, strip))
        qFatal("cannot write %s", qPrintable(path));
}

void ImportVsCopyAndSync(benchmark::State &state)
{
    // On the disk the build lives on, not a memory-backed /tmp, so that both
    // sides pay for real writes.
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench_cli-XXXXXX")));
    if (!dir.isValid())
        qFatal("cannot make a temporary directory");
    if (!fixtures::writeFile(dir.filePath(QStringLiteral("fw.bin")), fixtures::firmwareImage(FirmwareSize)))
        qFatal("cannot write the firmware");
    writePicture(dir.filePath(QStringLiteral("a.bmp")), 1);
    writePicture(dir.filePath(QStringLiteral("b.bmp")), 2);

    const QString cli = QStringLiteral(MIROLAN_CLI);
    const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    const QString sync = QStandardPaths::findExecutable(QStringLiteral("sync"));
    bool flip = false;
    // Each import changes the glyphs, so every run really writes a new block.
    const auto import = [&] {
        flip = !flip;
        const QString picture = flip ? QStringLiteral("a.bmp") : QStringLiteral("b.bmp");
        runProcess(cli, {QStringLiteral("import"), QStringLiteral("fw.bin"), picture}, dir.path());
    };
    const auto copyAndSync = [&] {
        runProcess(cp, {QStringLiteral("fw.bin"), QStringLiteral("copy.bin")}, dir.path());
        runProcess(sync, {QStringLiteral("copy.bin"), QStringLiteral(".")}, dir.path());
    };
    const auto start = [&] { runProcess(cli, {QStringLiteral("--version")}, dir.path()); };

    // Rounds taken in turn, so that a busy moment of the machine hits both sides.
    double baseline = 1e300, measured = 1e300, started = 1e300;
    for (int round = 0; round < 7; ++round) {
        baseline = std::min(baseline, bench::bestSeconds(copyAndSync, 2, 1));
        measured = std::min(measured, bench::bestSeconds(import, 2, 1));
        started = std::min(started, bench::bestSeconds(start, 2, 1));
    }
    for (auto _ : state)
        import();
    bench::reportRatio(state,
                       "mirolan-cli import of 9.3 MB, checked, vs cp + sync of the copy and its folder",
                       measured, baseline, 2.0);
    // Where the time goes: a Qt Gui process takes this long before it reads a byte.
    std::printf("  of which starting the process (mirolan-cli --version): %.3g s\n", started);
    state.counters["start"] = started;
}
BENCHMARK(ImportVsCopyAndSync)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
