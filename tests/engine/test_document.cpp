/*
 * Drives a Document through its public calls (open, paint, strokes, font, nudge, import, clear,
 * save mark) and checks what undo, redo, the step count, the byte count and the listeners make of
 * them. The usual path is to build a document, take a snapshot with stateOf, change something,
 * undo or redo, and compare snapshots as wholes. Expected strips are built apart from the document
 * with newStrip, decodeBlock, copyWindow or lineCells. Cases share no document, just the constant
 * block of openedBlock. Order matters within a case: open starts a new history and applyFont
 * resets the offsets, so prepare opens first and nudges last.
 */
#include "Fixtures.h"

#include "engine/Codec.h"
#include "engine/Document.h"
#include "engine/Error.h"

#include <doctest/doctest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace mirolan::engine;

namespace {

// Everything a step puts back.
struct Shown
{
    Image strip;
    Image scratch;
    int shiftX = 0;
    int shiftY = 0;
    bool nudges = false;

    // Compares both images, both offsets and the flag, so one stray pixel is enough to make two
    // snapshots differ.
    bool operator==(const Shown &) const = default;
};

// The images are held by value, so a snapshot stays as it was while the document goes on changing.
Shown stateOf(const Document &document)
{
    return {document.strip(), document.scratch(), document.shiftX(), document.shiftY(),
            document.nudgesShown()};
}

// A picture of ink, white, grey and an almost-black that is not ink: colours
// a save turns into background, yet a step keeps.
Image greyPicture(int width = 200, int height = 40)
{
    Image picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Five neighbours in a row take five different values of k. In row 0 they are 0, 2, 4,
            // 1, 3 for x = 0 to 4: ink, almost-black, background, grey, background. The next row
            // is the same pattern shifted.
            const int k = (x * 7 + y * 3) % 5;
            picture.setPixel(x, y,
                             k == 0   ? Ink
                             : k == 1 ? rgb(128, 128, 128)
                             : k == 2 ? rgb(0, 0, 1)
                                      : Background);
        }
    return picture;
}

// Digits as a front end would draw them on the canvas: a few pixels of ink
// and one of colour, where the cells and their neighbours lie.
Image drawnDigits(Image canvas, int seed)
{
    // The modulo keeps the points on a canvas of any size, for a seed of 0 or more. With seed 1 on
    // 640 x 64 they run from (1, 1) and (38, 12) to (408, 58), so some lie inside the strip's 180
    // columns and some beyond.
    for (int k = 0; k < 12; ++k)
        canvas.setPixel((k * 37 + seed) % canvas.width(), (k * 11 + seed) % canvas.height(), Ink);
    // A column below 180 and row 3 lie inside the strip's window at offset 0, so the colour
    // reaches the strip and a step has more than ink to put back.
    canvas.setPixel(seed % 180, 3, rgb(200, 0, 0));
    return canvas;
}

// Built on the first call and shared after that. The fixed seed gives the same glyphs in each run,
// so a failure can be repeated.
const Block &openedBlock()
{
    // The records get random bitmaps while their width bytes keep the fixture's pattern.
    static const Block block = [] {
        std::vector<Byte> image = fixtures::firmwareImage();
        fixtures::fillRandomGlyphs(image, 3);
        return fixtures::blockOf(image);
    }();
    return block;
}

// A document with a file open, digits drawn, nudged once to the right, and,
// where asked, a grey picture imported over them: strip, scratch image,
// offsets and nudges all unlike a fresh document's.
void prepare(Document &document, bool picture)
{
    // The order counts: open would drop the steps if it came later, and applyFont sets both
    // offsets to 0, so a nudge before it would leave no offset behind. Without a picture this
    // leaves two steps, font and nudge.
    document.open("/tmp/fw.bin", openedBlock());
    document.applyFont(drawnDigits(document.fontCanvas(), 1));
    document.nudge(-1, 0);
    if (picture)
        document.importPicture([] { return greyPicture(); });
}

} // namespace

