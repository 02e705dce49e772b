/*
 * Carries out the edits on the strip and the scratch image, and turns them into undo steps and
 * notices to listeners. An edit that becomes a step settles any stroke under way, takes a
 * snapshot, changes the pixels or offsets, calls changed() to drop the cached state, and hands the
 * old snapshot to record(), which takes the new one. Listeners hear of the step after it is
 * recorded. A stroke spreads this order over several calls: its snapshot waits in mStroke until
 * endStroke.
 */
#include "engine/Document.h"

#include "engine/Error.h"
#include "engine/Layout.h"

#include <algorithm>
#include <cstdlib>

namespace mirolan::engine {

namespace {

bool blankAsCleared(const Image &scratch)
{
    // An imported picture may be smaller than the area Clear blanks, so only the part that exists
    // is looked at.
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
    : mStrip(newStrip()), mScratch(std::make_shared<const Image>(newScratch())), mHistory(historyBytes)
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
    if (mNudges != shown)
        changed();
    mNudges = shown;
    changes.nudges = true;
}

void Document::blank(Changes &changes)
{
    blankStrip(mStrip);
    changed();
    changes.strip = true;
    // An image already blank where Clear blanks stays the one shared.
    if (!blankAsCleared(*mScratch)) {
        // Snapshots in the history may point at this image, so a copy is blanked and swapped in;
        // writing into the shared one would alter what undo restores.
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

void Document::open(std::string path, std::span<const Byte> block, std::int64_t offset)
{
    requireBlock(block);
    Changes changes;
    changes.history = changes.file = true;
    // Dropped rather than ended: the history is emptied below, so a step for it would be lost
    // anyway.
    mStroke.reset();
    setNudges(false, changes);
    blank(changes);
    decodeBlock(block, mStrip);
    changed();
    mCurrentFile = std::move(path);
    mBlockOffset = offset;
    // Encoded from the strip rather than copied from `block`, so that hasUnsavedChanges compares
    // two results of the same encoder and finds no difference right after an open.
    mSavedBlock = encodeBlock(mStrip);
    mHistory.clear();
    mMergeNudge = false;
    notify(changes);
}

void Document::markSaved()
{
    mSavedBlock = encodeBlock(mStrip);
    // The next nudge starts a step of its own, which lets undo stop at the glyphs just saved.
    mMergeNudge = false;
    Changes changes;
    changes.file = true;
    notify(changes);
}

void Document::clearAll()
{
    settleStroke();
    StatePtr before = snapshot();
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
    settleStroke();
    StatePtr before = snapshot();
    Changes changes;
    changes.strip = changes.scratch = changes.history = true;
    mScratch = std::make_shared<const Image>(std::move(drawn));
    mShiftX = 0;
    mShiftY = 0;
    copyWindow(*mScratch, 0, 0, mStrip);
    changed();
    setNudges(true, changes);
    record(StepKind::Font, std::move(before));
    notify(changes);
}

void Document::nudge(int dx, int dy)
{
    settleStroke();
    StatePtr before = snapshot();
    mShiftX += dx;
    mShiftY += dy;
    // The window is copied afresh from the scratch image at the summed offsets, so ink pushed off
    // the strip comes back when nudged back. Brush strokes live only in the strip and are
    // overwritten here.
    copyWindow(*mScratch, mShiftX, mShiftY, mStrip);
    changed();
    record(StepKind::Nudge, std::move(before));
    Changes changes;
    changes.strip = changes.history = true;
    notify(changes);
}

ImportReport Document::importPicture(const std::function<Image()> &load)
{
    settleStroke();
    // Taken before the nudges are hidden, so that undoing the import shows them again if they were
    // showing.
    StatePtr before = snapshot();
    hideNudges();
    // A picture that cannot be loaded throws here, before the strip changes.
    Image picture = load();
    mScratch = std::make_shared<const Image>(std::move(picture));
    copyWindow(*mScratch, 0, 0, mStrip);
    changed();
    // The report needs the old strip, so it is made before `before` is moved into record().
    const ImportReport report{changedDigits(before->strip, mStrip), hasInk(*mScratch)};
    record(StepKind::Import, std::move(before));
    Changes changes;
    changes.strip = changes.scratch = changes.history = true;
    notify(changes);
    return report;
}

void Document::beginStroke(Cell cell, std::optional<Rgb> colour)
{
    settleStroke();
    // The snapshot precedes hideNudges() so that undoing the stroke brings the nudges back, and
    // the stroke is already under way when listeners hear that they are hidden.
    mStroke = Stroke{snapshot(), colour, cell};
    hideNudges();
    Changes changes;
    paintLine(cell, cell, changes);
}

void Document::strokeTo(Cell cell)
{
    if (!mStroke || cell == mStroke->at)
        return;
    Changes changes;
    paintLine(mStroke->at, cell, changes);
    mStroke->at = cell;
}

std::vector<Cell> lineCells(Cell from, Cell to)
{
    const int dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    const int dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    std::vector<Cell> cells;
    cells.reserve(std::size_t(std::max(dx, -dy)) + 1);
    // `error` weighs the two axes against each other, and a step may move along both. From (0, 0)
    // to (3, 1), dx = 3, dy = -1 and error = 2: x moves alone to (1, 0), both move to (2, 1), then
    // x alone reaches (3, 1).
    int error = dx + dy;
    Cell at = from;
    cells.push_back(at);
    while (at != to) {
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            at.y += sy;
        }
        cells.push_back(at);
    }
    return cells;
}

void Document::paintLine(Cell from, Cell to, Changes &changes)
{
    if (!mStroke->colour)
        return;
    const Rgb colour = *mStroke->colour;
    changes.strip = true;
    // Starts as an empty rectangle, left 180 and right -1, which grows with each pixel changed. If
    // none is, right stays below left and nobody is notified.
    changes.left = StripWidth;
    changes.top = StripHeight;
    changes.right = changes.bottom = -1;
    for (const Cell at : lineCells(from, to)) {
        if (!mStrip.contains(at.x, at.y) || mStrip.pixel(at.x, at.y) == colour)
            continue;
        mStrip.setPixel(at.x, at.y, colour);
        changed();
        mStroke->painted = true;
        changes.left = std::min(changes.left, at.x);
        changes.top = std::min(changes.top, at.y);
        changes.right = std::max(changes.right, at.x);
        changes.bottom = std::max(changes.bottom, at.y);
    }
    if (changes.right >= changes.left)
        notify(changes);
}

void Document::endStroke()
{
    if (!mStroke)
        return;
    StatePtr before = std::move(mStroke->before);
    const bool painted = mStroke->painted;
    // The stroke is gone before listeners are told, so inStroke() is already false for them.
    mStroke.reset();
    // Only a stroke that changed a pixel is a step, though it hid the nudges.
    if (!painted)
        return;
    record(StepKind::Brush, std::move(before), true);
    Changes changes;
    changes.history = true;
    notify(changes);
}

void Document::settleStroke()
{
    if (mStroke)
        endStroke();
}

void Document::paint(Cell cell, std::optional<Rgb> colour)
{
    beginStroke(cell, colour);
    endStroke();
}

StatePtr Document::snapshot() const
{
    // Built on first need and kept until changed(), so the state after one step and the state
    // before the next are the same object, which the history counts once.
    if (!mPresent)
        mPresent = std::make_shared<const State>(State{mStrip, mScratch, mShiftX, mShiftY, mNudges});
    return mPresent;
}

void Document::record(StepKind kind, StatePtr before, bool changed)
{
    const bool merge = kind == StepKind::Nudge && mMergeNudge;
    const bool onTop = mHistory.record(kind, std::move(before), snapshot(), merge, changed);
    // A nudge that left no step on top, say one right that undid one left, ends the run; otherwise
    // the next nudge could join an older nudge step beneath. Another kind that recorded nothing
    // leaves the run as it was.
    if (onTop || kind == StepKind::Nudge)
        mMergeNudge = onTop && kind == StepKind::Nudge;
}

void Document::restore(StatePtr state)
{
    Changes changes;
    changes.strip = changes.history = true;
    // Into the one strip buffer, which views point at.
    std::copy_n(state->strip.data(), std::size_t(StripWidth) * StripHeight, mStrip.data());
    // Comparing pointers is enough: a step that left the scratch image alone shares it, and views
    // are then spared a redraw.
    if (mScratch != state->scratch) {
        mScratch = state->scratch;
        changes.scratch = true;
    }
    mShiftX = state->shiftX;
    mShiftY = state->shiftY;
    setNudges(state->nudges, changes);
    // Has to follow setNudges(), which may drop the cached state. Keeping the restored object
    // itself lets the next step begin in the state the history already holds.
    mPresent = std::move(state);
    mMergeNudge = false;
    notify(changes);
}

void Document::undo()
{
    settleStroke();
    // The history moves its index first and hands back the state to show; null, with nothing to
    // undo, leaves the document untouched.
    if (StatePtr state = mHistory.undo())
        restore(std::move(state));
}

void Document::redo()
{
    settleStroke();
    if (StatePtr state = mHistory.redo())
        restore(std::move(state));
}

void Document::clearHistory()
{
    // Pixels the unfinished stroke has painted stay on the strip, but no step is made of them.
    mStroke.reset();
    mHistory.clear();
    mMergeNudge = false;
    Changes changes;
    changes.history = true;
    notify(changes);
}

std::string_view Document::undoLabel() const
{
    const std::optional<StepKind> kind = mHistory.undoKind();
    return kind ? stepLabel(*kind) : std::string_view();
}

std::string_view Document::redoLabel() const
{
    const std::optional<StepKind> kind = mHistory.redoKind();
    return kind ? stepLabel(*kind) : std::string_view();
}

} // namespace mirolan::engine
