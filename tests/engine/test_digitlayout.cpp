#include "engine/DigitLayout.h"
#include "engine/Layout.h"

#include <doctest/doctest.h>

#include <string>

using namespace mirolan::engine;

namespace {

DigitMetrics allAlike(InkBox ink, int advance = 0, int ascent = 0)
{
    DigitMetrics metrics;
    metrics.ink.fill(ink);
    metrics.advance.fill(advance);
    metrics.ascent = ascent;
    return metrics;
}

} // namespace

TEST_CASE("each digit in its own cell: centred across it, one baseline centring the ink of all ten")
{
    struct Row
    {
        const char *name;
        DigitMetrics metrics;
        int x0;        // where digit 0's baseline starts
        int baseline;  // the baseline of all ten
        bool fits;
    };
    DigitMetrics mixed = allAlike({1, -20, 11, 0});
    mixed.ink[4] = {0, -22, 12, 0};  // a digit that stands higher
    mixed.ink[7] = {1, -20, 11, 3};  // and one that reaches below the baseline
    DigitMetrics blank = allAlike({1, -20, 11, 0});
    blank.ink[0] = {};
    const Row rows[] = {
        // 11 px wide from column 1: 7 px of room, 3 left of it and 4 right.
        {"narrow, odd room", allAlike({1, -20, 11, 0}), 2, 25, true},
        {"narrow, even room", allAlike({0, -20, 9, 0}), 4, 25, true},
        // Exactly the cell's width and the strip's height.
        {"as large as the cell", allAlike({0, -31, 17, 0}), 0, 31, true},
        // 21 px: 3 too many, 2 cut on the left and 1 on the right.
        {"wider than the cell", allAlike({0, -20, 20, 0}), -2, 25, false},
        // A left bearing below 0 and a descender: the ink, not the origin, is centred.
        {"ink left of the origin and below it", allAlike({-2, -23, 10, 4}), 4, 25, true},
        // 35 rows: 3 too many, 2 cut above and 1 below.
        {"taller than the strip", allAlike({0, -34, 9, 0}), 4, 32, false},
        {"one taller digit sets the baseline", mixed, 2, 25, true},
        {"a digit that inks nothing", blank, 0, 25, true},
    };
    for (const Row &row : rows) {
        CAPTURE(std::string(row.name));
        const DigitPlaces places = placeDigits(DigitLayout::OwnCells, row.metrics);
        CHECK(places[0].x == row.x0);
        for (int k = 0; k < GlyphCount; ++k) {
            CAPTURE(k);
            CHECK(places[k].y == row.baseline);
            CHECK(places[k].clipLeft == k * CellWidth);
            CHECK(places[k].clipRight == k * CellWidth + CellWidth - 1);
            CHECK(places[k].clipTop == 0);
            CHECK(places[k].clipBottom == StripHeight - 1);
            const InkBox &ink = row.metrics.ink[k];
            if (k > 0 && !ink.empty() && ink == row.metrics.ink[0] && !row.metrics.ink[0].empty())
                CHECK(places[k].x == row.x0 + k * CellWidth);
        }
        CHECK(digitsFit(row.metrics, places) == row.fits);
    }
}

TEST_CASE("running digits: from x = 0, the top of the line at y = 0, each after the one before")
{
    struct Row
    {
        const char *name;
        DigitMetrics metrics;
        bool fits;
    };
    DigitMetrics proportional = allAlike({1, -20, 9, 0}, 11, 24);
    proportional.advance[1] = 7;
    const Row rows[] = {
        {"tabular, well inside", allAlike({1, -20, 9, 0}, 11, 24), true},
        {"proportional", proportional, true},
        // Nine cells of 18 and the last digit's ink to its cell's last column.
        {"to the strip's last column", allAlike({0, -20, 17, 0}, 18, 24), true},
        {"one column past the strip", allAlike({1, -20, 18, 0}, 18, 24), false},
        {"ink left of x = 0", allAlike({-1, -20, 9, 0}, 11, 24), false},
        {"above the strip's top", allAlike({0, -25, 9, 0}, 11, 24), false},
        {"below its last row", allAlike({0, -20, 9, 8}, 11, 24), false},
    };
    for (const Row &row : rows) {
        CAPTURE(std::string(row.name));
        const DigitPlaces places = placeDigits(DigitLayout::Running, row.metrics);
        int pen = 0;
        for (int k = 0; k < GlyphCount; ++k) {
            CAPTURE(k);
            CHECK(places[k]
                  == DigitPlace{pen, row.metrics.ascent, 0, 0, ScratchWidth - 1, ScratchHeight - 1});
            pen += row.metrics.advance[k];
        }
        CHECK(digitsFit(row.metrics, places) == row.fits);
    }
}

TEST_CASE("the largest fitting size is the largest at which the digits fit, not the first from below")
{
    CHECK(largestFittingSize([](int size) { return size <= 37; }) == 37);
    CHECK(largestFittingSize([](int size) { return size == 20 || size == 40; }) == 40);
    CHECK(largestFittingSize([](int) { return true; }) == LargestFittedSize);
    CHECK(largestFittingSize([](int) { return false; }) == 0);
}