// Each row gets a new document, because the states and step counts compared here depend on all
// that was done before.
TEST_CASE("each kind of change is one step that undo takes back exactly and redo brings back")
{
    struct Row
    {
        const char *name;
        bool picture;
        // The kind expected of the last step that `take` makes; the undo and redo labels are
        // checked against it.
        StepKind kind;
        // May take more than one step, as the nudge after a brush press does. The checks below
        // concern the last.
        std::function<void(Document &)> take;
    };
    const Row rows[] = {
        {"brush ink, the nudges hidden by it", false, StepKind::Brush,
         [](Document &d) { d.paint(StripWidth - 1, 0, Ink); }},
        {"brush background over grey", true, StepKind::Brush, [](Document &d) { d.paint(1, 0, Background); }},
        {"a stroke over several cells", true, StepKind::Brush,
         [](Document &d) {
        // Two joined lines across the first two cells, 18 columns each, and from row 0 to row 31.
        // The whole stroke has to come back with a single undo.
        d.beginStroke({0, 0}, Ink);
        d.strokeTo({29, 5});
        d.strokeTo({3, 31});
        d.endStroke();
    }},
        {"clear all of a picture", true, StepKind::Clear, [](Document &d) { d.clearAll(); }},
        {"font over a picture, offsets reset", true, StepKind::Font,
         [](Document &d) { d.applyFont(drawnDigits(d.fontCanvas(), 5)); }},
        {"nudge after a brush press", false, StepKind::Nudge,
         [](Document &d) {
        d.paint(0, 0, Ink);
        d.nudge(0, 1);
    }},
        {"import over digits", false, StepKind::Import,
         [](Document &d) { d.importPicture([] { return greyPicture(300, 20); }); }},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        Document document;
        prepare(document, row.picture);
        row.take(document);
        // The step taken is the last; what came before it is undone first.
        const Shown after = stateOf(document);
        const std::size_t steps = document.stepCount();
        document.undo();
        // The state before the last step can be seen by going back to it; a snapshot taken before
        // `take` would be too early for a row that makes two steps.
        const Shown before = stateOf(document);
        document.redo();
        // Stops the row here if redo is not exact, as the checks after it start from this state.
        REQUIRE(stateOf(document) == after);
        CHECK(document.undoLabel() == stepLabel(row.kind));
        // A step that changed nothing would pass the comparisons below without proving anything.
        CHECK(before != after);

        // A second round trip, now against a known `before`: undo has to give the same result
        // after a redo as it did the first time.
        document.undo();
        CHECK(stateOf(document) == before);
        CHECK(document.redoLabel() == stepLabel(row.kind));
        document.redo();
        CHECK(stateOf(document) == after);
        CHECK(document.stepCount() == steps);
        CHECK_FALSE(document.canRedo());
    }
}

TEST_CASE("a step puts back the state it began in, the nudges included")
{
    Document document;
    prepare(document, false);
    // The snapshot with the nudges shown, as the nudge step left it; the redo at the end has to
    // return to this one and not to `hidden`.
    const Shown nudged = stateOf(document);
    REQUIRE(nudged.nudges);
    document.paint(0, 0, std::nullopt);  // the middle button: hides the nudges, no step
    const Shown hidden = stateOf(document);
    CHECK_FALSE(hidden.nudges);
    const std::size_t steps = document.stepCount();

    // The far corner is clear of the drawn digits, so ink there is a real change.
    document.paint(StripWidth - 1, StripHeight - 1, Ink);
    CHECK(document.stepCount() == steps + 1);
    document.undo();
    CHECK(stateOf(document) == hidden);
    // The first undo took back the press, so this one takes back the nudge and lands on the font's
    // offset 0. Had hiding the nudges been a step, the offset would still be there.
    document.undo();
    CHECK(stateOf(document).shiftX == 0);
    document.redo();
    CHECK(stateOf(document) == nudged);
}

