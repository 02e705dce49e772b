#pragma once

// A wheel's turns as whole steps of a view that scrolls by pixels.

namespace mirolan::engine {

// One notch of a wheel, in eighths of a degree, as the desktop and the
// browser both count a turn.
inline constexpr int WheelNotch = 120;

// Adds up the turns of a wheel or a touch pad into whole steps: a notch moves
// the view `perNotch` steps; finer wheels and touch pads send parts of a
// notch, which move it by as much of them, and what is left of a step waits
// for the next turn the same way. A turn the other way starts afresh. A turn
// counts sideways where it turns more sideways than up and down.
class WheelSteps
{
public:
    explicit WheelSteps(int perNotch) noexcept : mPerNotch(perNotch) {}

    // The whole steps that the turn (dx, dy) adds, positive as the turn is
    // (away from the user, or to the left).
    int turn(int dx, int dy) noexcept;

private:
    int mPerNotch;
    int mRest = 0;  // what was turned, in WheelNotch-ths of a step, not yet a step
};

} // namespace mirolan::engine
