/*
 * Drives a Document through painting, clearing, fonts, nudges, imports and file opening, and
 * checks its undo history, its unsaved flag, its memory use and what its listeners hear. Most
 * tests bring a document to a known point, take a snapshot with stateOf, make a change, and
 * compare snapshots after undo and redo. The number of steps is checked beside the state, because
 * a change may alter what is shown without being recorded. The tests share a single glyph block,
 * built once and never changed, and otherwise each makes its own documents.
 */
#include "Fixtures.h"

#include "engine/Codec.h"
#include "engine/Document.h"
#include "engine/Error.h"

#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <vector>

using namespace mirolan::engine;

namespace {

// Everything a step puts back.
struct State
{
    // Held by value, so a snapshot keeps its pixels while the document goes on changing.
    Image strip;
    Image scratch;
    int shiftX = 0;
    int shiftY = 0;
    bool nudges = false;

    // Compares member by member, so a field added here joins each check without further work.
    bool operator==(const State &) const = default;
};

State stateOf(const Document &document)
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
            // Along a row k goes 0, 2, 4, 1, 3 and repeats, so neighbours differ and each of the
            // four colours turns up within five pixels.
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
    // The remainders keep the points on a canvas of any size. On 640 by 64 with seed 1 they start
    // at (1, 1), (38, 12), (75, 23), and another seed moves them, so two drawings differ.
    for (int k = 0; k < 12; ++k)
        canvas.setPixel((k * 37 + seed) % canvas.width(), (k * 11 + seed) % canvas.height(), Ink);
    // Not pure black, so it shows in the strip but sets no bit in the glyph bytes.
    canvas.setPixel(seed % 180, 3, rgb(200, 0, 0));
    return canvas;
}

const Block &openedBlock()
{
    // Built at the first call and kept until the program ends, which makes the returned reference
    // good in any test.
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
    // The order counts: open starts a new history, and applyFont sets the offsets back to zero, so
    // the nudge has to follow both to leave an offset. The document ends with two steps, font and
    // nudge, or three with the picture.
    document.open("/tmp/fw.bin", openedBlock());
    document.applyFont(drawnDigits(document.fontCanvas(), 1));
    document.nudge(-1, 0);
    if (picture)
        document.importPicture([] { return greyPicture(); });
}

} // namespace

