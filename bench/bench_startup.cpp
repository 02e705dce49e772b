// Start-up to a shown window: the editor against a minimal Qt window with the
// editor's caption, size and one label of its text, the toolkit's Russian
// translation loaded on both sides.
//
// As whole processes, the figure a user feels: startup_editor, the program's
// own start linked as the program is, against startup_floor, a separate
// program of that minimal window that shares nothing with the editor; each
// ends at its first paint and is timed from its start until it is reaped, the
// two in turn.
//
// In one process, what the program's own code costs each time it builds and
// shows its windows: the editor's construct + show + first paint against the
// same minimal window's, in turn.

#include "FirstPaint.h"
#include "Process.h"
#include "Ratio.h"

#include "gui/Application.h"
#include "gui/Unit1.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

using namespace mirolan::gui;

namespace {

// What the minimal window copies from the editor's.
struct Looks
{
    QString caption;
    QString label;
    QSize size;
};

Looks editorLooks()
{
    const auto form = makeForms();
    bench::showUntilPainted(form.get());
    const auto *label = form->findChild<QLabel *>(QStringLiteral("spPanel0"));
    return {form->windowTitle(), label ? label->text() : form->windowTitle(), form->size()};
}

void startEditor()
{
    const auto form = makeForms();
    bench::showUntilPainted(form.get());
}

void startMinimal(const Looks &looks)
{
    QMainWindow window;
    window.setWindowTitle(looks.caption);
    window.setCentralWidget(new QLabel(looks.label));
    window.setFixedSize(looks.size);
    bench::showUntilPainted(&window);
}

// The editor's widgets, actions and images may cost twice what the window
// itself does, no more.
constexpr double InProcessLimit = 3.0;

void InProcessVsMinimalWindow(benchmark::State &state)
{
    const Looks looks = editorLooks();
    const auto times = bench::interleavedMedians({startEditor, [&] { startMinimal(looks); }}, 10, 15);
    for (auto _ : state)
        startEditor();
    bench::reportRatio(state, "start-up in process: editor vs a minimal window", times[0], times[1],
                       InProcessLimit);
}
BENCHMARK(InProcessVsMinimalWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

void ProcessVsMinimalProgram(benchmark::State &state)
{
    const Looks looks = editorLooks();
    const std::vector<std::string> editor = {STARTUP_EDITOR};
    const std::vector<std::string> minimal = {STARTUP_FLOOR, looks.caption.toStdString(),
                                              looks.label.toStdString(), std::to_string(looks.size.width()),
                                              std::to_string(looks.size.height())};
    std::printf("the minimal window: «%s», a label «%s», %d x %d\n", qPrintable(looks.caption),
                qPrintable(looks.label), looks.size.width(), looks.size.height());
    const auto run = [](const std::vector<std::string> &program) {
        return [&program] { bench::runSeconds(program); };
    };
    const auto times = bench::interleavedMedians({run(editor), run(minimal)}, 1, 31);
    for (auto _ : state)
        bench::runSeconds(editor);
    bench::reportRatio(state, "start-up as a process: editor vs a minimal Qt program", times[0], times[1],
                       1.15);
}
BENCHMARK(ProcessVsMinimalProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A session's runtime folder, which a bare display server's session does not
    // make: without one every process of Qt says so on stderr.
    const QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QApplication app(argc, argv);
    setUpApplication(app);
    // The figures differ between platforms: say which one they were taken on.
    std::printf("start-up measured on the %s platform\n", qPrintable(QGuiApplication::platformName()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
