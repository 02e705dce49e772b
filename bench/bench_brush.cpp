// A brush press in the real window (paint one pixel, record the step and
// redraw the view) against the engine's zoom drawing alone, which the press
// draws with: both timed in this run, in turn.

#include "BenchMain.h"
#include "Ratio.h"

#include "engine/Image.h"
#include "engine/Layout.h"
#include "engine/Zoom.h"
#include "gui/Unit1.h"

#include <QAction>
#include <QApplication>

using namespace mirolan::gui;

namespace {

// Presses walking over the view, each with the button that changes the pixel
// under it: the left on background, the right on ink. A press that changes
// nothing makes no step and draws nothing, and would flatter the figure.
class Presses
{
public:
    void next(TForm1 &form)
    {
        const int x = (mStep * 37) % mirolan::engine::ZoomWidth;
        const int y = (mStep * 13) % mirolan::engine::ZoomHeight;
        const mirolan::engine::Cell cell = mirolan::engine::zoomToCell(x, y);
        const bool ink = mirolan::engine::isInk(form.document().strip().pixel(cell.x, cell.y));
        form.ZoomMouseDown(ink ? Qt::RightButton : Qt::LeftButton, x, y);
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
    mirolan::engine::Image zoom;
    const auto press = [&] { presses.next(form); };
    const auto draw = [&] { mirolan::engine::drawZoom(form.document().strip(), grid, zoom); };
    const auto times = bench::interleavedMedians({press, draw}, 200, 21);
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
