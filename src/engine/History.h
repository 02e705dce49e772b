#pragma once

// The undo history of the document: a list of steps, each the plain state
// before and after it. A state holds the strip by value (23 KB: 200 are
// 4.6 MB) and the scratch image by a shared pointer, for a step that did not
// change it shares the image with the steps around it. A step that begins
// where the one before it ended shares that state with it.

#include "engine/Image.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace mirolan::engine {

// What kind of change an undo step is, and the word that names it
// («Отменить: кисть»).
enum class StepKind {
    Brush,   // a press or a stroke of the brush
    Clear,   // Clear all
    Font,    // digits drawn in a font
    Nudge,   // the digits moved by the nudge buttons; consecutive ones are one step
    Import,  // a picture imported
};
std::string_view stepLabel(StepKind kind);

// Everything a step puts back.
struct State
{
    Image strip;
    std::shared_ptr<const Image> scratch;
    int shiftX = 0;
    int shiftY = 0;
    bool nudges = false;

    // The same pixels and numbers; a scratch image compared by its pixels
    // where it is not the same one.
    bool operator==(const State &other) const;
};
using StatePtr = std::shared_ptr<const State>;

class History
{
public:
    static constexpr int MaxSteps = 200;

    // At most MaxSteps steps, their pixels within `byteCap` bytes, each
    // scratch image counted once; the newest step is kept whatever its size.
    explicit History(std::size_t byteCap) : mByteCap(byteCap) {}

    // Records the change from `before` to `after` as a step of `kind`, none
    // when they are the same (unless `changed` says they differ, sparing the
    // comparison); what could be redone is cut off. With `merge`,
    // a step of the same kind on top becomes one from its own `before` to
    // this `after`, and goes when that comes back to where it began. True
    // when a step of the change is now on top.
    bool record(StepKind kind, StatePtr before, StatePtr after, bool merge = false, bool changed = false);

    // The state undo goes back to, or redo forward to; null when there is no
    // step to take.
    StatePtr undo();
    StatePtr redo();

    bool canUndo() const noexcept { return mIndex > 0; }
    bool canRedo() const noexcept { return mIndex < mSteps.size(); }
    std::optional<StepKind> undoKind() const;
    std::optional<StepKind> redoKind() const;

    void clear();
    std::size_t size() const noexcept { return mSteps.size(); }
    // Steps done: the rest can be redone.
    std::size_t index() const noexcept { return mIndex; }
    // The bytes of pixels the steps hold, each state and scratch image once.
    std::size_t bytes() const noexcept { return mBytes; }

private:
    struct Step
    {
        StepKind kind;
        StatePtr before;
        StatePtr after;
    };
    void hold(const Step &step);
    void release(const Step &step);
    void dropFrom(std::size_t from);
    void trim();

    std::size_t mByteCap;
    std::deque<Step> mSteps;
    std::size_t mIndex = 0;  // mSteps[mIndex - 1] is the one undo takes back
    std::size_t mBytes = 0;
    // How many places of the steps hold each state, and how many of those
    // states each scratch image.
    std::unordered_map<const State *, std::size_t> mStateHolders;
    std::unordered_map<const Image *, std::size_t> mScratchHolders;
};

} // namespace mirolan::engine
