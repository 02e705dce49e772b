/*
 * Keeps the strip and scratch image being edited, and an undo history of steps that each hold the
 * state before and after a change. A change takes a snapshot first, alters the images, then has
 * record build the step and notify tell the listeners; undo and redo copy a stored state back into
 * the one strip buffer. Snapshots share immutable pixel shots by pointer, so equal pointers prove
 * equal pixels, and the history counts a shared shot once. Each write to the strip must be
 * followed by stripChanged, stripRewritten or stripIs before the next snapshot, or a stale shot
 * would be recorded.
 */
#include "engine/Document.h"

#include "engine/Error.h"
#include "engine/Layout.h"

#include <algorithm>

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
    // Reached only by a value that is none of the enumerators.
    return {};
}

namespace {

// Looks only at the corner up to ScratchBlankWidth by ScratchHeight, cut to the image's size; ink
// beyond it does not count.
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
    : mStrip(newStrip()), mScratch(scratchShot(newScratch())), mHistoryBytes(historyBytes)
{}

Document::ScratchPtr Document::scratchShot(Image image)
{
    return std::make_shared<const ScratchShot>(std::move(image));
}

Document::StripPtr Document::stripShot() const
{
    auto shot = std::make_shared<StripShot>();
    for (int p = 0; p < PageCount; ++p) {
        auto &page = shot->pages[std::size_t(p)];
        // A cell painted in row 13 sets bit 13 / 8 = 1, so only page 1 is copied and the other
        // three keep the base's pointers. Without a base, as at the start, all pages are copied.
        if (mStripBase && !(mChangedPages & (1U << p)))
            page = mStripBase->pages[std::size_t(p)];
        else
            page = std::make_shared<const Page>(mStrip.row(p * PageRows));
    }
    return shot;
}

bool Document::StripShot::operator==(const Image &strip) const
{
    for (int p = 0; p < PageCount; ++p) {
        const auto &page = pages[std::size_t(p)]->pixels;
        if (!std::equal(page.begin(), page.end(), strip.row(p * PageRows)))
            return false;
    }
    return true;
}

bool Document::StripShot::operator==(const StripShot &other) const
{
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // Pages shared by pointer are skipped, so two shots one press apart compare the pixels of
        // a single page.
        if (pages[p] != other.pages[p] && pages[p]->pixels != other.pages[p]->pixels)
            return false;
    }
    return true;
}

bool Document::hasUnsavedChanges() const
{
    // Bytes are compared, not colours: turning one non-ink colour into another leaves the block as
    // it was and counts as saved. Without a current file there is nothing unsaved.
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
    // Going through the copy, a listener taken off by another in this round is still called, and
    // one added now waits for the next notify.
    for (const Listener &listener : listeners)
        listener.call(changes);
}

void Document::setNudges(bool shown, Changes &changes)
{
    // Told even when they were so already: a view shows them as it is told.
    mNudges = shown;
    changes.nudges = true;
}

