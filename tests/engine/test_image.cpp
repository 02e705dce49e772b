/*
 * Checks the operations on the strip and the scratch image, pixel by pixel or against whole
 * images. copyWindow must cut a strip-sized window at any offset and give Background where the
 * window leaves the scratch image. Blanking must stay within its bounds, and a strip of the wrong
 * size must be left as it was.
 */
#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Layout.h"

#include <doctest/doctest.h>

using namespace mirolan::engine;

namespace {

// A scratch image whose every pixel tells its place.
Image numberedScratch(int width, int height)
{
    Image scratch(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scratch.setPixel(x, y, rgb(x, y, 1));
    return scratch;
}

} // namespace

TEST_CASE("the window copied from the scratch image at any offset")
{
    const Image scratch = numberedScratch(ScratchWidth, ScratchHeight);
    struct Row
    {
        int sx, sy;
    };
    const Row rows[] = {{0, 0},
                        {3, -2},
                        {-5, 7},
                        {ScratchWidth - 100, 40},
                        {ScratchWidth, 0},
                        {-StripWidth, 0},
                        {0, ScratchHeight},
                        {-2147483647 - 1, 2147483647},
                        {2147483647, -5}};
    for (const Row &row : rows) {
        CAPTURE(row.sx);
        CAPTURE(row.sy);
        Image strip = newStrip();
        // Pixels outside the scratch image must be written as Background, not skipped; a skipped
        // one would keep this ink and be caught.
        strip.fill(Ink);
        copyWindow(scratch, row.sx, row.sy, strip);
        for (int y = 0; y < StripHeight; ++y)
            for (int x = 0; x < StripWidth; ++x) {
                // Widened before adding, since 2147483647 + 1 would overflow an int.
                const long long fx = static_cast<long long>(row.sx) + x;
                const long long fy = static_cast<long long>(row.sy) + y;
                const bool inside = fx >= 0 && fy >= 0 && fx < ScratchWidth && fy < ScratchHeight;
                const Rgb expected = inside ? scratch.pixel(int(fx), int(fy)) : Background;
                if (strip.pixel(x, y) != expected) {
                    // FAIL_CHECK does not stop the test, so the return keeps one bad offset from
                    // reporting up to 180 x 32 pixels.
                    FAIL_CHECK("pixel " << x << "," << y);
                    return;
                }
            }
    }
}

TEST_CASE("Clear blanks the strip and only the first 460 columns of the scratch image")
{
    // The three extra rows make row ScratchHeight readable, which shows that blanking stops above
    // it.
    Image scratch(ScratchWidth, ScratchHeight + 3, Ink);
    blankScratch(scratch);
    CHECK(scratch.pixel(ScratchBlankWidth - 1, ScratchHeight - 1) == Background);
    CHECK(scratch.pixel(ScratchBlankWidth, 0) == Ink);
    CHECK(scratch.pixel(0, ScratchHeight) == Ink);
    // Narrower than the 460 columns, so blanking has to be clipped to the image.
    Image small(10, 5, Ink);
    blankScratch(small);
    CHECK(small == Image(10, 5));
}

TEST_CASE("a strip of the wrong size is refused before a pixel is touched")
{
    Image wrong(StripWidth, StripHeight - 1, Ink);
    CHECK_THROWS_AS(blankStrip(wrong), Error);
    CHECK_THROWS_AS(copyWindow(newScratch(), 0, 0, wrong), Error);
    CHECK(wrong == Image(StripWidth, StripHeight - 1, Ink));
    CHECK_THROWS_AS(Image(-1, 3), Error);
}
