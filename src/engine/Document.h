#pragma once

// The glyphs being edited and their history: what the editor's window and the
// web page show and change. Every change goes through here, so that undo, the
// nudges and "unsaved" behave alike in every front end; the front ends draw
// fonts, read files and ask the user, and tell the document what came of it.

#include "engine/Codec.h"
#include "engine/Image.h"
#include "engine/Layout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What a change touched, for a view to redraw only that.
struct Changes
{
    bool strip = false;    // the strip's pixels
    bool scratch = false;  // the scratch image: another image, perhaps of another size
    bool nudges = false;   // whether the nudge buttons show: set, though perhaps as it was
    bool history = false;  // what undo and redo would do
    bool file = false;     // the current file, or what it holds
};

class Document
{
public:
    static constexpr int UndoSteps = 200;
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
    const Image &scratch() const noexcept { return mScratch->image; }
    int shiftX() const noexcept { return mShiftX; }
    int shiftY() const noexcept { return mShiftY; }
    bool nudgesShown() const noexcept { return mNudges; }

    // The firmware file Save writes: the last one that opened; empty before.
    const std::string &currentFile() const noexcept { return mCurrentFile; }
    // Whether Save would change the glyph bytes of the current file: the block
    // encoded from the strip differs from the one last read from or written to it.
    bool hasUnsavedChanges() const;

    // Calls `listener` after every change with what it touched; the number
    // returned takes it off again.
    int addListener(std::function<void(const Changes &)> listener);
    void removeListener(int id);

    // Opening a firmware whose glyph block is `block`: the strip and the
    // scratch image blanked as Clear does, the block's ink drawn, the nudges
    // hidden, `path` the current file holding these glyphs, the history
    // emptied. The nudge offsets stay. A block of the wrong length is refused
    // with an Error before anything changes.
    void open(std::string path, std::span<const Byte> block);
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
    // nudges stay hidden and nothing else changes.
    void importPicture(const std::function<Image()> &load);

    // The brush. A stroke hides the nudges; each cell painted takes `colour`
    // where it lies on the strip; the whole stroke is one step, none when it
    // changed no pixel. paint is a stroke of one cell; `colour` none is a press
    // that paints nothing (the middle button).
    void beginStroke();
    void paintCell(int x, int y, Rgb colour);
    void endStroke();
    bool inStroke() const noexcept { return mStroke.has_value(); }
    void paint(int x, int y, std::optional<Rgb> colour);

    void undo();
    void redo();
    bool canUndo() const noexcept { return mIndex > 0; }
    bool canRedo() const noexcept { return mIndex < mSteps.size(); }
    // The word of the step undo or redo would take; empty when there is none.
    std::string_view undoLabel() const;
    std::string_view redoLabel() const;
    // Forgets every step; the glyphs stay as they are.
    void clearHistory();
    // Steps kept, and how many of them are done (the rest can be redone).
    std::size_t stepCount() const noexcept { return mSteps.size(); }
    std::size_t stepIndex() const noexcept { return mIndex; }
    // The bytes of pixels the history holds, each image counted once.
    std::size_t historyBytes() const noexcept { return mHeldBytes; }

private:
    // The images of a state, never changed once made, shared between states
    // and with the document wherever they are the same. `held` counts the
    // states of the history that hold one, so that the history knows its
    // bytes without counting them again.
    //
    // A strip is kept as its four pages of eight rows, each shared with the
    // strips of other states wherever it is the same, so that a press copies
    // only the page it changed; the history's bytes count it as the whole
    // strip it stands for.
    static constexpr int PageCount = StripHeight / PageRows;
    static constexpr std::size_t PagePixels = std::size_t(StripWidth) * PageRows;
    struct Page
    {
        // The page's rows copied from `rows`, each pixel written once.
        explicit Page(const Rgb *rows) { std::copy_n(rows, PagePixels, pixels.begin()); }
        std::array<Rgb, PagePixels> pixels;
    };
    struct StripShot
    {
        std::array<std::shared_ptr<const Page>, PageCount> pages;
        mutable std::size_t held = 0;

