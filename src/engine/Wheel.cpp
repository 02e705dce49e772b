/*
 * Turns wheel angles into whole scroll steps, carrying the remainder between calls.
 */
#include "engine/Wheel.h"

#include <cstdlib>

namespace mirolan::engine {

int WheelSteps::turn(int dx, int dy) noexcept
{
    const int delta = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (delta == 0)
        return 0;
    if ((delta > 0) != (mRest > 0))
        mRest = 0;
    // With `mPerNotch` 3, a turn of 50 gives 150: one step, 30 left.
    mRest += delta * mPerNotch;
    const int steps = mRest / WheelNotch;
    mRest -= steps * WheelNotch;
    return steps;
}

} // namespace mirolan::engine
