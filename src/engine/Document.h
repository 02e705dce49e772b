#pragma once

// The glyphs being edited and their history: what the editor's window and the
// web page show and change. Every change goes through here, so that undo, the
// nudges and "unsaved" behave alike in every front end; the front ends draw
// fonts, read files and ask the user, and tell the document what came of it.

#include "engine/Codec.h"
#include "engine/History.h"
#include "engine/Image.h"
#include "engine/ImportReport.h"
#include "engine/Layout.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirolan::engine {

// What a change touched, for a view to redraw only that.
struct Changes
{
    bool strip = false;    // the strip's pixels
    bool scratch = false;  // the scratch image: another image, perhaps of another size
    bool nudges = false;   // whether the nudge buttons show: set, though perhaps as it was
    bool history = false;  // what undo and redo would do
    bool file = false;     // the current file, or what it holds
    // The strip's pixels that may have changed: the rectangle from (left,
    // top) to (right, bottom), the whole strip but where the brush painted.
    int left = 0;
    int top = 0;
    int right = StripWidth - 1;
    int bottom = StripHeight - 1;
};

// The cells of the line from `from` to `to`, both included, one along the
// longer side at each step and the nearest on the other (Bresenham): the
// brush's line, with no gap however far apart the two.
std::vector<Cell> lineCells(Cell from, Cell to);

class Document
{
public:
    static constexpr int UndoSteps = History::MaxSteps;
    // Besides the steps, the history keeps its pixels within this many bytes,
    // counting each image once however many steps share it; the newest step is
    // kept whatever its size.
    static constexpr std::size_t HistoryBytes = std::size_t(256) << 20;

    explicit Document(std::size_t historyBytes = HistoryBytes);
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // The strip: 180 x 32, one buffer for the document's whole life, so a
    // view may keep pointing at its pixels.
    const Image &strip() const noexcept { return mStrip; }
    // The scratch image: replaced, never changed in place, by a font or a
    // picture; an image unchanged by a step is shared with its history.
    const Image &scratch() const noexcept { return *mScratch; }
    int shiftX() const noexcept { return mShiftX; }
    int shiftY() const noexcept { return mShiftY; }
    bool nudgesShown() const noexcept { return mNudges; }

    // The firmware file Save writes: the last one that opened; empty before.
    const std::string &currentFile() const noexcept { return mCurrentFile; }
    // Where the current file's glyph block lies: FontBlockOffset unless the
    // user opened a block found elsewhere, for every save into that file.
    std::int64_t blockOffset() const noexcept { return mBlockOffset; }
    // Whether Save would change the glyph bytes of the current file: the block
    // encoded from the strip differs from the one last read from or written to it.
    bool hasUnsavedChanges() const;

    // Calls `listener` after every change with what it touched; the number
    // returned takes it off again.
    int addListener(std::function<void(const Changes &)> listener);
    void removeListener(int id);

    // Opening a firmware whose glyph block is `block`: the strip and the
    // scratch image blanked as Clear does, the block's ink drawn, the nudges
    // hidden, `path` the current file holding these glyphs at `offset`, the
    // history emptied. The nudge offsets stay. A block of the wrong length is
    // refused with an Error before anything changes.
    void open(std::string path, std::span<const Byte> block, std::int64_t offset = FontBlockOffset);
    // Hides the nudge buttons, no step: an Open about to read its file does.
    void hideNudges();
    // The current file now holds the glyphs of the strip (saved into it).
    void markSaved();

    // Blanks the strip and the scratch image (its first 460 columns) and hides
    // the nudges: one step, none when nothing changes.
    void clearAll();

    // A font choice in two parts. The canvas to draw the digits on: the scratch
    // image blanked as Clear does, grown to at least 640 x 64 (what an earlier
    // picture had beyond it kept). Then the drawn image: it becomes the scratch
    // image, the offsets go back to 0, the window at (0, 0) becomes the strip,
    // and the nudges show; one step.
    Image fontCanvas() const;
    void applyFont(Image drawn);

