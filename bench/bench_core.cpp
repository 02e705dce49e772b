// The codec and the zoom drawing, each against a baseline in the same run.

#include "Ratio.h"

#include "FontBlock.h"
#include "GlyphStrip.h"
#include "ZoomView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

using namespace mirolan;

namespace {

QByteArray randomFirmware()
{
    QByteArray image(FontBlockEnd + 65536, '\0');
    QRandomGenerator random(1);
    for (qsizetype i = FontBlockOffset; i < FontBlockEnd; ++i)
        image[i] = char(random.bounded(256));
    return image;
}

QImage decodedStrip()
{
    QImage strip = newStrip();
    DecodeFontBlock(randomFirmware(), strip);
    return strip;
}

void Decode(benchmark::State &state)
{
    const QByteArray image = randomFirmware();
    QImage strip = newStrip();
    for (auto _ : state) {
        blankStrip(strip);
        DecodeFontBlock(image, strip);
        benchmark::DoNotOptimize(strip.constBits());
    }
}
BENCHMARK(Decode);

// Baseline of both codec directions: touching the same 5,760 strip pixels once.
void PixelSweepBaseline(benchmark::State &state)
{
    QImage strip = decodedStrip();
    for (auto _ : state) {
        unsigned sum = 0;
        for (int y = 0; y < StripHeight; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
            for (int x = 0; x < StripWidth; ++x)
                sum += line[x];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PixelSweepBaseline);

void Encode(benchmark::State &state)
{
    const QImage strip = decodedStrip();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeFontBlock(strip));
}
BENCHMARK(Encode);

void bareDrawImage(const QImage &strip, QImage &zoom)
{
    QPainter painter(&zoom);
    painter.drawImage(QRect(0, 0, ZoomWidth, ZoomHeight), strip);
}

void ZoomDrawingVsDrawImage(benchmark::State &state)
{
    const QImage strip = decodedStrip();
    QImage zoom(ZoomWidth, ZoomHeight, PixelFormat);
    const double baseline = bench::bestSeconds([&] { bareDrawImage(strip, zoom); }, 2000);
    const double plain = bench::bestSeconds([&] { drawZoom(strip, false, zoom); }, 2000);
    const double grid = bench::bestSeconds([&] { drawZoom(strip, true, zoom); }, 2000);
    for (auto _ : state)
        drawZoom(strip, true, zoom);
    bench::reportRatio(state, "zoom drawing, grid off, vs bare 4x drawImage", plain, baseline, 1.5);
    bench::reportRatio(state, "zoom drawing, grid on, vs bare 4x drawImage", grid, baseline, 1.5);
}
BENCHMARK(ZoomDrawingVsDrawImage)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