TEST_CASE("a change that changes nothing is no step")
{
    Document document;
    document.clearAll();  // a fresh document is blank already
    CHECK(document.stepCount() == 0);

    prepare(document, false);
    const std::size_t steps = document.stepCount();
    const Image strip = document.strip();
    // -1 stands for "not found yet" and also ends both loops: once inkX is 0 or more, neither goes
    // on.
    int inkX = -1, inkY = -1;
    for (int y = 0; y < StripHeight && inkX < 0; ++y)
        for (int x = 0; x < StripWidth && inkX < 0; ++x)
            if (isInk(strip.pixel(x, y)))
                inkX = x, inkY = y;
    // Without an ink pixel the calls below would paint at (-1, -1), off the strip, and ink on ink
    // would go untested.
    REQUIRE(inkX >= 0);

    document.paint(inkX, inkY, Ink);      // ink on ink
    document.paint(-1, 0, Ink);           // off the strip
    document.paint(StripWidth, 0, Background);
    // The line from a cell to itself is that one cell, already ink.
    document.beginStroke({inkX, inkY}, Ink);  // a stroke over ink alone
    document.strokeTo({inkX, inkY});
    document.endStroke();
    document.beginStroke({-3, -3}, Ink);  // one that stays off the strip
    document.strokeTo({-1, -9});
    document.endStroke();
    CHECK(document.strip() == strip);
    // The presses changed no pixel, yet they hid the nudges that prepare left shown. Hiding them
    // adds no step.
    CHECK_FALSE(document.nudgesShown());
    CHECK(document.stepCount() == steps);

    // The first clear removes the digits and is a step; the second finds the strip blank and is
    // none.
    document.clearAll();
    document.clearAll();
    CHECK(document.stepCount() == steps + 1);
}

TEST_CASE("consecutive nudges are one step")
{
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    document.applyFont(drawnDigits(document.fontCanvas(), 1));
    const Shown drawn = stateOf(document);
    const std::size_t steps = document.stepCount();

    // Six nudges in two directions, five here and one below, count as one step: the run is not
    // split when the direction changes.
    for (int i = 0; i < 5; ++i)
        document.nudge(1, 0);
    document.nudge(0, -1);
    CHECK(document.stepCount() == steps + 1);
    CHECK(document.undoLabel() == "сдвиг");
    const Shown nudged = stateOf(document);
    document.undo();
    CHECK(stateOf(document) == drawn);
    document.redo();
    CHECK(stateOf(document) == nudged);

    // An undo and a redo end the run of nudges: the next is a step of its own.
    document.nudge(1, 0);
    CHECK(document.stepCount() == steps + 2);

    // doctest runs the case again from its top for each SUBCASE, so each of the three starts from
    // a new document at steps + 2.
    SUBCASE("another change between them starts a new step")
    {
        // Turning the pixel over guarantees a change whatever its colour. The press is step 3 and
        // the nudge after it step 4, since it can't join the run before the press.
        document.paint(0, 0, isInk(document.strip().pixel(0, 0)) ? Background : Ink);
        document.nudge(1, 0);
        CHECK(document.stepCount() == steps + 4);
    }
    SUBCASE("a save between them does, so undo comes back to the saved glyphs")
    {
        // Marking the save ends the run. If the next nudge joined the step before it, one undo
        // would jump past the saved glyphs to the state before that step.
        document.markSaved();
        document.nudge(1, 0);
        CHECK(document.stepCount() == steps + 3);
        document.undo();
        CHECK_FALSE(document.hasUnsavedChanges());
    }
    SUBCASE("nudges that come back to where they began are no step")
    {
        // This nudge joins the one just made, and together they move by 0, so the step is dropped
        // and the count falls from steps + 2 to steps + 1.
        document.nudge(-1, 0);
        CHECK(document.stepCount() == steps + 1);
        CHECK(stateOf(document) == nudged);
    }
}

TEST_CASE("a new step cuts off what could be redone")
{
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    const Shown opened = stateOf(document);
    // On a blank strip the ink presses below are sure to change something.
    document.clearAll();
    const Shown start = stateOf(document);
    document.paint(1, 1, Ink);
    const Shown afterA = stateOf(document);
    document.paint(2, 2, Ink);
    document.undo();
    CHECK(stateOf(document) == afterA);

    // The undone press at (2, 2) is lost here, so the redo that follows has nothing to bring back
    // and must leave the state alone.
    document.paint(3, 3, Ink);
    const Shown afterC = stateOf(document);
    document.redo();
    CHECK(stateOf(document) == afterC);
    CHECK_FALSE(isInk(document.strip().pixel(2, 2)));

    // Three steps are left to undo: this press, the one at (1, 1) and the clear. The fourth undo
    // below meets an empty history and must do nothing.
    document.undo();
    CHECK(stateOf(document) == afterA);
    document.undo();
    CHECK(stateOf(document) == start);
    document.undo();
    CHECK(stateOf(document) == opened);
    CHECK_FALSE(document.canUndo());
    CHECK(document.undoLabel().empty());
    document.undo();
    CHECK(stateOf(document) == opened);
}

