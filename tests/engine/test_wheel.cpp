#include "engine/Wheel.h"

#include <doctest/doctest.h>

#include <string>
#include <utility>
#include <vector>

using namespace mirolan::engine;

TEST_CASE("a wheel's turns add up to whole steps, a notch to perNotch of them")
{
    struct Row
    {
        const char *name;
        std::vector<std::pair<int, int>> turns;  // (dx, dy), in eighths of a degree
        std::vector<int> steps;                   // the steps each turn gives
    };
    const Row rows[] = {
        {"a notch", {{0, 120}}, {72}},
        {"a notch the other way", {{0, -120}}, {-72}},
        {"three notches at once", {{0, -360}}, {-216}},
        {"a fifth of a notch, five times",
         {{0, 24}, {0, 24}, {0, 24}, {0, 24}, {0, 24}},
         {14, 14, 15, 14, 15}},
        {"single steps of a fine wheel", {{0, 1}, {0, 1}, {0, 1}}, {0, 1, 0}},
        // What was left of a turn one way is dropped by a turn the other way.
        {"a turn back starts afresh", {{0, -1}, {0, 1}, {0, 1}}, {0, 0, 1}},
        {"a rest the same way is kept", {{0, -1}, {0, -1}}, {0, -1}},
        {"sideways where it turns more so", {{120, 10}, {-10, 120}}, {72, 72}},
        {"no turn at all", {{0, 0}, {0, 1}, {0, 0}, {0, 1}}, {0, 0, 0, 1}},
    };
    for (const Row &row : rows) {
        CAPTURE(std::string(row.name));
        WheelSteps wheel(72);
        REQUIRE(row.turns.size() == row.steps.size());
        for (std::size_t i = 0; i < row.turns.size(); ++i) {
            CAPTURE(i);
            CHECK(wheel.turn(row.turns[i].first, row.turns[i].second) == row.steps[i]);
        }
    }
}
