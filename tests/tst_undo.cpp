// Undo and redo through the real window: every kind of strip change is one
// step that Ctrl+Z takes back exactly, and the redo keys bring back.

#include "core/GlyphStrip.h"
#include "gui/Unit1.h"
#include "support/Fixtures.h"
#include "support/ModalAnswers.h"
#include "support/WindowTest.h"

#include <QtTest>

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace mirolan;
using namespace mirolan::gui;
using namespace Qt::StringLiterals;

namespace {

// What a step must put back.
struct State
{
    QImage strip;
    QImage scratch;
    int shiftX = 0;
    int shiftY = 0;
    bool nudges = false;
};

// The ink of a pattern on a background of white, grey and an almost-black
// that is not ink: colours a save turns into background, yet a step keeps.
QImage greyPicture()
{
    QImage picture = fixtures::patternPicture(200, 40);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!isInk(picture.pixel(x, y)) && (x + y) % 3 != 0)
                picture.setPixel(x, y, (x + y) % 3 == 1 ? qRgb(128, 128, 128) : qRgb(0, 0, 1));
    return picture;
}

enum class Prior {
    Font,            // digits drawn, the nudge buttons showing
    FontNudged,      // then nudged one right
    GreyImported,    // then a grey picture imported: buttons hidden, offsets kept
};

enum class Step { BrushInk, BrushBackground, ClearAll, Font, Yup, Ydown, Xlift, Xrigt, Import };

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachStep_data();
    void eachStep();
    void noStepWithoutChange_data();
    void noStepWithoutChange();
    void newStepCutsRedo();
    void historyAcrossOpenAndSave();
    void keepsTwoHundredSteps();
    void nudgesInARowAreOneStep();
    void menuItems();

