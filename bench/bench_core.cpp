// The codec and the zoom drawing, each against a baseline in the same run.

#include "BenchMain.h"
#include "Ratio.h"

#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "core/ZoomView.h"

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

// Baseline of both codec directions: reading and writing the same 5,760 strip
// pixels once each, the least any decoder or encoder must do.
void pixelSweep(QImage &strip)
{
    for (int y = 0; y < StripHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
        for (int x = 0; x < StripWidth; ++x)
            line[x] ^= 1;
    }
    benchmark::DoNotOptimize(strip.constBits());
}

void CodecVsPixelSweep(benchmark::State &state)
{
    const QByteArray image = randomFirmware();
    QImage strip = decodedStrip();
    const double baseline = bench::bestSeconds([&] { pixelSweep(strip); }, 20000);
    QImage target = newStrip();
    const double decode = bench::bestSeconds([&] {
        DecodeFontBlock(image, target);
        benchmark::DoNotOptimize(target.constBits());
    }, 20000);
    strip = decodedStrip();
    const double encode =
        bench::bestSeconds([&] { benchmark::DoNotOptimize(EncodeFontBlock(strip)); }, 20000);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeFontBlock(strip));
    bench::reportRatio(state, "decode the block vs a sweep over the strip", decode, baseline);
    bench::reportRatio(state, "encode the block vs a sweep over the strip", encode, baseline);
}
BENCHMARK(CodecVsPixelSweep)->Iterations(1);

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
    return bench::runBenchmarks<QGuiApplication>(argc, argv);
}