TEST_CASE("Open blanks as Clear does, keeps the offsets and starts a new history")
{
    Document document;
    prepare(document, false);
    REQUIRE(document.nudgesShown());
    // Taken before either subcase opens a file; the second blanks this copy to get the scratch
    // image it expects.
    const Image picture = document.scratch();
    const int shiftX = document.shiftX();
    REQUIRE(shiftX != 0);

    SUBCASE("a block of the wrong length changes nothing")
    {
        const Shown before = stateOf(document);
        const std::size_t steps = document.stepCount();
        // One byte short. The length has to be refused before anything is touched: glyphs, steps
        // and file name all stay.
        CHECK_THROWS_AS(document.open("/tmp/other.bin", std::vector<Byte>(BlockLength - 1)), Error);
        CHECK(stateOf(document) == before);
        CHECK(document.stepCount() == steps);
        CHECK(document.currentFile() == "/tmp/fw.bin");
    }
    SUBCASE("opened")
    {
        document.open("/tmp/other.bin", openedBlock());
        CHECK(document.stepCount() == 0);
        CHECK_FALSE(document.canUndo());
        CHECK(document.currentFile() == "/tmp/other.bin");
        CHECK(document.shiftX() == shiftX);
        CHECK_FALSE(document.nudgesShown());
        // The expected strip is decoded straight from the block, so it owes nothing to the
        // document.
        Image strip = newStrip();
        decodeBlock(openedBlock(), strip);
        CHECK(document.strip() == strip);
        Image scratch = picture;
        blankScratch(scratch);
        CHECK(document.scratch() == scratch);
    }
}

TEST_CASE("unsaved: the strip's block differs from the one last read or written")
{
    Document document;
    document.paint(0, 0, Ink);
    CHECK_FALSE(document.hasUnsavedChanges());  // no file to lose it from

    document.open("/tmp/fw.bin", openedBlock());
    CHECK_FALSE(document.hasUnsavedChanges());
    const Rgb first = document.strip().pixel(0, 0);
    document.paint(0, 0, isInk(first) ? rgb(0, 0, 1) : rgb(1, 0, 0));
    CHECK_FALSE(document.hasUnsavedChanges());  // another colour, the same glyph bytes
    // The random glyphs are gone, so the strip's block now differs from the one read.
    document.clearAll();
    CHECK(document.hasUnsavedChanges());
    document.undo();
    CHECK_FALSE(document.hasUnsavedChanges());
    document.redo();
    // The blank strip becomes the saved state. The undo below returns to the glyphs first read,
    // which now count as unsaved: undo moves the strip, not the saved block.
    document.markSaved();
    CHECK_FALSE(document.hasUnsavedChanges());
    document.undo();
    CHECK(document.hasUnsavedChanges());
}

TEST_CASE("the font's canvas: the scratch image blanked as Clear does, at least 640 x 64")
{
    Document document;
    // Wider than 640 but lower than 64, so the canvas has to keep one side and grow the other.
    document.importPicture([] { return Image(700, 30, Ink); });
    const Image canvas = document.fontCanvas();
    CHECK(canvas.width() == 700);
    CHECK(canvas.height() == ScratchHeight);
    CHECK(canvas.pixel(ScratchBlankWidth - 1, 29) == Background);
    CHECK(canvas.pixel(ScratchBlankWidth, 29) == Ink);  // what Clear leaves of the picture
    // Row 30 is the first below the picture's 30 rows: added to reach the full height, it is
    // background even where the picture's ink was kept above it.
    CHECK(canvas.pixel(ScratchBlankWidth, 30) == Background);

    // Gives applyFont offsets to reset; without it the zeros checked below would prove nothing.
    document.nudge(3, 4);
    document.applyFont(drawnDigits(canvas, 2));
    CHECK(document.shiftX() == 0);
    CHECK(document.shiftY() == 0);
    CHECK(document.nudgesShown());
    Image strip = newStrip();
    // With the offsets at 0 the strip is the scratch image's top left window.
    copyWindow(document.scratch(), 0, 0, strip);
    CHECK(document.strip() == strip);
}

TEST_CASE("a picture that fails to load hides the nudges and changes nothing else")
{
    Document document;
    prepare(document, false);
    Shown before = stateOf(document);
    const std::size_t steps = document.stepCount();
    CHECK_THROWS_AS(
        document.importPicture([]() -> Image { throw Error(Verb::LoadPicture, "/tmp/a.bmp", "повреждён"); }),
        Error);
    // The one difference allowed: the nudges stay hidden though the load threw.
    before.nudges = false;
    CHECK(stateOf(document) == before);
    CHECK(document.stepCount() == steps);
}

