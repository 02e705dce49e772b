/*
 * Checks the three views made from a strip: the enlarged picture, the text naming the cell under a
 * point, and the plain text of show. The zoom is compared with gridAt, which works out the grid
 * lines separately from drawZoom, and with the strip where no line runs. Strips of the wrong size
 * must be refused.
 */
#include "Fixtures.h"

#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/ShowText.h"
#include "engine/Zoom.h"

#include <doctest/doctest.h>

#include <string>

using namespace mirolan::engine;

namespace {

constexpr Rgb Grey = rgb(200, 200, 200);

// What the grid puts at zoom pixel (x, y), or 0 where the strip shows through.
Rgb gridAt(int x, int y)
{
    // Vertical lines are tested first, so they win where lines cross. Every 18th strip column ends
    // in ink: at x = 71, 72 % 72 is 0. The last column, 719, would match too and is kept grey.
    // Returning 0 for no line needs Ink and Grey to be nonzero.
    if (x % 4 == 3)
        return (x + 1) % 72 == 0 && x != 719 ? Ink : Grey;
    if (y % 4 == 3)
        return Grey;
    return 0;
}

} // namespace

TEST_CASE("the zoom: each strip pixel a 4 x 4 block, the grid over it")
{
    const Image strip = fixtures::randomStrip(11);
    Image zoom(3, 3, Ink);  // a view of another size is made anew
    // The same image is reused, so the pass without a grid must overwrite the lines left by the
    // first.
    for (const bool grid : {true, false, true}) {
        CAPTURE(grid);
        drawZoom(strip, grid, zoom);
        REQUIRE(zoom.width() == 720);
        REQUIRE(zoom.height() == 128);
        int wrong = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 720; ++x) {
                const Rgb line = grid ? gridAt(x, y) : 0;
                if (zoom.pixel(x, y) != (line ? line : strip.pixel(x / 4, y / 4)))
                    ++wrong;
            }
        CHECK(wrong == 0);
    }
    drawZoom(newStrip(), true, zoom);
    // Row 127 is itself a grid line, 127 % 4 = 3, so ink here shows that the vertical line lies on
    // top.
    for (const int x : {71, 143, 215, 287, 359, 431, 503, 575, 647})
        CHECK(zoom.pixel(x, 127) == Ink);
    CHECK(zoom.pixel(719, 127) == Grey);
    CHECK(zoom.pixel(718, 127) == Grey);

    Image notStrip(StripWidth, StripHeight + 1);
    CHECK_THROWS_AS(drawZoom(notStrip, false, zoom), Error);
}

TEST_CASE("the readout names the strip cell under a zoom point, from 1")
{
    struct Row
    {
        int x, y;
        const char *text;
    };
    const Row rows[] = {{0, 0, "X:1;Y:1"}, {3, 3, "X:1;Y:1"}, {4, 7, "X:2;Y:2"}, {719, 127, "X:180;Y:32"}};
    for (const Row &row : rows)
        CHECK(readoutText(row.x, row.y) == row.text);
}

TEST_CASE("show's text: 32 lines of 180, ink as # and every other colour as .")
{
    Image strip = newStrip();
    strip.setPixel(0, 0, Ink);
    strip.setPixel(179, 31, Ink);
    // One step away from ink, and still expected as a dot: only the exact ink colour counts.
    strip.setPixel(5, 2, rgb(0, 0, 1));
    strip.setPixel(6, 2, rgb(128, 128, 128));
    const std::string text = showText(strip);
    REQUIRE(text.size() == 32 * 181);
    std::string expected;
    for (int y = 0; y < 32; ++y) {
        std::string line(180, '.');
        if (y == 0)
            line[0] = '#';
        if (y == 31)
            line[179] = '#';
        expected += line + '\n';
    }
    CHECK(text == expected);
    CHECK_THROWS_AS(showText(Image(10, 10)), Error);
}
