// The engine's codec and zoom drawing, each against a floor written from the
// layout alone and timed in the same run, the two in turn. No Qt: these are
// the engine's own figures, whichever front end draws them.

#include "Ratio.h"

#include "engine/Codec.h"
#include "engine/Image.h"
#include "engine/Layout.h"
#include "engine/Zoom.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace mirolan::engine;

namespace {

// Glyph bytes that look random and are the same in every run: a xorshift
// sequence from a fixed start.
std::vector<Byte> randomFirmware()
{
    std::vector<Byte> image(std::size_t(FontBlockEnd) + 65536, 0);
    std::uint32_t state = 2463534242U;
    for (auto i = std::size_t(FontBlockOffset); i < std::size_t(FontBlockEnd); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image[i] = Byte(state >> 24);
    }
    return image;
}

Image decodedStrip()
{
    Image strip = newStrip();
    decodeImage(randomFirmware(), strip);
    return strip;
}

// The codec's floors: each strip pixel set once from its bit, row after row;
// each bit of the block set once from its pixel, the width bytes put in
// between.
void decodeFloor(const Byte *block, Image &strip)
{
    Rgb *out = strip.data();
    for (int y = 0; y < StripHeight; ++y) {
        const Byte *page = block + (y / PageRows) * CellWidth;
        const unsigned bit = 1U << (y % PageRows);
        for (int glyph = 0; glyph < GlyphCount; ++glyph, page += GlyphStride) {
            for (int x = 0; x < CellWidth; ++x)
                *out++ = (page[x] & bit) ? Ink : Background;
        }
    }
    benchmark::DoNotOptimize(strip.data());
}

void encodeFloor(const Image &strip, Block &block)
{
    block.fill(0);
    for (int glyph = 0; glyph + 1 < GlyphCount; ++glyph)
        block[glyph * GlyphStride + GlyphBytes] = WidthByte;
    const Rgb *in = strip.data();
    for (int y = 0; y < StripHeight; ++y) {
        Byte *page = block.data() + (y / PageRows) * CellWidth;
        const unsigned bit = 1U << (y % PageRows);
        for (int glyph = 0; glyph < GlyphCount; ++glyph, page += GlyphStride) {
            for (int x = 0; x < CellWidth; ++x)
                page[x] |= isInk(*in++) ? bit : 0;
        }
    }
    benchmark::DoNotOptimize(block.data());
}

// Decoding as a read does it, the strip blanked first, and encoding, against
// their floors.
void CodecVsFloors(benchmark::State &state)
{
    const std::vector<Byte> image = randomFirmware();
    const Byte *block = image.data() + FontBlockOffset;
    const Image strip = decodedStrip();
    Image decoded = newStrip();
    Image floorDecoded = newStrip();
    Block floorBlock{};
    const auto decode = [&] {
        blankStrip(decoded);
        decodeImage(image, decoded);
        benchmark::DoNotOptimize(decoded.data());
    };
    const auto times = bench::interleavedMedians({decode, [&] { decodeFloor(block, floorDecoded); },
                                                  [&] { benchmark::DoNotOptimize(encodeBlock(strip)); },
                                                  [&] { encodeFloor(strip, floorBlock); }},
                                                 2000, 21);
    if (decoded != floorDecoded || encodeBlock(strip) != floorBlock)
        state.SkipWithError("a floor does not give what the codec gives");
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeBlock(strip));
    bench::reportRatio(state, "decode the block vs setting each pixel from its bit", times[0], times[1], 1.5);
    bench::reportRatio(state, "encode the block vs setting each bit from its pixel", times[2], times[3], 1.5);
}
BENCHMARK(CodecVsFloors)->Iterations(1);

void Decode(benchmark::State &state)
{
    const std::vector<Byte> image = randomFirmware();
    Image strip = newStrip();
    for (auto _ : state) {
        blankStrip(strip);
        decodeImage(image, strip);
        benchmark::DoNotOptimize(strip.data());
    }
}
BENCHMARK(Decode);

void Encode(benchmark::State &state)
{
    const Image strip = decodedStrip();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeBlock(strip));
}
BENCHMARK(Encode);

// The zoom's floor: each strip row expanded once into the first of its four
// zoom rows, and that row copied to the three below. No grid, no checks, no
// painting: the least a 4x view must write.
void rowCopyFloor(const Image &strip, Image &zoom)
{
    const Rgb *in = strip.data();
    Rgb *first = zoom.data();
    for (int y = 0; y < StripHeight; ++y, in += StripWidth, first += ZoomFactor * ZoomWidth) {
        for (int x = 0; x < StripWidth; ++x)
            std::fill_n(first + x * ZoomFactor, ZoomFactor, in[x]);
        for (int r = 1; r < ZoomFactor; ++r)
            std::memcpy(first + std::ptrdiff_t(r) * ZoomWidth, first, ZoomWidth * sizeof(Rgb));
    }
    benchmark::DoNotOptimize(zoom.data());
}

void ZoomDrawingVsRowCopy(benchmark::State &state)
{
    const Image strip = decodedStrip();
    Image floorZoom(ZoomWidth, ZoomHeight);
    Image zoom(ZoomWidth, ZoomHeight);
    const auto draw = [&](bool grid) {
        drawZoom(strip, grid, zoom);
        benchmark::DoNotOptimize(zoom.data());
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