TEST_CASE("the history keeps 200 steps, and its pixels within its bytes")
{
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    const Image opened = document.strip();
    const int extra = 7;
    // Each press turns one pixel of the first rows over.
    for (int i = 0; i < Document::UndoSteps + extra; ++i) {
        // 207 presses on 207 different pixels: all of row 0, then 27 of row 1. No press takes back
        // an earlier one, so each is a step.
        const int x = i % StripWidth, y = i / StripWidth;
        document.paint(x, y, isInk(opened.pixel(x, y)) ? Background : Ink);
    }
    CHECK(document.stepCount() == std::size_t(Document::UndoSteps));
    // Three undos more than there are steps; the surplus must do nothing.
    for (int i = 0; i < Document::UndoSteps + 3; ++i)
        document.undo();
    // The first presses are forgotten; the rest were taken back.
    Image expected = opened;
    // The 7 oldest presses no longer have a step, so pixels 0 to 6 of row 0 stay turned over.
    for (int i = 0; i < extra; ++i)
        expected.setPixel(i, 0, isInk(opened.pixel(i, 0)) ? Background : Ink);
    CHECK(document.strip() == expected);

    // An unchanged scratch image is shared by every step, not copied.
    CHECK(document.historyBytes()
          == std::size_t(Document::UndoSteps + 1) * newStrip().byteSize() + newScratch().byteSize());

    const std::size_t picture = Image(400, 400).byteSize();
    // Room for five pictures. Three steps hold four states, four pictures and their strips, which
    // fits; a fourth step would need five pictures and the strips on top, which does not.
    Document small(5 * picture);
    // A different colour each time, so that no import repeats the last and goes uncounted.
    for (int i = 0; i < 12; ++i)
        small.importPicture([i] { return Image(400, 400, rgb(i, 0, 0)); });
    CHECK(small.historyBytes() <= 5 * picture);
    CHECK(small.stepCount() >= 3);
    CHECK(small.stepCount() < 12);
    Document tiny(1);  // the newest step is kept whatever its size
    tiny.importPicture([] { return Image(400, 400, Ink); });
    tiny.importPicture([] { return Image(400, 400, rgb(1, 2, 3)); });
    CHECK(tiny.stepCount() == 1);
    // Even with a limit of one byte the step can be undone, back to the first picture.
    tiny.undo();
    CHECK(tiny.scratch() == Image(400, 400, Ink));
}

TEST_CASE("listeners hear every change, with what it touched")
{
    Document document;
    std::vector<Changes> heard;
    // Keeps a copy of each notice, since the reference is the document's.
    const int id = document.addListener([&](const Changes &changes) { heard.push_back(changes); });
    document.open("/tmp/fw.bin", openedBlock());
    // back() on an empty vector is undefined, so an empty list has to stop the case here.
    REQUIRE(!heard.empty());
    CHECK(heard.back().strip);
    CHECK(heard.back().file);
    CHECK(heard.back().history);

    heard.clear();
    document.applyFont(drawnDigits(document.fontCanvas(), 1));
    REQUIRE(!heard.empty());
    CHECK(heard.back().scratch);
    CHECK(heard.back().nudges);

    heard.clear();
    document.beginStroke({0, 31}, Ink);
    document.strokeTo({1, 31});
    document.endStroke();
    // A stroke may spread its changes over several notices, so the flags are gathered from all of
    // them.
    bool sawNudges = false, sawStrip = false, sawHistory = false;
    for (const Changes &changes : heard) {
        sawNudges |= changes.nudges;
        sawStrip |= changes.strip;
        sawHistory |= changes.history;
    }
    CHECK(sawNudges);
    CHECK(sawStrip);
    CHECK(sawHistory);

    heard.clear();
    document.undo();
    REQUIRE(!heard.empty());
    CHECK(heard.back().strip);
    CHECK_FALSE(heard.back().scratch);  // the same image came back

    document.removeListener(id);
    heard.clear();
    // Clears a strip that has glyphs, a change a listener still registered would hear.
    document.clearAll();
    CHECK(heard.empty());
}

