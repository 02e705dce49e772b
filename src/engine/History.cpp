/*
 * Keeps the undo steps in a deque, with an index dividing those done from those that can be
 * redone. record() cuts off the redo part, adds or merges a step, then trims the oldest ones.
 * hold() and release() count the holders of each state and scratch image, so that mBytes counts
 * shared pixels once; each step entering or leaving the deque must pass through them.
 */
#include "engine/History.h"

namespace mirolan::engine {

std::string_view stepLabel(StepKind kind)
{
    switch (kind) {
    case StepKind::Brush:
        return "кисть";
    case StepKind::Clear:
        return "очистка";
    case StepKind::Font:
        return "шрифт";
    case StepKind::Nudge:
        return "сдвиг";
    case StepKind::Import:
        return "импорт";
    }
    return {};
}

bool State::operator==(const State &other) const
{
    return shiftX == other.shiftX && shiftY == other.shiftY && nudges == other.nudges && strip == other.strip
           && (scratch == other.scratch || *scratch == *other.scratch);
}

bool History::record(StepKind kind, StatePtr before, StatePtr after, bool merge, bool changed)
{
    if (before == after || (!changed && *before == *after))
        return false;
    dropFrom(mIndex);
    if (merge && !mSteps.empty() && mSteps.back().kind == kind) {
        Step &top = mSteps.back();
        // The counts are keyed by the step's present pointers, so they are given back before
        // `after` is replaced, and taken again below if the step stays.
        release(top);
        top.after = std::move(after);
        // A nudge by 1 and then by -1 can end where it began. The step is already released, so it
        // is just popped.
        if (*top.before == *top.after) {
            mSteps.pop_back();
            mIndex = mSteps.size();
            return false;
        }
        hold(top);
        trim();
        return true;
    }
    mSteps.push_back({kind, std::move(before), std::move(after)});
    hold(mSteps.back());
    mIndex = mSteps.size();
    trim();
    return true;
}

StatePtr History::undo()
{
    if (!canUndo())
        return nullptr;
    --mIndex;
    // With three steps done, undo sets the index to 2 and returns mSteps[2].before; redo then sets
    // it to 3 and returns mSteps[2].after.
    return mSteps[mIndex].before;
}

StatePtr History::redo()
{
    if (!canRedo())
        return nullptr;
    ++mIndex;
    return mSteps[mIndex - 1].after;
}

std::optional<StepKind> History::undoKind() const
{
    if (!canUndo())
        return std::nullopt;
    return mSteps[mIndex - 1].kind;
}

std::optional<StepKind> History::redoKind() const
{
    if (!canRedo())
        return std::nullopt;
    return mSteps[mIndex].kind;
}

void History::clear()
{
    dropFrom(0);
}

void History::hold(const Step &step)
{
    for (const State *state : {step.before.get(), step.after.get()}) {
        // Two adjacent steps sharing a state raise its count to 2, but its bytes are added only
        // the first time.
        if (mStateHolders[state]++ != 0)
            continue;
        mBytes += state->strip.byteSize();
        if (mScratchHolders[state->scratch.get()]++ == 0)
            mBytes += state->scratch->byteSize();
    }
}

void History::release(const Step &step)
{
    for (const State *state : {step.before.get(), step.after.get()}) {
        // The lookup is not checked, so the step must have been held before, and must still own
        // its states, whose sizes are read here.
        const auto holders = mStateHolders.find(state);
        if (--holders->second != 0)
            continue;
        mStateHolders.erase(holders);
        mBytes -= state->strip.byteSize();
        const auto scratchHolders = mScratchHolders.find(state->scratch.get());
        if (--scratchHolders->second == 0) {
            mBytes -= state->scratch->byteSize();
            mScratchHolders.erase(scratchHolders);
        }
    }
}

void History::dropFrom(std::size_t from)
{
    while (mSteps.size() > from) {
        release(mSteps.back());
        mSteps.pop_back();
    }
    mIndex = std::min(mIndex, from);
}

void History::trim()
{
    // By count, then by bytes; the newest step is kept whatever its size.
    while (mSteps.size() > std::size_t(MaxSteps) || (mSteps.size() > 1 && mBytes > mByteCap)) {
        release(mSteps.front());
        mSteps.pop_front();
        // The index moves down with the steps. record() calls this with all steps done, so it
        // cannot pass below zero.
        --mIndex;
    }
}

} // namespace mirolan::engine