        Rgb pixel(std::size_t index) const noexcept
        {
            return pages[index / PagePixels]->pixels[index % PagePixels];
        }
        bool operator==(const Image &strip) const;
        bool operator==(const StripShot &other) const;
    };
    struct ScratchShot
    {
        explicit ScratchShot(Image pixels) : image(std::move(pixels)) {}
        Image image;
        mutable std::size_t held = 0;
    };
    using StripPtr = std::shared_ptr<const StripShot>;
    using ScratchPtr = std::shared_ptr<const ScratchShot>;
    static ScratchPtr scratchShot(Image image);
    // The present strip as a shot, its pages unchanged since mStripBase shared.
    StripPtr stripShot() const;

    // Everything a step puts back.
    struct State
    {
        StripPtr strip;
        ScratchPtr scratch;
        int shiftX = 0;
        int shiftY = 0;
        bool nudges = false;
    };
    struct Step
    {
        StepKind kind;
        State before;
        State after;
    };

    // The present state. A strip shot known to differ from the present strip
    // spares comparing them.
    State snapshot(const State *reuse = nullptr, const StripShot *differs = nullptr);
    bool isPresentStrip(const StripPtr &strip, const StripShot *differs) const;
    static bool same(const State &a, const State &b);
    // Makes the change from `before` to the present one step of `kind`; none
    // when nothing changed. `differs` as for snapshot.
    void record(StepKind kind, State before, const StripShot *differs = nullptr);
    void restore(const State &state);
    void trim();
    // The steps' bookkeeping of the bytes they hold: every step that enters
    // the history is held, every one that leaves it released.
    void hold(const Step &step);
    void release(const Step &step);
    void dropSteps(std::size_t from);
    // The strip's pixels changed, in the pages of `pages` (a bit each): a shot
    // of it is stale. Rewritten: changed otherwise than cell by cell, so a
    // stroke under way compares it whole.
    void stripChanged(unsigned pages) noexcept
    {
        mStripShot.reset();
        mChangedPages |= pages;
    }
    void stripRewritten() noexcept
    {
        stripChanged(AllPages);
        mStrokeWhole = true;
    }
    // The present strip is `shot`, pixel for pixel.
    void stripIs(const StripPtr &shot) noexcept
    {
        mStripShot = mStripBase = shot;
        mChangedPages = 0;
    }
    static constexpr unsigned AllPages = (1U << PageCount) - 1;
    void setNudges(bool shown, Changes &changes);
    void blank(Changes &changes);
    void notify(const Changes &changes);

    Image mStrip;
    // The strip as a shot while no pixel changed since it was taken or put
    // back; null once one did. The last such shot stays its base, with the
    // pages changed since.
    StripPtr mStripShot;
    StripPtr mStripBase;
    unsigned mChangedPages = AllPages;
    ScratchPtr mScratch;
    int mShiftX = 0;
    int mShiftY = 0;
    bool mNudges = false;

    std::string mCurrentFile;
    std::optional<Block> mSavedBlock;

    std::size_t mHistoryBytes;
    std::deque<Step> mSteps;
    std::size_t mIndex = 0;  // steps done; mSteps[mIndex - 1] is the one undo takes back
    std::size_t mHeldBytes = 0;  // of the images the steps hold, each counted once
    // Whether a nudge now joins the step on top: the last change was a nudge,
    // with no undo, redo or save since (undo comes back to saved glyphs).
    bool mMergeNudge = false;
    std::optional<State> mStroke;  // the state a stroke began in
    // The cells a stroke changed, by index, so that its end compares only
    // those; unless the strip was also rewritten during the stroke.
    std::vector<int> mStrokeCells;
    bool mStrokeWhole = false;

    struct Listener
    {
        int id;
        std::function<void(const Changes &)> call;
    };
    std::vector<Listener> mListeners;
    int mNextListener = 0;
};

} // namespace mirolan::engine