TEST_CASE("steps are named for the menu")
{
    // The words are spelled out because the undo and redo case compares labels with stepLabel
    // itself and would not notice a wrong one.
    const std::pair<StepKind, const char *> rows[] = {{StepKind::Brush, "кисть"},
                                                      {StepKind::Clear, "очистка"},
                                                      {StepKind::Font, "шрифт"},
                                                      {StepKind::Nudge, "сдвиг"},
                                                      {StepKind::Import, "импорт"}};
    for (const auto &[kind, label] : rows)
        CHECK(stepLabel(kind) == label);
}

TEST_CASE("the history's bytes follow its steps as they come and go, each image once")
{
    const std::size_t strip = newStrip().byteSize();
    const std::size_t scratch = newScratch().byteSize();
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    // With no step there is nothing to count: the images on show are not part of the history's
    // bytes.
    CHECK(document.historyBytes() == 0);
    // Each press changes another pixel: every state a step holds is its own,
    // but for the one it shares with the step before; a scratch image is
    // counted once however many states hold it.
    const auto press = [&](int x) {
        document.paint(x, 5, isInk(document.strip().pixel(x, 5)) ? Background : Ink);
    };

    press(0);
    // One step holds two states, before and after: two strips and the scratch image they share.
    CHECK(document.historyBytes() == 2 * strip + scratch);
    press(1);
    CHECK(document.historyBytes() == 3 * strip + scratch);
    document.undo();
    document.undo();
    // Undone steps still hold their images, as redo needs them.
    CHECK(document.historyBytes() == 3 * strip + scratch);
    press(2);  // both cut off: what they held goes with them
    CHECK(document.historyBytes() == 2 * strip + scratch);

    document.applyFont(drawnDigits(document.fontCanvas(), 4));
    // The font brings a new strip and a new scratch image of the same size as the blank one; the
    // older steps keep the old scratch image.
    CHECK(document.historyBytes() == 3 * strip + 2 * scratch);
    for (int i = 0; i < 3; ++i)
        document.nudge(1, 0);  // one step, its strip replaced at each nudge
    CHECK(document.historyBytes() == 4 * strip + 2 * scratch);
    // The nudge step is cut off by the press and its strip goes with it, while the press adds one
    // of its own, so the total stays at four strips.
    document.undo();
    press(3);
    CHECK(document.historyBytes() == 4 * strip + 2 * scratch);

    // Forgets the steps without opening a file; the next press again counts two strips and one
    // scratch image.
    document.clearHistory();
    CHECK(document.historyBytes() == 0);
    press(4);
    CHECK(document.historyBytes() == 2 * strip + scratch);
    document.open("/tmp/fw.bin", openedBlock());
    CHECK(document.historyBytes() == 0);
}

TEST_CASE("a change during a stroke ends the stroke first, as a step of its own")
{
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    const Image opened = document.strip();
    int x = 0;
    // Finds a pixel of row 0 that is not ink, so that the press paints something and the stroke
    // counts as a step.
    while (isInk(opened.pixel(x, 0)))
        ++x;
    const std::size_t steps = document.stepCount();
    document.beginStroke({x, 0}, Ink);
    // The strip after the press alone: the first undo below must stop here, between the clear and
    // the stroke.
    const Image painted = document.strip();
    document.clearAll();  // the glyphs are gone, the cell painted with them
    document.strokeTo({x + 5, 0});  // the stroke ended: nothing more is painted
    document.endStroke();
    CHECK(document.strip() == newStrip());
    // One step for the stroke that the clear ended and one for the clear; the late strokeTo and
    // endStroke add none.
    CHECK(document.stepCount() == steps + 2);
    CHECK(document.undoLabel() == "очистка");
    document.undo();
    CHECK(document.strip() == painted);
    CHECK(document.undoLabel() == "кисть");
    document.undo();
    CHECK(document.strip() == opened);
}

