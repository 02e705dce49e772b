// The codec and the zoom drawing, each against a floor timed in the same run,
// the two in turn.

#include "BenchMain.h"
#include "Ratio.h"

#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "core/ZoomView.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// The codec's floors, written from the layout alone: each strip pixel set
// once from its bit, row after row; each bit of the block set once from its
// pixel, the width bytes put in between.
void decodeFloor(const char *block, QImage &strip)
{
    auto *out = reinterpret_cast<QRgb *>(strip.bits());
    for (int y = 0; y < StripHeight; ++y) {
        const auto *page = reinterpret_cast<const std::uint8_t *>(block) + (y / PageRows) * CellWidth;
        const unsigned bit = 1U << (y % PageRows);
        for (int glyph = 0; glyph < GlyphCount; ++glyph, page += GlyphStride) {
            for (int x = 0; x < CellWidth; ++x)
                *out++ = (page[x] & bit) ? Ink : Background;
        }
    }
    benchmark::DoNotOptimize(strip.constBits());
}

void encodeFloor(const QImage &strip, QByteArray &block)
{
    auto *bytes = reinterpret_cast<std::uint8_t *>(block.data());
    std::memset(bytes, 0, BlockLength);
    for (int glyph = 0; glyph + 1 < GlyphCount; ++glyph)
        bytes[glyph * GlyphStride + GlyphBytes] = WidthByte;
    const auto *in = reinterpret_cast<const QRgb *>(strip.constBits());
    for (int y = 0; y < StripHeight; ++y) {
        std::uint8_t *page = bytes + (y / PageRows) * CellWidth;
        const unsigned bit = 1U << (y % PageRows);
        for (int glyph = 0; glyph < GlyphCount; ++glyph, page += GlyphStride) {
            for (int x = 0; x < CellWidth; ++x)
                page[x] |= isInk(*in++) ? bit : 0;
        }
    }
    benchmark::DoNotOptimize(block.constData());
}

void CodecVsFloors(benchmark::State &state)
{
    const QByteArray image = randomFirmware();
    const char *block = image.constData() + FontBlockOffset;
    const QImage strip = decodedStrip();
    QImage decoded = newStrip();
    QImage floorDecoded = newStrip();
    QByteArray floorBlock(BlockLength, '\0');
    const auto decode = [&] {
        blankStrip(decoded);
        DecodeFontBlock(image, decoded);
        benchmark::DoNotOptimize(decoded.constBits());
    };
    const auto times = bench::interleavedMedians({decode, [&] { decodeFloor(block, floorDecoded); },
                                                  [&] { benchmark::DoNotOptimize(EncodeFontBlock(strip)); },
                                                  [&] { encodeFloor(strip, floorBlock); }},
                                                 2000, 21);
    if (decoded != floorDecoded || EncodeFontBlock(strip) != floorBlock)
        state.SkipWithError("a floor does not give what the codec gives");
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeFontBlock(strip));
    bench::reportRatio(state, "decode the block vs setting each pixel from its bit", times[0], times[1], 1.5);
    bench::reportRatio(state, "encode the block vs setting each bit from its pixel", times[2], times[3], 1.5);
}
BENCHMARK(CodecVsFloors)->Iterations(1);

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

// The zoom's floor: each strip row expanded once into the first of its four
// zoom rows, and that row copied to the three below. No grid, no checks, no
// painting: the least a 4x view must write.
void rowCopyFloor(const QImage &strip, QImage &zoom)
{
    const auto *in = reinterpret_cast<const QRgb *>(strip.constBits());
    auto *out = reinterpret_cast<QRgb *>(zoom.bits());
    for (int y = 0; y < StripHeight; ++y, in += StripWidth) {
        QRgb *first = out + std::ptrdiff_t(y) * ZoomFactor * ZoomWidth;
        for (int x = 0; x < StripWidth; ++x)
            std::fill_n(first + x * ZoomFactor, ZoomFactor, in[x]);
        for (int r = 1; r < ZoomFactor; ++r)
            std::memcpy(first + std::ptrdiff_t(r) * ZoomWidth, first, ZoomWidth * sizeof(QRgb));
    }
    benchmark::DoNotOptimize(zoom.constBits());
}

void ZoomDrawingVsRowCopy(benchmark::State &state)
{
    const QImage strip = decodedStrip();
    QImage floorZoom(ZoomWidth, ZoomHeight, PixelFormat);
    QImage zoom(ZoomWidth, ZoomHeight, PixelFormat);
    const auto draw = [&](bool grid) {
        drawZoom(strip, grid, zoom);
        benchmark::DoNotOptimize(zoom.constBits());
    };
    const auto times = bench::interleavedMedians(
        {[&] { rowCopyFloor(strip, floorZoom); }, [&] { draw(false); }, [&] { draw(true); }}, 2000, 21);
    drawZoom(strip, false, zoom);
    if (zoom != floorZoom)
        state.SkipWithError("the floor draws another view than the zoom without its grid");
    for (auto _ : state)
        draw(true);
    bench::reportRatio(state, "zoom drawing, grid off, vs expanding each row once and copying it", times[1],
                       times[0], 1.5);
    bench::reportRatio(state, "zoom drawing, grid on, vs expanding each row once and copying it", times[2],
                       times[0], 1.5);
}
BENCHMARK(ZoomDrawingVsRowCopy)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks<QGuiApplication>(argc, argv);
}