    // Moves the offsets by (dx, dy) and copies the window at them into the
    // strip. A nudge right after another is the same step.
    void nudge(int dx, int dy);

    // Imports the picture `load` gives: the nudges hidden first, then the
    // picture becomes the scratch image and its top-left corner the strip; the
    // offsets are kept for a later font. One step. When `load` throws, the
    // nudges stay hidden and nothing else changes. Returns what the import
    // did to the glyphs.
    ImportReport importPicture(const std::function<Image()> &load);

    // The brush. A stroke hides the nudges and paints its first cell in
    // `colour`, then at each strokeTo every cell of the line from the cell it
    // was at to the new one, so that a pointer that jumps leaves no gap; only
    // cells on the strip take it. The whole stroke is one step, none when it
    // changed no pixel; `colour` none is a press that paints nothing (the
    // middle button). A stroke begun ends the one under way; undo, redo and
    // every other change end it first. paint is a stroke of one cell.
    void beginStroke(Cell cell, std::optional<Rgb> colour);
    void strokeTo(Cell cell);
    void endStroke();
    bool inStroke() const noexcept { return mStroke.has_value(); }
    // The colour of the stroke under way; none between strokes and for one
    // that paints nothing.
    std::optional<Rgb> strokeColour() const noexcept { return mStroke ? mStroke->colour : std::nullopt; }
    void paint(Cell cell, std::optional<Rgb> colour);
    void paint(int x, int y, std::optional<Rgb> colour) { paint(Cell{x, y}, colour); }

    void undo();
    void redo();
    bool canUndo() const noexcept { return mHistory.canUndo(); }
    bool canRedo() const noexcept { return mHistory.canRedo(); }
    // The word of the step undo or redo would take; empty when there is none.
    std::string_view undoLabel() const;
    std::string_view redoLabel() const;
    // Forgets every step; the glyphs stay as they are.
    void clearHistory();
    // Steps kept, and how many of them are done (the rest can be redone).
    std::size_t stepCount() const noexcept { return mHistory.size(); }
    std::size_t stepIndex() const noexcept { return mHistory.index(); }
    // The bytes of pixels the history holds, each scratch image counted once.
    std::size_t historyBytes() const noexcept { return mHistory.bytes(); }

private:
    // The present state, made once after each change and shared from then on
    // by every step that begins or ends in it.
    StatePtr snapshot() const;
    // Every change of the strip, the scratch image, the offsets or the nudges
    // says so, so that the next snapshot is taken anew.
    void changed() noexcept { mPresent.reset(); }
    // Makes the change from `before` to the present one step of `kind`; none
    // when nothing changed, which `changed` rules out.
    void record(StepKind kind, StatePtr before, bool changed = false);
    void restore(StatePtr state);
    // Ends a stroke under way before another change.
    void settleStroke();
    void paintLine(Cell from, Cell to, Changes &changes);
    void setNudges(bool shown, Changes &changes);
    void blank(Changes &changes);
    void notify(const Changes &changes);

    Image mStrip;
    std::shared_ptr<const Image> mScratch;
    int mShiftX = 0;
    int mShiftY = 0;
    bool mNudges = false;

    std::string mCurrentFile;
    std::int64_t mBlockOffset = FontBlockOffset;
    std::optional<Block> mSavedBlock;

    mutable StatePtr mPresent;  // null since the last change
    History mHistory;
    // Whether a nudge now joins the step on top: the last change was a nudge,
    // with no undo, redo or save since (undo comes back to saved glyphs).
    bool mMergeNudge = false;

    struct Stroke
    {
        StatePtr before;  // the state it began in
        std::optional<Rgb> colour;
        Cell at;  // the cell it last reached
        // Whether it painted a pixel: of one colour, and ended by any other
        // change, it cannot have painted one back.
        bool painted = false;
    };
    std::optional<Stroke> mStroke;

    struct Listener
    {
        int id;
        std::function<void(const Changes &)> call;
    };
    std::vector<Listener> mListeners;
    int mNextListener = 0;
};

} // namespace mirolan::engine