TEST_CASE("undo and redo put back every row of a press, the first and last of each eight too")
{
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    const Image opened = document.strip();
    // Reads the strip as it is at the call, so the colour returned always differs from the pixel's
    // own in being ink or not.
    const auto turned = [&](int x, int y) { return isInk(document.strip().pixel(x, y)) ? Background : Ink; };
    // Both sides of the borders at 8 and 16, plus 24 and the strip's first and last rows.
    // Restoring one row too few at such an edge would leave the press visible.
    for (const int y : {0, 7, 8, 15, 16, 24, 31}) {
        CAPTURE(y);
        const Image before = document.strip();
        const int x = (y * 5) % StripWidth;
        document.paint(x, y, turned(x, y));
        const Image after = document.strip();
        REQUIRE(after != before);
        document.undo();
        CHECK(document.strip() == before);
        document.redo();
        CHECK(document.strip() == after);
    }
    // One undo for each of the seven rows above.
    for (int i = 0; i < 7; ++i)
        document.undo();
    CHECK(document.strip() == opened);

    // Two rows painted, the second taken back: the first stays.
    for (const auto &[first, second] : {std::pair{0, 31}, std::pair{7, 8}, std::pair{16, 15}}) {
        CAPTURE(first);
        CAPTURE(second);
        document.paint(3, first, turned(3, first));
        const Image one = document.strip();
        document.paint(4, second, turned(4, second));
        document.undo();
        CHECK(document.strip() == one);
        document.undo();
        CHECK(document.strip() == opened);
    }
}

TEST_CASE("the brush's line: from end to end, a cell at each step along the longer side, the nearest")
{
    const Cell ends[][2] = {{{0, 0}, {0, 0}},   {{2, 3}, {40, 3}}, {{40, 3}, {40, 29}}, {{10, 30}, {13, 2}},
                            {{13, 2}, {90, 9}}, {{5, 5}, {-7, 1}}, {{0, 31}, {31, 0}},  {{179, 0}, {0, 31}}};
    for (const auto &[from, to] : ends) {
        CAPTURE(from.x);
        CAPTURE(from.y);
        CAPTURE(to.x);
        CAPTURE(to.y);
        const std::vector<Cell> cells = lineCells(from, to);
        const int dx = to.x - from.x, dy = to.y - from.y;
        // On a tie, as from (0, 31) to (31, 0), x counts as the longer side; both sides move one
        // cell a step then, so the checks hold either way.
        const bool wide = std::abs(dx) >= std::abs(dy);
        const int n = std::max(std::abs(dx), std::abs(dy));
        // Both ends count: from (2, 3) to (40, 3) is 38 steps and 39 cells.
        REQUIRE(cells.size() == std::size_t(n) + 1);
        CHECK(cells.front() == from);
        CHECK(cells.back() == to);
        for (int i = 0; i <= n; ++i) {
            const Cell cell = cells[std::size_t(i)];
            // Along the longer side, one cell a step; across, within half a
            // cell of the exact line.
            const int along = wide ? cell.x - from.x : cell.y - from.y;
            CHECK(std::abs(along) == i);
            // From (10, 30) to (13, 2), n is 28 and step 14 lies at 3 * 14 / 28 = 1.5 columns, so
            // an offset of 1 or 2 passes. The cast keeps the fraction, and n == 0 is set apart
            // because 0 / 0 would fail the comparison.
            const double exact = n == 0 ? 0 : double(wide ? dy : dx) * i / n;
            CHECK(std::abs((wide ? cell.y - from.y : cell.x - from.x) - exact) <= 0.5);
        }
    }
}

TEST_CASE("a stroke paints exactly the lines from its press through each cell it moves to")
{
    struct Row
    {
        const char *name;
        Cell press, a, b;
    };
    const Row rows[] = {
        {"right then down", {2, 3}, {40, 3}, {40, 29}},
        {"down then left", {100, 0}, {100, 31}, {60, 31}},
        {"steep then shallow", {10, 30}, {13, 2}, {90, 9}},
        {"off the strip and back", {170, 10}, {195, 20}, {175, 31}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        Document document;
        // Empty bitmaps give a blank strip, so the expected picture can start from newStrip().
        document.open("/tmp/fw.bin", Block{});
        document.beginStroke(row.press, Ink);
        document.strokeTo(row.a);
        document.strokeTo(row.b);
        document.endStroke();
        Image expected = newStrip();
        // The cell where the two lines meet is set twice, which changes nothing.
        for (const auto &[from, to] : {std::pair{row.press, row.a}, std::pair{row.a, row.b}})
            for (const Cell cell : lineCells(from, to))
                if (expected.contains(cell.x, cell.y))
                    expected.setPixel(cell.x, cell.y, Ink);
        CHECK(document.strip() == expected);
        // Two lines, and in one row a trip off the strip, are still one step, so a single undo
        // leaves the strip blank.
        CHECK(document.stepCount() == 1);
        document.undo();
        CHECK(document.strip() == newStrip());
    }
}
