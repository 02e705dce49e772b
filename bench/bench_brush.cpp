// A brush press in the real window (paint one pixel and redraw the view)
// against the zoom drawing alone, both timed in this run, in turn.

#include "BenchMain.h"
#include "Ratio.h"

#include "core/GlyphStrip.h"
#include "core/ZoomView.h"
#include "gui/Unit1.h"

#include <QAction>
#include <QApplication>

using namespace mirolan::gui;

namespace {

// Left and right presses walking over the view, so each one changes a pixel.
class Presses
{
public:
    void next(TForm1 &form)
    {
        const int x = (mStep * 37) % mirolan::ZoomWidth;
        const int y = (mStep * 13) % mirolan::ZoomHeight;
        form.ZoomMouseDown(mStep % 2 == 0 ? Qt::LeftButton : Qt::RightButton, x, y);
        ++mStep;
    }

private:
    int mStep = 0;
};

void pressWithGrid(benchmark::State &state, bool grid)
{
    TForm1 form;
    form.Enable();
    form.show();  // so the redraw schedules real repaints of both images
    form.findChild<QAction *>(QStringLiteral("brach"))->trigger();
    if (grid)
        form.findChild<QAction *>(QStringLiteral("Rehot"))->trigger();

    Presses presses;
    QImage zoom;
    const auto times = bench::interleavedMedians(
        {[&] { presses.next(form); }, [&] { mirolan::drawZoom(form.strip(), grid, zoom); }}, 200, 21);
    for (auto _ : state)
        presses.next(form);
    bench::reportRatio(
        state, grid ? "brush press, grid on, vs zoom drawing" : "brush press, grid off, vs zoom drawing",
        times[0], times[1], 1.5);
}

void BrushPressVsZoomDrawing(benchmark::State &state)
{
    pressWithGrid(state, false);
}
BENCHMARK(BrushPressVsZoomDrawing)->Iterations(1);

void BrushPressWithGridVsZoomDrawing(benchmark::State &state)
{
    pressWithGrid(state, true);
}
BENCHMARK(BrushPressWithGridVsZoomDrawing)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QApplication>(argc, argv);
}
