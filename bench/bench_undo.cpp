// The undo history: undoing a brush press against the press itself, both
// timed in this run; and the memory 200 font choices hold in the history
// against the image bytes those steps cannot do without, measured alike.

#include "BenchMain.h"
#include "Ratio.h"

#include "core/GlyphStrip.h"
#include "gui/Unit1.h"
#include "support/Glyphs.h"
#include "support/ModalAnswers.h"

#include <QAction>
#include <QApplication>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace mirolan::gui;

namespace {

constexpr int Steps = TForm1::UndoSteps;

// A window in the editing state with the brush on and a blank strip.
struct Window
{
    TForm1 form;
    mirolan::engine::Document *history = nullptr;
    QAction *undo = nullptr;

    Window()
    {
        form.Enable();
        form.show();  // so that redraws schedule real repaints
        form.findChild<QAction *>(QStringLiteral("brach"))->trigger();
        history = &form.document();
        undo = form.findChild<QAction *>(QStringLiteral("undo"));
    }
};

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Presses that each ink a blank pixel, a new one every time, then as many
// undos (Ctrl+Z's action), which leave the strip blank again for the next
// round: the two in turn, and the median of the rounds of each.
void UndoOfPressVsPress(benchmark::State &state)
{
    Window window;
    const auto press = [&](int i) {
        const int cell = i * 7;  // far enough apart to touch all ten glyphs
        window.form.ZoomMouseDown(Qt::LeftButton, (cell % mirolan::StripWidth) * mirolan::ZoomFactor,
                                  (cell / mirolan::StripWidth) * mirolan::ZoomFactor);
    };
    std::vector<double> pressTimes;
    std::vector<double> undoTimes;
    for (auto _ : state) {
        for (int round = 0; round < 15; ++round) {
            window.history->clearHistory();
            const double pressed = seconds([&] {
                for (int i = 0; i < Steps; ++i)
                    press(i);
            });
            if (window.history->stepCount() != std::size_t(Steps))
                state.SkipWithError("a press made no step");
            const double undone = seconds([&] {
                for (int i = 0; i < Steps; ++i)
                    window.undo->trigger();
            });
            pressTimes.push_back(pressed / Steps);
            undoTimes.push_back(undone / Steps);
        }
    }
    bench::reportRatio(state, "undo of a brush press vs the press", bench::median(undoTimes),
                       bench::median(pressTimes), 1.5);
}
BENCHMARK(UndoOfPressVsPress)->Iterations(1);

// Bytes the heap hands out now, small blocks and mapped ones alike.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// 200 font choices through the real dialog, each a different size, so each
// step holds a strip and a scratch image of its own. Held: what clearing the
// history gives back. Floor: the heap taken by as many detached copies of a
// strip and a scratch image.
void FontHistoryMemory(benchmark::State &state)
{
    Window window;
    const auto choose = [&](int i) {
        const QFont font(QStringLiteral("DejaVu Sans"), 8 + i % 24);
        modal::run(&window.form, QStringLiteral("font2"), {modal::chooseFont(font)});
    };
    qint64 held = 0;
    qint64 floor = 0;
    for (auto _ : state) {
        for (int i = 0; i < 24; ++i)  // fonts and glyph caches loaded before measuring
            choose(i);
        window.history->clearHistory();
        for (int i = 0; i < Steps; ++i)
            choose(i);
        if (window.history->stepCount() != std::size_t(Steps))
            state.SkipWithError("a font choice made no step");
        const qint64 full = heapInUse();
        window.history->clearHistory();
        held = full - heapInUse();

        const qint64 before = heapInUse();
        {
            std::vector<QImage> images;
            images.reserve(2 * Steps);
            for (int i = 0; i < Steps; ++i) {
                images.push_back(window.form.strip().copy());
                images.push_back(window.form.scratch().copy());
            }
            floor = heapInUse() - before;
        }
    }
    const double limit = 48.0 * 1024 * 1024;
    const double ratio = double(held) / double(floor);
    state.counters["held MB"] = double(held) / (1024 * 1024);
    state.counters["ratio"] = ratio;
    std::printf("history of %d font choices: %.1f MB held / floor %.1f MB (%d strips and scratch images) "
                "= %.2fx; at most 48 MB%s\n",
                Steps, double(held) / (1024 * 1024), double(floor) / (1024 * 1024), Steps, ratio,
                held <= limit ? "" : "  OVER THE LIMIT");
}
BENCHMARK(FontHistoryMemory)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
