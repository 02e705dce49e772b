#include "engine/Document.h"

#include "engine/Error.h"
#include "engine/Layout.h"

#include <algorithm>
#include <unordered_set>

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

namespace {

bool blankAsCleared(const Image &scratch)
{
    const int width = std::min(scratch.width(), ScratchBlankWidth);
    const int height = std::min(scratch.height(), ScratchHeight);
    for (int y = 0; y < height; ++y) {
        const Rgb *line = scratch.row(y);
        if (!std::all_of(line, line + width, [](Rgb pixel) { return pixel == Background; }))
            return false;
    }
    return true;
}

} // namespace

Document::Document(std::size_t historyBytes)
    : mStrip(newStrip()), mScratch(std::make_shared<const Image>(newScratch())), mHistoryBytes(historyBytes)
{}

bool Document::hasUnsavedChanges() const
{
    return !mCurrentFile.empty() && mSavedBlock && encodeBlock(mStrip) != *mSavedBlock;
}

int Document::addListener(std::function<void(const Changes &)> listener)
{
    mListeners.push_back({mNextListener, std::move(listener)});
    return mNextListener++;
}

void Document::removeListener(int id)
{
    std::erase_if(mListeners, [id](const Listener &listener) { return listener.id == id; });
}

void Document::notify(const Changes &changes)
{
    // A listener may take itself off while it is called.
    const std::vector<Listener> listeners = mListeners;
    for (const Listener &listener : listeners)
        listener.call(changes);
}

void Document::setNudges(bool shown, Changes &changes)
{
    // Told even when they were so already: a view shows them as it is told.
    mNudges = shown;
    changes.nudges = true;
}

void Document::blank(Changes &changes)
{
    blankStrip(mStrip);
    changes.strip = true;
    // An image already blank where Clear blanks stays the one shared.
    if (!blankAsCleared(*mScratch)) {
        Image scratch = *mScratch;
        blankScratch(scratch);
        mScratch = std::make_shared<const Image>(std::move(scratch));
        changes.scratch = true;
    }
}

void Document::hideNudges()
{
    Changes changes;
    setNudges(false, changes);
    notify(changes);
}

void Document::open(std::string path, std::span<const Byte> block)
{
    requireBlock(block);
    Changes changes;
    changes.history = changes.file = true;
    mStroke.reset();
    setNudges(false, changes);
    blank(changes);
    decodeBlock(block, mStrip);
    mCurrentFile = std::move(path);
    mSavedBlock = encodeBlock(mStrip);
    mSteps.clear();
    mIndex = 0;
    mMergeNudge = false;
    notify(changes);
}

void Document::markSaved()
{
    mSavedBlock = encodeBlock(mStrip);
    mMergeNudge = false;
    Changes changes;
    changes.file = true;
    notify(changes);
}

void Document::clearAll()
{
    State before = snapshot();
    Changes changes;
    blank(changes);
    setNudges(false, changes);
    record(StepKind::Clear, std::move(before));
    changes.history = true;
    notify(changes);
}

Image Document::fontCanvas() const
{
    const Image &scratch = *mScratch;
    // A picture imported earlier may have left the scratch image too small
    // for the ten digits: the text gets at least the room it has at start.
    Image canvas(std::max(scratch.width(), ScratchWidth), std::max(scratch.height(), ScratchHeight));
    for (int y = 0; y < scratch.height(); ++y)
        std::copy(scratch.row(y), scratch.row(y) + scratch.width(), canvas.row(y));
    blankScratch(canvas);
    return canvas;
}

void Document::applyFont(Image drawn)
{
    State before = snapshot();
    Changes changes;
    changes.strip = changes.scratch = changes.history = true;
    mScratch = std::make_shared<const Image>(std::move(drawn));
    mShiftX = 0;
    mShiftY = 0;
    copyWindow(*mScratch, 0, 0, mStrip);
    setNudges(true, changes);
    record(StepKind::Font, std::move(before));
    notify(changes);
}

void Document::nudge(int dx, int dy)
{
    State before = snapshot();
    mShiftX += dx;
    mShiftY += dy;
    copyWindow(*mScratch, mShiftX, mShiftY, mStrip);
    record(StepKind::Nudge, std::move(before));
    Changes changes;
    changes.strip = changes.history = true;
    notify(changes);
}

void Document::importPicture(const std::function<Image()> &load)
{
    State before = snapshot();
    hideNudges();
    // A picture that cannot be loaded throws here, before the strip changes.
    Image picture = load();
    mScratch = std::make_shared<const Image>(std::move(picture));
    copyWindow(*mScratch, 0, 0, mStrip);
    record(StepKind::Import, std::move(before));
    Changes changes;
    changes.strip = changes.scratch = changes.history = true;
    notify(changes);
}

void Document::beginStroke()
{
    if (mStroke)
        endStroke();
    mStroke = snapshot();
    hideNudges();
}

void Document::paintCell(int x, int y, Rgb colour)
{
    if (!mStroke)
        throw Error::internal("кисть рисует вне мазка");
    if (!mStrip.contains(x, y) || mStrip.pixel(x, y) == colour)
        return;
    mStrip.setPixel(x, y, colour);
    Changes changes;
    changes.strip = true;
    notify(changes);
}