private:
    // The window's child of that name; a missing one fails the running test.
    QAction *action(const char *name) const { return mChildren.find<QAction>(mForm.get(), name); }
    QWidget *widget(const char *name) const { return mChildren.find<QWidget>(mForm.get(), name); }
    int steps() const { return int(mForm->document().stepCount()); }
    State state() const
    {
        return {mForm->strip(), mForm->scratch(), mForm->shiftX(), mForm->shiftY(),
                !widget("driv")->isHidden()};
    }
    void run(const char *name, QList<modal::Answer> answers)
    {
        modal::run(mForm.get(), QString::fromLatin1(name), std::move(answers));
    }
    void open(const QString &file) { run("N4", {modal::chooseFile(file)}); }
    void chooseFont(int pointSize) { run("font2", {modal::chooseFont(QFont(u"DejaVu Sans"_s, pointSize))}); }
    void nudge(const char *button) { qobject_cast<QToolButton *>(widget(button))->click(); }
    void press(Qt::MouseButton button, QPoint cell)
    {
        QTest::mouseClick(widget("Zoom"), button, {}, cell * ZoomFactor + QPoint(1, 2));
    }
    void prepare(Prior prior);
    void take(Step step);
    // Ctrl+Z, and redo by one of its two keys, as a user types them into the
    // window, active again once a dialog has gone.
    void activate()
    {
        mForm->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), mForm.get());
    }
    void undoKey()
    {
        activate();
        QTest::keyClick(mForm.get(), Qt::Key_Z, Qt::ControlModifier);
    }
    void redoKey(bool y)
    {
        activate();
        if (y)
            QTest::keyClick(mForm.get(), Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(mForm.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    static bool same(const State &actual, const State &expected);

    std::optional<QTemporaryDir> mDir;
    std::unique_ptr<TForm1> mForm;
    mutable fixtures::Children mChildren;
    QString mFirmware;
    QString mPicture;
};

void TestUndo::init()
{
    mDir.emplace();
    QVERIFY(mDir->isValid());
    mFirmware = mDir->filePath(u"fw.bin"_s);
    mPicture = mDir->filePath(u"grey.bmp"_s);
    QVERIFY(fixtures::writeFile(mFirmware, fixtures::savedFirmware(3)));
    QVERIFY(fixtures::writeBmp(mPicture, greyPicture()));
    mForm = std::make_unique<TForm1>();
    mForm->show();
    QVERIFY(QTest::qWaitForWindowActive(mForm.get()));
    open(mFirmware);
    action("brach")->trigger();
}

void TestUndo::cleanup()
{
    mForm.reset();
    mChildren.clear();
    mDir.reset();
}

bool TestUndo::same(const State &actual, const State &expected)
{
    return actual.strip == expected.strip && actual.scratch == expected.scratch
           && actual.shiftX == expected.shiftX && actual.shiftY == expected.shiftY
           && actual.nudges == expected.nudges;
}

void TestUndo::prepare(Prior prior)
{
    chooseFont(14);
    if (prior == Prior::Font)
        return;
    nudge("Xrigt");
    if (prior == Prior::GreyImported)
        run("imp2", {modal::chooseFile(mPicture)});
}

void TestUndo::take(Step step)
{
    switch (step) {
    case Step::BrushInk:
        QVERIFY(!isInk(mForm->strip().pixel(StripWidth - 1, 0)));
        press(Qt::LeftButton, {StripWidth - 1, 0});
        break;
    case Step::BrushBackground:
        QCOMPARE(mForm->strip().pixel(1, 0), qRgb(128, 128, 128));
        press(Qt::RightButton, {1, 0});
        break;
    case Step::ClearAll:
        action("clearall")->trigger();
        break;
    case Step::Font:
        chooseFont(20);
        break;
    case Step::Yup:
        nudge("Yup");
        break;
    case Step::Ydown:
        nudge("Ydown");
        break;
    case Step::Xlift:
        nudge("Xlift");
        break;
    case Step::Xrigt:
        nudge("Xrigt");
        break;
    case Step::Import:
        run("imp2", {modal::chooseFile(mPicture)});
        break;
    }
}

// Each kind of change, from a state where the strip, the scratch image, the
// offsets and the nudge buttons all differ from a fresh window's; a nudge
// after the font alone, for a nudge right after another is the same step.
void TestUndo::eachStep_data()
{
    QTest::addColumn<Prior>("prior");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("label");  // what the menu items call it

    QTest::newRow("brush ink, buttons hidden by it") << Prior::FontNudged << Step::BrushInk << u"кисть"_s;
    QTest::newRow("brush background over grey") << Prior::GreyImported << Step::BrushBackground << u"кисть"_s;
    QTest::newRow("clear all of a picture") << Prior::GreyImported << Step::ClearAll << u"очистка"_s;
    QTest::newRow("font over a picture, offsets reset") << Prior::GreyImported << Step::Font << u"шрифт"_s;
    QTest::newRow("nudge up") << Prior::Font << Step::Yup << u"сдвиг"_s;
    QTest::newRow("nudge down") << Prior::Font << Step::Ydown << u"сдвиг"_s;
    QTest::newRow("nudge left") << Prior::Font << Step::Xlift << u"сдвиг"_s;
    QTest::newRow("nudge right") << Prior::Font << Step::Xrigt << u"сдвиг"_s;
    QTest::newRow("import over digits") << Prior::FontNudged << Step::Import << u"импорт"_s;
}

void TestUndo::eachStep()
{
    QFETCH(Prior, prior);
    QFETCH(Step, step);
    QFETCH(QString, label);

    prepare(prior);
    const State before = state();
    const int count = steps();
    take(step);
    const State after = state();
    QCOMPARE(steps(), count + 1);
    QVERIFY(after.strip != before.strip || after.shiftX != before.shiftX || after.shiftY != before.shiftY);
    // The menu items name the step each would take, and only one can be taken.
    QCOMPARE(action("undo")->text(), u"Отменить: "_s + label);
    QVERIFY(action("undo")->isEnabled());
    QCOMPARE(action("redo")->text(), u"Повторить"_s);
    QVERIFY(!action("redo")->isEnabled());

    for (const bool y : {false, true}) {
        undoKey();
        QVERIFY2(same(state(), before), "undone");
        QCOMPARE(action("redo")->text(), u"Повторить: "_s + label);
        QVERIFY(action("redo")->isEnabled());
        redoKey(y);
        QVERIFY2(same(state(), after), "redone");
        QCOMPARE(action("undo")->text(), u"Отменить: "_s + label);
    }
    // The scratch image shown follows the one restored.
    QCOMPARE(widget("fontimag")->size(), after.scratch.size());
    undoKey();
    QCOMPARE(widget("fontimag")->size(), before.scratch.size());
}

// A press that changes no pixel is no step, though it hides the nudge
// buttons; nor is a Clear all of a blank strip.
void TestUndo::noStepWithoutChange_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left press on ink") << Qt::LeftButton;
    QTest::newRow("right press on background") << Qt::RightButton;
    QTest::newRow("middle press") << Qt::MiddleButton;
}

void TestUndo::noStepWithoutChange()
{
    QFETCH(Qt::MouseButton, button);

    chooseFont(14);
    QVERIFY(!widget("driv")->isHidden());
    const int count = steps();
    const QImage strip = mForm->strip();
    // A pixel that already has the colour the button paints.
    QPoint cell(-1, -1);
    for (int x = 0; x < StripWidth && cell.x() < 0; ++x)
        for (int y = 0; y < StripHeight && cell.x() < 0; ++y)
            if (isInk(strip.pixel(x, y)) == (button != Qt::RightButton))
                cell = {x, y};
    QVERIFY(cell.x() >= 0);

    press(button, cell);
    QCOMPARE(mForm->strip(), strip);
    QVERIFY(widget("driv")->isHidden());
    QCOMPARE(steps(), count);

    action("clearall")->trigger();
    action("clearall")->trigger();
    QCOMPARE(steps(), count + 1);
}

void TestUndo::newStepCutsRedo()
{
    const State opened = state();
    action("clearall")->trigger();  // known pixels to paint
    const State start = state();
    press(Qt::LeftButton, {1, 1});
    const State afterA = state();
    press(Qt::LeftButton, {2, 2});
    undoKey();
    QVERIFY2(same(state(), afterA), "B undone");

    press(Qt::LeftButton, {3, 3});  // C: B can no longer come back
    const State afterC = state();
    redoKey(false);
    redoKey(true);
    QVERIFY2(same(state(), afterC), "nothing to redo");
    QVERIFY(!isInk(mForm->strip().pixel(2, 2)));

    undoKey();
    QVERIFY2(same(state(), afterA), "C undone");
    undoKey();
    QVERIFY2(same(state(), start), "A undone");
    undoKey();
    QVERIFY2(same(state(), opened), "clear all undone");
    undoKey();
    QVERIFY2(same(state(), opened), "nothing left to undo");
}

// Open starts a new history; Save keeps it, and an undo after a save is an
// unsaved change again.
void TestUndo::historyAcrossOpenAndSave()
{
    const State opened = state();
    action("clearall")->trigger();
    run("N5", {modal::press(QMessageBox::Yes)});
    QVERIFY(!mForm->hasUnsavedChanges());
    undoKey();
    QVERIFY2(same(state(), opened), "undone after a save");
    QVERIFY(mForm->hasUnsavedChanges());
    redoKey(false);
    QVERIFY(!mForm->hasUnsavedChanges());

    const QString other = mDir->filePath(u"other.bin"_s);
    QVERIFY(fixtures::writeFile(other, fixtures::savedFirmware(4)));
    open(other);
    const State reopened = state();
    QCOMPARE(steps(), 0);
    undoKey();
    QVERIFY2(same(state(), reopened), "nothing to undo after Open");
}

void TestUndo::keepsTwoHundredSteps()
{
    action("clearall")->trigger();
    const int extra = 7;
    // Each press inks a pixel of its own, along the first rows.
    const auto cell = [](int i) { return QPoint(i % StripWidth, i / StripWidth); };
    for (int i = 0; i < TForm1::UndoSteps + extra; ++i)
        press(Qt::LeftButton, cell(i));
    QCOMPARE(steps(), TForm1::UndoSteps);
    for (int i = 0; i < TForm1::UndoSteps + 3; ++i)
        undoKey();
    // Clear all and the first presses are forgotten; the rest were taken back.
    for (int i = 0; i < TForm1::UndoSteps + extra; ++i)
        QCOMPARE(isInk(mForm->strip().pixel(cell(i))), i < extra);
}

// Nudges in a row are one step: one undo puts the digits back where the font
// put them, and a nudge after another change is a step of its own.
void TestUndo::nudgesInARowAreOneStep()
{
    chooseFont(14);
    const State drawn = state();
    const int count = steps();
    for (const char *button : {"Xlift", "Xlift", "Yup", "Xrigt"})
        nudge(button);
    const State nudged = state();
    QCOMPARE(steps(), count + 1);
    undoKey();
    QVERIFY2(same(state(), drawn), "undone");
    redoKey(true);
    QVERIFY2(same(state(), nudged), "redone");

    action("Rehot")->trigger();  // the grid is no change of the document
    nudge("Ydown");
    QCOMPARE(steps(), count + 2);
}

// «Отменить» and «Повторить» are the last items of «Правка», after a line,
// with their keys; each is available only while it has a step to take: not
// in a fresh window, nor right after Open, nor once every step is undone.
void TestUndo::menuItems()
{
    const QList<std::pair<const char *, QList<QKeySequence>>> keys = {
        {"undo", {QKeySequence(u"Ctrl+Z"_s)}},
        {"redo", {QKeySequence(u"Ctrl+Shift+Z"_s), QKeySequence(u"Ctrl+Y"_s)}},
        {"N8", {QKeySequence(u"Alt+F4"_s), QKeySequence(u"Ctrl+Q"_s)}},
    };
    for (const auto &[name, sequences] : keys)
        QCOMPARE(action(name)->shortcuts(), sequences);
    const QList<QAction *> items = mChildren.find<QMenu>(mForm.get(), "N2")->actions();
    QVERIFY(items.size() > 3);
    QVERIFY(items[items.size() - 3]->isSeparator());
    QCOMPARE(items.mid(items.size() - 2), (QList<QAction *>{action("undo"), action("redo")}));

    const auto available = [this](bool undo, bool redo) {
        QCOMPARE(action("undo")->isEnabled(), undo);
        QCOMPARE(action("redo")->isEnabled(), redo);
        if (!undo)
            QCOMPARE(action("undo")->text(), u"Отменить"_s);
        if (!redo)
            QCOMPARE(action("redo")->text(), u"Повторить"_s);
    };
    {
        TForm1 fresh;
        QVERIFY(!fresh.findChild<QAction *>(u"undo"_s)->isEnabled());
        QVERIFY(!fresh.findChild<QAction *>(u"redo"_s)->isEnabled());
        fresh.Enable();
        QVERIFY(!fresh.findChild<QAction *>(u"undo"_s)->isEnabled());
    }
    available(false, false);  // just opened
    press(Qt::LeftButton, {3, 3});
    available(true, false);
    chooseFont(14);
    available(true, false);
    QCOMPARE(action("undo")->text(), u"Отменить: шрифт"_s);
    undoKey();
    undoKey();
    available(false, true);
    QCOMPARE(action("redo")->text(), u"Повторить: кисть"_s);
    // The menu item does what the key does.
    action("redo")->trigger();
    available(true, true);
    QCOMPARE(action("undo")->text(), u"Отменить: кисть"_s);
    QCOMPARE(action("redo")->text(), u"Повторить: шрифт"_s);
    run("N4", {modal::press(QMessageBox::No), modal::chooseFile(mFirmware)});
    available(false, false);
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