TEST_CASE("each kind of change is one step that undo takes back exactly and redo brings back")
{
    struct Row
    {
        const char *name;
        bool picture;
        StepKind kind;
        std::function<void(Document &)> take;
    };
    // Each row picks a start from which its change really alters something, since a change without
    // effect would record no step and the undo below would take back one of prepare's. The first
    // row starts with the nudges shown, so undo has to bring them back along with the pixel.
    const Row rows[] = {
        {"brush ink, the nudges hidden by it", false, StepKind::Brush,
         [](Document &d) { d.paint(StripWidth - 1, 0, Ink); }},
        {"brush background over grey", true, StepKind::Brush, [](Document &d) { d.paint(1, 0, Background); }},
        {"a stroke over several cells", true, StepKind::Brush,
         [](Document &d) {
        // What is painted up to endStroke counts as one step, so a single undo must take back the
        // whole diagonal.
        d.beginStroke();
        // The diagonal from (0, 0) to (29, 29) runs through cell 0, x up to 17, and into cell 1,
        // with background on even x and ink on odd.
        for (int x = 0; x < 30; ++x)
            d.paintCell(x, x % StripHeight, x % 2 ? Ink : Background);
        d.endStroke();
    }},
        {"clear all of a picture", true, StepKind::Clear, [](Document &d) { d.clearAll(); }},
        {"font over a picture, offsets reset", true, StepKind::Font,
         [](Document &d) { d.applyFont(drawnDigits(d.fontCanvas(), 5)); }},
        {"nudge after a brush press", false, StepKind::Nudge,
         [](Document &d) {
        // Ends the run of nudges begun in prepare; otherwise the next nudge would join that step
        // and undo would take back both.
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
        const State after = stateOf(document);
        const std::size_t steps = document.stepCount();
        // Going back and forward once gives the state before the step without knowing how many
        // steps the row took to get there.
        document.undo();
        const State before = stateOf(document);
        document.redo();
        REQUIRE(stateOf(document) == after);
        CHECK(document.undoLabel() == stepLabel(row.kind));
        // Guards against a step that holds the same state twice, with which the other comparisons
        // would pass for nothing.
        CHECK(before != after);

        document.undo();
        CHECK(stateOf(document) == before);
        CHECK(document.redoLabel() == stepLabel(row.kind));
        document.redo();
        CHECK(stateOf(document) == after);
        // Undo and redo only move through the history; they neither add nor drop steps.
        CHECK(document.stepCount() == steps);
        CHECK_FALSE(document.canRedo());
    }
}

TEST_CASE("a step puts back the state it began in, the nudges included")
{
    Document document;
    prepare(document, false);
    const State nudged = stateOf(document);
    REQUIRE(nudged.nudges);
    // The nudge step ended with the nudges shown, and the brush step below begins with them
    // hidden. The two states differ though no step lies between them, so a step cannot take its
    // start from the end of the one before.
    document.paint(0, 0, std::nullopt);  // the middle button: hides the nudges, no step
    const State hidden = stateOf(document);
    CHECK_FALSE(hidden.nudges);
    const std::size_t steps = document.stepCount();

    document.paint(StripWidth - 1, StripHeight - 1, Ink);
    CHECK(document.stepCount() == steps + 1);
    document.undo();
    CHECK(stateOf(document) == hidden);
    // Takes back the nudge from prepare, which leaves the zero offset applyFont had set.
    document.undo();
    CHECK(stateOf(document).shiftX == 0);
    // Redo gives the end of the nudge step as it was recorded, nudges shown, and not the hidden
    // state that came later.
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
    // Negative means not found, and it also ends both loops at the first ink pixel.
    int inkX = -1, inkY = -1;
    for (int y = 0; y < StripHeight && inkX < 0; ++y)
        for (int x = 0; x < StripWidth && inkX < 0; ++x)
            if (isInk(strip.pixel(x, y)))
                inkX = x, inkY = y;
    // Without ink the presses below would fall on (-1, -1) and test something else.
    REQUIRE(inkX >= 0);

    document.paint(inkX, inkY, Ink);      // ink on ink
    document.paint(-1, 0, Ink);           // off the strip
    document.paint(StripWidth, 0, Background);
    document.beginStroke();               // a stroke that paints over itself
    // Both calls change the pixel, yet the strip ends as it began, so the stroke has to be judged
    // at its end and not call by call.
    document.paintCell(inkX, inkY, Background);
    document.paintCell(inkX, inkY, Ink);
    document.endStroke();
    CHECK(document.strip() == strip);
    // Hiding the nudges is a side effect of painting that stays even where no step is recorded.
    CHECK_FALSE(document.nudgesShown());
    CHECK(document.stepCount() == steps);

    document.clearAll();
    document.clearAll();
    // The first clear removes the digits and counts; the second finds a blank document and does
    // not.
    CHECK(document.stepCount() == steps + 1);
}

TEST_CASE("consecutive nudges are one step")
{
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    document.applyFont(drawnDigits(document.fontCanvas(), 1));
    const State drawn = stateOf(document);
    const std::size_t steps = document.stepCount();

    for (int i = 0; i < 5; ++i)
        document.nudge(1, 0);
    // A nudge in another direction still belongs to the run: six nudges, one step.
    document.nudge(0, -1);
    CHECK(document.stepCount() == steps + 1);
    CHECK(document.undoLabel() == "сдвиг");
    const State nudged = stateOf(document);
    document.undo();
    CHECK(stateOf(document) == drawn);
    document.redo();
    CHECK(stateOf(document) == nudged);

    // An undo and a redo end the run of nudges: the next is a step of its own.
    document.nudge(1, 0);
    CHECK(document.stepCount() == steps + 2);

    // Doctest runs the test case again from its top for each subcase, so each starts at steps + 2
    // with the last nudge still open to be joined.
    SUBCASE("another change between them starts a new step")
    {
        document.paint(0, 0, isInk(document.strip().pixel(0, 0)) ? Background : Ink);
        document.nudge(1, 0);
        // The brush press is step 3 and the nudge after it step 4.
        CHECK(document.stepCount() == steps + 4);
    }
    SUBCASE("a save between them does, so undo comes back to the saved glyphs")
    {
        // If the next nudge joined the step from before the save, undo would jump past the saved
        // glyphs and the last check would fail.
        document.markSaved();
        document.nudge(1, 0);
        CHECK(document.stepCount() == steps + 3);
        document.undo();
        CHECK_FALSE(document.hasUnsavedChanges());
    }
    SUBCASE("nudges that come back to where they began are no step")
    {
        // Joined to the nudge to the other side just before, it leaves the step with equal start
        // and end, and the step is taken out again: steps + 2 falls to steps + 1.
        document.nudge(-1, 0);
        CHECK(document.stepCount() == steps + 1);
        CHECK(stateOf(document) == nudged);
    }
}

TEST_CASE("a new step cuts off what could be redone")
{
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    const State opened = stateOf(document);
    // On a blank strip the presses of ink below are sure to change a pixel and so to be steps; on
    // the random glyphs one might fall on ink.
    document.clearAll();
    const State start = stateOf(document);
    document.paint(1, 1, Ink);
    const State afterA = stateOf(document);
    document.paint(2, 2, Ink);
    document.undo();
    CHECK(stateOf(document) == afterA);

    // Takes the place of the press at (2, 2), which was undone and could still be redone until
    // now.
    document.paint(3, 3, Ink);
    const State afterC = stateOf(document);
    // Nothing is left to redo, so the call must do nothing.
    document.redo();
    CHECK(stateOf(document) == afterC);
    CHECK_FALSE(isInk(document.strip().pixel(2, 2)));

    document.undo();
    CHECK(stateOf(document) == afterA);
    document.undo();
    CHECK(stateOf(document) == start);
    document.undo();
    CHECK(stateOf(document) == opened);
    CHECK_FALSE(document.canUndo());
    CHECK(document.undoLabel().empty());
    // At the start of the history another undo is allowed and has no effect.
    document.undo();
    CHECK(stateOf(document) == opened);
}

TEST_CASE("Open blanks as Clear does, keeps the offsets and starts a new history")
{
    Document document;
    prepare(document, false);
    REQUIRE(document.nudgesShown());
    // Kept as it was before opening, to work out below what the scratch image should become.
    const Image picture = document.scratch();
    const int shiftX = document.shiftX();
    REQUIRE(shiftX != 0);

    SUBCASE("a block of the wrong length changes nothing")
    {
        const State before = stateOf(document);
        const std::size_t steps = document.stepCount();
        // The length has to be checked before the file name, the images or the history are
        // touched.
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
        // Decoding leaves pixels with clear bits as they were, so the strip can equal this one
        // only if open blanked it before decoding.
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
    // Before a file is opened there is no block to compare with, and the answer is no even after
    // painting.
    CHECK_FALSE(document.hasUnsavedChanges());  // no file to lose it from

    document.open("/tmp/fw.bin", openedBlock());
    CHECK_FALSE(document.hasUnsavedChanges());
    const Rgb first = document.strip().pixel(0, 0);
    document.paint(0, 0, isInk(first) ? rgb(0, 0, 1) : rgb(1, 0, 0));
    CHECK_FALSE(document.hasUnsavedChanges());  // another colour, the same glyph bytes
    document.clearAll();
    CHECK(document.hasUnsavedChanges());
    // The answer comes from comparing glyph bytes, not from counting changes, so going back to the
    // opened glyphs clears it.
    document.undo();
    CHECK_FALSE(document.hasUnsavedChanges());
    document.redo();
    document.markSaved();
    CHECK_FALSE(document.hasUnsavedChanges());
    // Now the blank strip is the saved one, and the glyphs that came from the file are the unsaved
    // change.
    document.undo();
    CHECK(document.hasUnsavedChanges());
}

TEST_CASE("the font's canvas: the scratch image blanked as Clear does, at least 640 x 64")
{
    Document document;
    // Wider than what Clear blanks and lower than the scratch height, so the canvas must keep ink
    // on the right and gain rows of background below row 29.
    document.importPicture([] { return Image(700, 30, Ink); });
    const Image canvas = document.fontCanvas();
    CHECK(canvas.width() == 700);
    CHECK(canvas.height() == ScratchHeight);
    CHECK(canvas.pixel(ScratchBlankWidth - 1, 29) == Background);
    CHECK(canvas.pixel(ScratchBlankWidth, 29) == Ink);  // what Clear leaves of the picture
    CHECK(canvas.pixel(ScratchBlankWidth, 30) == Background);

    // Gives both offsets a value other than zero, so the checks below show that applyFont resets
    // them.
    document.nudge(3, 4);
    document.applyFont(drawnDigits(canvas, 2));
    CHECK(document.shiftX() == 0);
    CHECK(document.shiftY() == 0);
    CHECK(document.nudgesShown());
    Image strip = newStrip();
    // With the offsets at zero the strip is the window at the scratch image's top left corner.
    copyWindow(document.scratch(), 0, 0, strip);
    CHECK(document.strip() == strip);
}

TEST_CASE("a picture that fails to load hides the nudges and changes nothing else")
{
    Document document;
    prepare(document, false);
    State before = stateOf(document);
    const std::size_t steps = document.stepCount();
    // The loader runs inside importPicture, and its exception has to reach the caller with the
    // history untouched.
    CHECK_THROWS_AS(
        document.importPicture([]() -> Image { throw Error(Verb::LoadPicture, "/tmp/a.bmp", "повреждён"); }),
        Error);
    // The one difference allowed: the nudges are hidden before the loader runs, and its failure
    // does not bring them back.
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
        // No pixel is pressed twice, and each press turns its pixel over, so 207 presses are 207
        // steps. The first 180 fill row 0 and the rest go on in row 1.
        const int x = i % StripWidth, y = i / StripWidth;
        document.paint(x, y, isInk(opened.pixel(x, y)) ? Background : Ink);
    }
    CHECK(document.stepCount() == std::size_t(Document::UndoSteps));
    // Three more undos than there are steps; the extra ones must do nothing.
    for (int i = 0; i < Document::UndoSteps + 3; ++i)
        document.undo();
    // The first presses are forgotten; the rest were taken back.
    Image expected = opened;
    // 207 - 200 = 7 steps were dropped from the old end, so their pixels, x from 0 to 6 in row 0,
    // stay turned over after the last undo.
    for (int i = 0; i < extra; ++i)
        expected.setPixel(i, 0, isInk(opened.pixel(i, 0)) ? Background : Ink);
    CHECK(document.strip() == expected);

    // An unchanged scratch image is shared by every step, not copied.
    CHECK(document.historyBytes()
          < std::size_t(Document::UndoSteps + 2) * newStrip().byteSize() + newScratch().byteSize() * 2);

    const std::size_t picture = Image(400, 400).byteSize();
    // The argument limits the history's bytes. Neighbouring steps share an image, so three steps
    // hold four pictures and a few small strips, which fits into five; a fourth step would bring a
    // fifth picture and, with the strips, go over.
    Document small(5 * picture);
    for (int i = 0; i < 12; ++i)
        small.importPicture([i] { return Image(400, 400, rgb(i, 0, 0)); });
    CHECK(small.historyBytes() <= 5 * picture);
    CHECK(small.stepCount() >= 3);
    CHECK(small.stepCount() < 12);
    Document tiny(1);  // the newest step is kept whatever its size
    tiny.importPicture([] { return Image(400, 400, Ink); });
    tiny.importPicture([] { return Image(400, 400, rgb(1, 2, 3)); });
    // Dropping old steps stops at the newest, even when it alone is over the limit, so the last
    // change can still be undone.
    CHECK(tiny.stepCount() == 1);
    tiny.undo();
    CHECK(tiny.scratch() == Image(400, 400, Ink));
}

TEST_CASE("listeners hear every change, with what it touched")
{
    Document document;
    std::vector<Changes> heard;
    const int id = document.addListener([&](const Changes &changes) { heard.push_back(changes); });
    document.open("/tmp/fw.bin", openedBlock());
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
    document.beginStroke();
    document.paintCell(0, 31, Ink);
    document.paintCell(1, 31, Ink);
    document.endStroke();
    // A stroke may report in several parts, so the flags are gathered over all reports and not
    // read from the last one.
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

    // The clear below removes digits and would be reported, so silence shows that the listener is
    // gone.
    document.removeListener(id);
    heard.clear();
    document.clearAll();
    CHECK(heard.empty());
}

TEST_CASE("steps are named for the menu")
{
    // The same words come back from undoLabel and redoLabel, so changing one also breaks the
    // checks of those labels above.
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
    // The sums below count images: n steps in a row hold n + 1 strips, while a scratch image that
    // stays the same counts once.
    const std::size_t strip = newStrip().byteSize();
    const std::size_t scratch = newScratch().byteSize();
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    CHECK(document.historyBytes() == 0);
    // Each press changes another pixel: every strip a step holds is its own,
    // but for the one it shares with the step before.
    const auto press = [&](int x) {
        // Turning the pixel over makes sure that a press is never ink on ink, which would record
        // no step.
        document.paint(x, 5, isInk(document.strip().pixel(x, 5)) ? Background : Ink);
    };

    press(0);
    CHECK(document.historyBytes() == 2 * strip + scratch);
    press(1);
    CHECK(document.historyBytes() == 3 * strip + scratch);
    document.undo();
    document.undo();
    // Steps undone can still be redone, so they keep their images.
    CHECK(document.historyBytes() == 3 * strip + scratch);
    press(2);  // both cut off: what they held goes with them
    CHECK(document.historyBytes() == 2 * strip + scratch);

    document.applyFont(drawnDigits(document.fontCanvas(), 4));
    // The font brings a strip and a scratch image of its own, one more of each.
    CHECK(document.historyBytes() == 3 * strip + 2 * scratch);
    for (int i = 0; i < 3; ++i)
        document.nudge(1, 0);  // one step, its strip replaced at each nudge
    // Nudging moves the window over the same scratch image, so only a strip is added, and the
    // strips of the first two nudges are let go.
    CHECK(document.historyBytes() == 4 * strip + 2 * scratch);
    document.undo();
    press(3);
    // The undone nudge step goes with its strip and the press brings one, so the sum stays the
    // same.
    CHECK(document.historyBytes() == 4 * strip + 2 * scratch);

    document.clearHistory();
    CHECK(document.historyBytes() == 0);
    // Without history the document still has its present images, and the new step takes them as
    // its start: one strip before, one after, one scratch image.
    press(4);
    CHECK(document.historyBytes() == 2 * strip + scratch);
    document.open("/tmp/fw.bin", openedBlock());
    CHECK(document.historyBytes() == 0);
}

TEST_CASE("a stroke that another change crosses is a step by all it changed")
{
    Document document;
    document.open("/tmp/fw.bin", openedBlock());
    const Image opened = document.strip();
    int x = 0;
    // Looks for a background pixel, so that the stroke's own press changes something.
    while (isInk(opened.pixel(x, 0)))
        ++x;
    const std::size_t steps = document.stepCount();
    document.beginStroke();
    document.paintCell(x, 0, Ink);
    document.clearAll();  // the cell painted is background again, the glyphs are gone
    // The stroke's step runs from the opened glyphs to the blank strip. A test of the painted cell
    // alone would find it unchanged and record nothing.
    document.endStroke();
    // The clear recorded its step in the middle of the stroke, and the stroke adds its own on top
    // at its end.
    CHECK(document.stepCount() == steps + 2);
    CHECK(document.undoLabel() == "кисть");
    document.undo();  // to where the stroke began
    CHECK(document.strip() == opened);
    // The clear's step lies under the stroke's and is the next to be undone.
    CHECK(document.undoLabel() == "очистка");
}