void Document::endStroke()
{
    if (!mStroke)
        return;
    State before = std::move(*mStroke);
    mStroke.reset();
    // Only a stroke that changed a pixel is a step, though it hid the nudges.
    if (*before.strip == mStrip)
        return;
    record(StepKind::Brush, std::move(before));
    Changes changes;
    changes.history = true;
    notify(changes);
}

void Document::paint(int x, int y, std::optional<Rgb> colour)
{
    beginStroke();
    if (colour)
        paintCell(x, y, *colour);
    endStroke();
}

Document::State Document::snapshot(const State *reuse) const
{
    State state;
    state.scratch = mScratch;
    state.shiftX = mShiftX;
    state.shiftY = mShiftY;
    state.nudges = mNudges;
    // The strip of a neighbouring state when it is the same, so that a step
    // costs only the pixels it changed.
    const auto sameStrip = [this](const State &other) { return other.strip && *other.strip == mStrip; };
    if (reuse && sameStrip(*reuse))
        state.strip = reuse->strip;
    else if (mIndex > 0 && sameStrip(mSteps[mIndex - 1].after))
        state.strip = mSteps[mIndex - 1].after.strip;
    else if (mIndex < mSteps.size() && sameStrip(mSteps[mIndex].before))
        state.strip = mSteps[mIndex].before.strip;
    else
        state.strip = std::make_shared<const Image>(mStrip);
    return state;
}

bool Document::same(const State &a, const State &b)
{
    return (a.strip == b.strip || *a.strip == *b.strip)
           && (a.scratch == b.scratch || *a.scratch == *b.scratch) && a.shiftX == b.shiftX
           && a.shiftY == b.shiftY && a.nudges == b.nudges;
}

void Document::record(StepKind kind, State before)
{
    State after = snapshot(&before);
    if (same(before, after))
        return;
    mSteps.resize(mIndex);  // a new step cuts off what could be redone
    if (kind == StepKind::Nudge && mMergeNudge && !mSteps.empty() && mSteps.back().kind == StepKind::Nudge) {
        // One step from before the first nudge to after the last; none when
        // they came back to where they began.
        mSteps.back().after = std::move(after);
        if (same(mSteps.back().before, mSteps.back().after)) {
            mSteps.pop_back();
            mIndex = mSteps.size();
            mMergeNudge = false;
        }
        return;
    }
    mSteps.push_back({kind, std::move(before), std::move(after)});
    mIndex = mSteps.size();
    mMergeNudge = kind == StepKind::Nudge;
    trim();
}

void Document::trim()
{
    std::size_t drop = mSteps.size() > std::size_t(UndoSteps) ? mSteps.size() - UndoSteps : 0;
    mSteps.erase(mSteps.begin(), mSteps.begin() + std::ptrdiff_t(drop));
    mIndex -= drop;
    // Counting each image once takes a set of them; the plain sum, which counts
    // a shared image again at each step, bounds it from above and is almost
    // always under the cap, so the set is made only when the sum is over it.
    const auto overCap = [this] {
        std::size_t bound = 0;
        for (const Step &step : mSteps)
            for (const State *state : {&step.before, &step.after})
                bound += state->strip->byteSize() + state->scratch->byteSize();
        return bound > mHistoryBytes && historyBytes() > mHistoryBytes;
    };
    while (mSteps.size() > 1 && overCap()) {
        mSteps.erase(mSteps.begin());
        --mIndex;
    }
}

std::size_t Document::historyBytes() const
{
    std::unordered_set<const Image *> seen;
    std::size_t bytes = 0;
    const auto count = [&](const std::shared_ptr<const Image> &image) {
        if (seen.insert(image.get()).second)
            bytes += image->byteSize();
    };
    for (const Step &step : mSteps) {
        for (const State *state : {&step.before, &step.after}) {
            count(state->strip);
            count(state->scratch);
        }
    }
    return bytes;
}

void Document::restore(const State &state)
{
    Changes changes;
    changes.strip = changes.history = true;
    // Into the one strip buffer, which views point at.
    std::copy(state.strip->data(), state.strip->data() + StripWidth * StripHeight, mStrip.data());
    if (mScratch != state.scratch) {
        mScratch = state.scratch;
        changes.scratch = true;
    }
    mShiftX = state.shiftX;
    mShiftY = state.shiftY;
    setNudges(state.nudges, changes);
    mMergeNudge = false;
    notify(changes);
}

void Document::undo()
{
    if (mStroke)
        endStroke();
    if (!canUndo())
        return;
    --mIndex;
    restore(mSteps[mIndex].before);
}

void Document::redo()
{
    if (mStroke)
        endStroke();
    if (!canRedo())
        return;
    ++mIndex;
    restore(mSteps[mIndex - 1].after);
}

void Document::clearHistory()
{
    mStroke.reset();
    mSteps.clear();
    mIndex = 0;
    mMergeNudge = false;
    Changes changes;
    changes.history = true;
    notify(changes);
}

std::string_view Document::undoLabel() const
{
    return canUndo() ? stepLabel(mSteps[mIndex - 1].kind) : std::string_view();
}

std::string_view Document::redoLabel() const
{
    return canRedo() ? stepLabel(mSteps[mIndex].kind) : std::string_view();
}

} // namespace mirolan::engine
