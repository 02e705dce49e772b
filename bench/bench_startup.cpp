// Start-up to a shown window: the main window with its About box against a bare
// QMainWindow, both built, shown and painted the same way, side by side.
//
// In one process, many rounds of construct + show + first paint: what the
// program's own code costs each time, against a window that holds nothing.
//
// As whole processes, the figure a user feels: this program starts itself once
// per round with a hidden first argument, to show the editor or a bare window
// and end at the first paint; loading Qt, the platform and the translation
// count on both sides. The first text a process lays out makes Qt build its
// font database, which the editor cannot avoid and a window without text never
// pays. On a desktop platform (xcb) Qt's theme already pays it for both sides;
// on offscreen only the editor does. So the bare window is also measured with
// one label of text, which puts the font database on both sides everywhere.
#include "Ratio.h"

#include "gui/Application.h"
#include "gui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

using namespace mirolan::gui;

namespace {

// Shows `window` and returns once it has painted for the first time.
void showUntilPainted(QWidget *window)
{
    struct PaintWatch : QObject
    {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    window->installEventFilter(&watch);
    window->show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window->removeEventFilter(&watch);
}

void startEditor()
{
    const auto form = makeForms();
    showUntilPainted(form.get());
}

void startBare()
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(TForm1::applicationTitle());
    showUntilPainted(window.get());
}

void startBareWithText()
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(TForm1::applicationTitle());
    window->setCentralWidget(new QLabel(TForm1::applicationTitle()));
    showUntilPainted(window.get());
}

const char EditorMode[] = "--startup-editor";
const char BareMode[] = "--startup-bare";
const char TextMode[] = "--startup-text";

void InProcessVsBareWindow(benchmark::State &state)
{
    startEditor();  // the first of each loads what a process loads once
    startBare();
    const double baseline = bench::bestSeconds(startBare, 20, 9);
    const double editor = bench::bestSeconds(startEditor, 20, 9);
    for (auto _ : state)
        startEditor();
    bench::reportRatio(state, "start-up in process: editor vs bare QMainWindow", editor, baseline);
}
BENCHMARK(InProcessVsBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

double processSeconds(const char *mode)
{
    QElapsedTimer timer;
    timer.start();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        return 1e9;
    return double(timer.nsecsElapsed()) / 1e9;
}

void ProcessVsBareWindow(benchmark::State &state)
{
    // Alternated, so that a busy moment of the machine falls on every side.
    double bare = 1e300, text = 1e300, editor = 1e300;
    for (int round = 0; round < 15; ++round) {
        bare = std::min(bare, processSeconds(BareMode));
        text = std::min(text, processSeconds(TextMode));
        editor = std::min(editor, processSeconds(EditorMode));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(processSeconds(EditorMode));
    bench::reportRatio(state, "start-up as a process: editor vs bare QMainWindow", editor, bare, 1.3);
    bench::reportRatio(state, "start-up as a process: editor vs bare QMainWindow with a label", editor, text,
                       1.3);
}
BENCHMARK(ProcessVsBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A child started by ProcessVsBareWindow: start one way, paint, end.
    const std::pair<const char *, void (*)()> modes[] = {
        {EditorMode, startEditor}, {BareMode, startBare}, {TextMode, startBareWithText}};
    for (const auto &[mode, start] : modes) {
        if (argc == 2 && std::strcmp(argv[1], mode) == 0) {
            QApplication app(argc, argv);
            setUpApplication(app);  // as the program starts, on every side
            start();
            return 0;
        }
    }

    QApplication app(argc, argv);
    // The figures differ between platforms: say which one they were taken on.
    std::printf("start-up measured on the %s platform\n", qPrintable(QGuiApplication::platformName()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