// Fills in `changes` but tells nobody; open and clearAll notify once everything else is done too.
void Document::blank(Changes &changes)
{
    blankStrip(mStrip);
    stripRewritten();
    changes.strip = true;
    // An image already blank where Clear blanks stays the one shared.
    if (!blankAsCleared(mScratch->image)) {
        // The shot may also belong to steps of the history, so a copy is blanked and put in its
        // place.
        Image scratch = mScratch->image;
        blankScratch(scratch);
        mScratch = scratchShot(std::move(scratch));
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
    // Checked first, because blanking would already have lost the old glyphs by the time
    // decodeBlock refused the block.
    requireBlock(block);
    Changes changes;
    changes.history = changes.file = true;
    // An unfinished stroke is dropped without becoming a step; its start belongs to the glyphs
    // being replaced.
    mStroke.reset();
    setNudges(false, changes);
    blank(changes);
    decodeBlock(block, mStrip);
    stripRewritten();
    mCurrentFile = std::move(path);
    // Encoded from the strip rather than copied from `block`: decoding ignores the bytes between
    // bitmaps and encoding writes WidthByte there, so a file with other values would otherwise
    // seem unsaved at once.
    mSavedBlock = encodeBlock(mStrip);
    dropSteps(0);
    mMergeNudge = false;
    notify(changes);
}

void Document::markSaved()
{
    mSavedBlock = encodeBlock(mStrip);
    // Nudge, save, nudge thus makes two steps, and one undo returns to the saved glyphs.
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

// Each side grows on its own: a 300 x 100 picture gives a canvas 640 x 100. The document itself is
// not touched until applyFont.
Image Document::fontCanvas() const
{
    const Image &scratch = mScratch->image;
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
    mScratch = scratchShot(std::move(drawn));
    mShiftX = 0;
    mShiftY = 0;
    copyWindow(mScratch->image, 0, 0, mStrip);
    stripRewritten();
    // Set before record, which takes the present state as the step's end; later, redo would not
    // show the nudges.
    setNudges(true, changes);
    record(StepKind::Font, std::move(before));
    notify(changes);
}

void Document::nudge(int dx, int dy)
{
    State before = snapshot();
    mShiftX += dx;
    mShiftY += dy;
    // Copied afresh from the scratch image at the total offset, so digits pushed off the edge come
    // back, while brush work on the strip is overwritten.
    copyWindow(mScratch->image, mShiftX, mShiftY, mStrip);
    stripRewritten();
    record(StepKind::Nudge, std::move(before));
    Changes changes;
    changes.strip = changes.history = true;
    notify(changes);
}

void Document::importPicture(const std::function<Image()> &load)
{
    // Taken before the nudges are hidden, so that undoing the import shows them again.
    State before = snapshot();
    hideNudges();
    // A picture that cannot be loaded throws here, before the strip changes.
    Image picture = load();
    mScratch = scratchShot(std::move(picture));
    copyWindow(mScratch->image, 0, 0, mStrip);
    stripRewritten();
    record(StepKind::Import, std::move(before));
    Changes changes;
    changes.strip = changes.scratch = changes.history = true;
    notify(changes);
}

void Document::beginStroke()
{
    // A stroke never ended becomes its own step before the new one starts.
    if (mStroke)
        endStroke();
    mStroke = snapshot();
    mStrokeCells.clear();
    mStrokeWhole = false;
    hideNudges();
}

void Document::paintCell(int x, int y, Rgb colour)
{
    if (!mStroke)
        throw Error::internal("кисть рисует вне мазка");
    // A cell off the strip or already of this colour leaves the shot valid and tells no listener.
    if (!mStrip.contains(x, y) || mStrip.pixel(x, y) == colour)
        return;
    mStrip.setPixel(x, y, colour);
    stripChanged(1U << (y / PageRows));
    // Row-major index: cell (5, 13) is 13 * 180 + 5 = 2345, which StripShot::pixel finds in page 1
    // at 905. A cell painted twice is listed twice, which does no harm.
    mStrokeCells.push_back(y * StripWidth + x);
    Changes changes;
    changes.strip = true;
    notify(changes);
}

void Document::endStroke()
{
    if (!mStroke)
        return;
    State before = std::move(*mStroke);
    // Closed before record and notify, so listeners already see no stroke under way.
    mStroke.reset();
    // Only a stroke that changed a pixel is a step, though it hid the nudges.
    // Painted cell by cell, the strip can differ only in the cells it painted.
    const StripShot &began = *before.strip;
    bool changed = false;
    if (mStrokeWhole)
        changed = !(began == mStrip);
    else
        changed = std::any_of(mStrokeCells.begin(), mStrokeCells.end(), [&](int cell) {
            return began.pixel(std::size_t(cell)) != mStrip.data()[cell];
        });
    if (!changed) {
        // Pixels were painted and then painted back: the strip equals the starting shot again, so
        // that shot is reinstated and the next snapshot need not search or copy.
        if (!mStripShot)
            stripIs(before.strip);
        return;
    }
    // Taken before the move; the shot itself stays put, since `before` keeps owning it inside
    // record. Passing it spares a second comparison already known to fail.
    const StripShot *differs = before.strip.get();
    record(StepKind::Brush, std::move(before), differs);
    Changes changes;
    changes.history = true;
    notify(changes);
}

// With no colour this only ends any open stroke and hides the nudges.
void Document::paint(int x, int y, std::optional<Rgb> colour)
{
    beginStroke();
    if (colour)
        paintCell(x, y, *colour);
    endStroke();
}

Document::State Document::snapshot(const State *reuse, const StripShot *differs)
{
    State state;
    state.scratch = mScratch;
    state.shiftX = mShiftX;
    state.shiftY = mShiftY;
    state.nudges = mNudges;
    // The strip of a neighbouring state when it is the same, so that a step
    // costs only the pixels it changed; `reuse` first, so that a strip other
    // than its own differs from it. A shot found to differ is not compared
    // again.
    const auto sameStrip = [&](const State &other) {
        if (isPresentStrip(other.strip, differs))
            return true;
        differs = other.strip.get();
        return false;
    };
    if (reuse && sameStrip(*reuse))
        state.strip = reuse->strip;
    else if (mIndex > 0 && sameStrip(mSteps[mIndex - 1].after))
        state.strip = mSteps[mIndex - 1].after.strip;
    else if (mIndex < mSteps.size() && sameStrip(mSteps[mIndex].before))
        state.strip = mSteps[mIndex].before.strip;
    else
        state.strip = mStripShot ? mStripShot : stripShot();
    // From here changed pages are counted against this shot, which the next one will share pages
    // with.
    stripIs(state.strip);
    return state;
}

bool Document::isPresentStrip(const StripPtr &strip, const StripShot *differs) const
{
    if (!strip || strip.get() == differs)
        return false;
    // The known present shot matches by pointer alone; any other is compared by pixels.
    return strip == mStripShot || *strip == mStrip;
}

bool Document::same(const State &a, const State &b)
{
    return (a.strip == b.strip || *a.strip == *b.strip)
           && (a.scratch == b.scratch || a.scratch->image == b.scratch->image) && a.shiftX == b.shiftX
           && a.shiftY == b.shiftY && a.nudges == b.nudges;
}

void Document::record(StepKind kind, State before, const StripShot *differs)
{
    State after = snapshot(&before, differs);
    // snapshot reuses the strip pointer of `before` when the pixels agree, so different pointers
    // already mean a change and the scratch images need no comparing.
    if (after.strip == before.strip && same(before, after))
        return;
    dropSteps(mIndex);  // a new step cuts off what could be redone
    // Past dropSteps the last step is the one just done, so joining it cannot disturb a step
    // waiting for redo.
    if (kind == StepKind::Nudge && mMergeNudge && !mSteps.empty() && mSteps.back().kind == StepKind::Nudge) {
        // One step from before the first nudge to after the last; none when
        // they came back to where they began.
        release(mSteps.back());
        // Released before and held again after the swap, so that the counts of the old end state
        // are taken back and not those of the new one.
        mSteps.back().after = std::move(after);
        if (same(mSteps.back().before, mSteps.back().after)) {
            mSteps.pop_back();
            mIndex = mSteps.size();
            // After nudges of (1, 0) and (-1, 0) the step is gone. With the flag left on, the next
            // nudge could join an older nudge step from before a save.
            mMergeNudge = false;
            return;
        }
        hold(mSteps.back());
        return;
    }
    mSteps.push_back({kind, std::move(before), std::move(after)});
    hold(mSteps.back());
    mIndex = mSteps.size();
    mMergeNudge = kind == StepKind::Nudge;
    trim();
}

// Runs right after a push, when mIndex equals the step count, so lowering it with each step
// dropped from the front leaves it at 1 or more.
void Document::trim()
{
    // By count, then by bytes; the newest step is kept whatever its size.
    while (mSteps.size() > std::size_t(UndoSteps) || (mSteps.size() > 1 && mHeldBytes > mHistoryBytes)) {
        release(mSteps.front());
        mSteps.pop_front();
        --mIndex;
    }
}

void Document::hold(const Step &step)
{
    // A brush step holds one scratch shot in both states: its count rises to 2 but its bytes are
    // added once. The next step usually shares this step's end strip in the same way.
    for (const State *state : {&step.before, &step.after}) {
        if (state->strip->held++ == 0)
            mHeldBytes += mStrip.byteSize();
        if (state->scratch->held++ == 0)
            mHeldBytes += state->scratch->image.byteSize();
    }
}

void Document::release(const Step &step)
{
    for (const State *state : {&step.before, &step.after}) {
        if (--state->strip->held == 0)
            mHeldBytes -= mStrip.byteSize();
        if (--state->scratch->held == 0)
            mHeldBytes -= state->scratch->image.byteSize();
    }
}

void Document::dropSteps(std::size_t from)
{
    while (mSteps.size() > from) {
        // Must come before the pop, as it reads the step's states.
        release(mSteps.back());
        mSteps.pop_back();
    }
    // Matters when dropping done steps too, as open and clearHistory do with 0; record passes
    // mIndex itself, which stays.
    mIndex = std::min(mIndex, from);
}

void Document::restore(const State &state)
{
    Changes changes;
    changes.strip = changes.history = true;
    // Into the one strip buffer, which views point at.
    for (int p = 0; p < PageCount; ++p) {
        const auto &page = state.strip->pages[std::size_t(p)]->pixels;
        std::copy(page.begin(), page.end(), mStrip.row(p * PageRows));
    }
    // The strip now matches this shot exactly, so the next snapshot can share it without comparing
    // pixels.
    stripIs(state.strip);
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
    // Ends the stroke first, so that what was just painted is the step taken back.
    if (mStroke)
        endStroke();
    if (!canUndo())
        return;
    --mIndex;
    // With three steps done, mIndex goes from 3 to 2 and the third step's start is restored; redo
    // raises it to 3 and restores that step's end.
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
    // A stroke under way is forgotten as well: its later endStroke does nothing, and paintCell
    // throws until a new beginStroke.
    mStroke.reset();
    dropSteps(0);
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
    // The step at mIndex is the first one not done, the same one redo restores after raising the
    // index.
    return canRedo() ? stepLabel(mSteps[mIndex].kind) : std::string_view();
}

} // namespace mirolan::engine
