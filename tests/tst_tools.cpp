// The editing tools through the real window: the brush and grid toggles and
// presses on the zoomed view, Clear all, the digits of a system font with their
// nudges, and BMP import and export through the window's dialogs.

#include "core/DigitText.h"
#include "core/GlyphStrip.h"
#include "gui/FontDialog.h"
#include "gui/Unit1.h"
#include "support/BadPictures.h"
#include "support/Fixtures.h"
#include "support/Glyphs.h"
#include "support/ModalAnswers.h"
#include "support/WindowTest.h"

#include <QtTest>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace mirolan;
using namespace Qt::StringLiterals;
using namespace mirolan::gui;
using fixtures::patternPicture;

namespace {

// The font dialog's family, style and size lists.
QList<QListView *> dialogLists(const QWidget *dialog)
{
    return {dialog->findChild<QListView *>(u"familyList"_s), dialog->findChild<QListView *>(u"styleList"_s),
            dialog->findChild<QListView *>(u"sizeList"_s)};
}

// A font of digits 18 pixels wide, each landing in its own glyph cell, or the
// reason there is none here.
// DejaVu Sans upright, by the name of its regular style.
QFont dejaVu(int pointSize)
{
    QFont font(QStringLiteral("DejaVu Sans"), pointSize);
    font.setStyleName(QStringLiteral("Book"));
    return font;
}

std::optional<QFont> cellWideFont(QString *reason)
{
    QFont font = dejaVu(12);
    font.setPixelSize(28);
    const QFontInfo info(font);
    if (info.family() != font.family()) {
        *reason = QStringLiteral("DejaVu Sans is not installed; it resolved to ") + info.family();
        return std::nullopt;
    }
    // The window draws with whole-pixel advances.
    font.setHintingPreference(QFont::PreferFullHinting);
    if (QFontMetricsF(font).horizontalAdvance(u'0') != CellWidth) {
        *reason = QStringLiteral("DejaVu Sans digits do not advance 18 px at pixel size 28 here");
        return std::nullopt;
    }
    return font;
}

// The strip the window should show when the scratch window at (sx, sy) is
// copied: pixels outside the scratch image are background.
QImage windowOf(const QImage &scratch, int sx, int sy)
{
    QImage strip = newStrip();
    const QRect inside = scratch.rect();
    for (int y = 0; y < StripHeight; ++y)
        for (int x = 0; x < StripWidth; ++x)
            if (inside.contains(sx + x, sy + y))
                strip.setPixel(x, y, scratch.pixel(sx + x, sy + y));
    return strip;
}

// The bounding box of the ink in `image`; empty when there is none.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// `digit` alone in `font` as the window draws it, with its baseline at
// y = 100 of a canvas large enough for any digit here.
QImage digitAlone(const QFont &font, int digit)
{
    QFont sharp = font;
    sharp.setStyleStrategy(QFont::NoAntialias);
    sharp.setHintingPreference(QFont::PreferFullHinting);
    QImage canvas(200, 200, PixelFormat);
    canvas.fill(Background);
    QPainter painter(&canvas);
    painter.setFont(sharp);
    painter.setPen(QColor::fromRgb(Ink));
    painter.drawText(QPoint(50, 100), QString::number(digit));
    return canvas;
}

// Chooses `font` in the window's font dialog with `colour` and, if asked,
// each digit in its own cell.
modal::Answer chooseFontWith(const QFont &font, const QColor &colour, bool ownCells)
{
    return modal::as<FontDialog>([=](FontDialog *dialog) {
        dialog->setCurrentFont(font);
        dialog->setColour(colour);
        QCOMPARE(dialog->colour(), colour);
        auto *cells = dialog->findChild<QCheckBox *>(QStringLiteral("ownCells"));
        QVERIFY(cells);
        cells->setChecked(ownCells);
        dialog->accept();
    });
}

} // namespace

class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void brush_data();
    void brush();
    void strokes_data();
    void strokes();
    void lShapedStroke();
    void toggles_data();
    void toggles();
    void checkableToggles_data();
    void checkableToggles();
    void gridStaysWhilePainting();
    void clearAllKeepsBrush();

    void fontDigitsInCells();
    void digitsInOwnCells_data();
    void digitsInOwnCells();
    void fitSize_data();
    void fitSize();
    void fontDialogLooks();
    void previewIsTheStrip_data();
    void previewIsTheStrip();
    void longStylesShow();
    void styleOnFamilyChange_data();
    void styleOnFamilyChange();
    void stylesSorted();
    void fontColour_data();
    void fontColour();
    void nudges_data();
    void nudges();
    void nudgesCancelOut();
    void fontCancelChangesNothing();
    void fontAfterSmallImport();

    void exportThenImport();
    void exportNames_data();
    void exportNames();
    void importSizes_data();
    void importSizes();
    void importReport_data();
    void importReport();
    void importCancelChangesNothing();
    void importRefused_data();
    void importRefused();
    void previewRefused();

private:
    // The window's child of that name; a missing one fails the running test.
    template <class T>
    T *find(const char *name)
    {
        return mChildren.find<T>(mForm.get(), name);
    }
    QAction *action(const char *name) { return find<QAction>(name); }
    QWidget *widget(const char *name) { return find<QWidget>(name); }
    QToolButton *button(const char *name) { return find<QToolButton>(name); }
    bool drivShown() { return !widget("driv")->isHidden(); }
    void press(Qt::MouseButton button, QPoint at) { QTest::mouseClick(widget("Zoom"), button, {}, at); }
    // Triggers an action while `answers` handle its modal windows.
    QList<modal::Shown> run(const char *name, QList<modal::Answer> answers)
    {
        return modal::run(mForm.get(), QString::fromLatin1(name), std::move(answers));
    }
    void chooseFont(const QFont &font) { run("font2", {modal::chooseFont(font)}); }
    // Digits nudged one pixel right, the nudge buttons shown.
    void prepareEditedStrip();

    std::optional<QTemporaryDir> mDir;
    std::unique_ptr<TForm1> mForm;
    fixtures::Children mChildren;
};

void TestTools::init()
{
    mDir.emplace();
    QVERIFY(mDir->isValid());
    mForm = std::make_unique<TForm1>();
    mForm->Enable();
    mForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(mForm.get()));
}

void TestTools::cleanup()
{
    mForm.reset();
    mChildren.clear();
}

void TestTools::prepareEditedStrip()
{
    chooseFont(dejaVu(14));
    button("Xrigt")->click();
    QCOMPARE(mForm->shiftX(), -1);
    QVERIFY(drivShown());
}

void TestTools::brush_data()
{
    QTest::addColumn<bool>("brushOn");
    QTest::addColumn<bool>("inkBefore");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("inkAfter");

    QTest::newRow("left press inks") << true << false << Qt::LeftButton << true;
    QTest::newRow("left press on ink") << true << true << Qt::LeftButton << true;
    QTest::newRow("right press clears") << true << true << Qt::RightButton << false;
    QTest::newRow("middle press paints nothing") << true << true << Qt::MiddleButton << true;
    QTest::newRow("brush off, left") << false << false << Qt::LeftButton << false;
    QTest::newRow("brush off, right") << false << true << Qt::RightButton << true;
}

void TestTools::brush()
{
    QFETCH(bool, brushOn);
    QFETCH(bool, inkBefore);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, inkAfter);

    // Zoom point (5, 9) lies on strip pixel (1, 2); (4, 8) and (7, 11) too.
    action("brach")->trigger();
    if (inkBefore)
        press(Qt::LeftButton, {4, 8});
    if (!brushOn)
        action("brach")->trigger();
    QCOMPARE(action("brach")->isChecked(), brushOn);
    widget("driv")->show();
    QImage expected = mForm->strip();
    QCOMPARE(isInk(expected.pixel(1, 2)), inkBefore);

    press(button, {5, 9});

    expected.setPixel(1, 2, inkAfter ? Ink : Background);
    QCOMPARE(mForm->strip(), expected);
    QCOMPARE(drivShown(), !brushOn);
    QImage zoom;
    drawZoom(expected, false, zoom);
    QCOMPARE(mForm->zoomImage(), zoom);

    // Only presses paint: dragging with the button held paints nothing more.
    QTest::mousePress(widget("Zoom"), Qt::LeftButton, {}, {100, 100});
    QMouseEvent drag(QEvent::MouseMove, QPointF(40, 40), widget("Zoom")->mapToGlobal(QPointF(40, 40)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget("Zoom"), &drag);
    QTest::mouseRelease(widget("Zoom"), Qt::LeftButton, {}, {40, 40});
    QCOMPARE(isInk(mForm->strip().pixel(10, 10)), false);
    QCOMPARE(isInk(mForm->strip().pixel(25, 25)), brushOn);
}

void TestTools::strokes_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("from");  // zoom points of the press and of the one move
    QTest::addColumn<QPoint>("to");

    // Fast: one move from a cell to one 40 cells right and 20 down.
    QTest::newRow("left, one fast move") << Qt::LeftButton << QPoint(2, 2) << QPoint(162, 82);
    QTest::newRow("left, steep and back up") << Qt::LeftButton << QPoint(409, 125) << QPoint(401, 1);
    QTest::newRow("right clears") << Qt::RightButton << QPoint(2, 2) << QPoint(162, 82);
    // Past the view's left edge: cells beyond the strip are no cells.
    QTest::newRow("leaving the view") << Qt::LeftButton << QPoint(10, 60) << QPoint(-40, 70);
}

// With Shift, a press starts a stroke: every cell the pointer crosses until
// the release takes the button's colour, with no gap however fast the move,
// and the whole stroke is one undo step.
void TestTools::strokes()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    action("brach")->trigger();
    if (button == Qt::RightButton) {
        engine::Document &document = mForm->document();
        for (int y = 0; y < StripHeight; ++y) {
            document.beginStroke({0, y}, engine::Ink);
            document.strokeTo({StripWidth - 1, y});
            document.endStroke();
        }
    }
    const QImage before = mForm->strip();
    const std::size_t steps = mForm->document().stepCount();
    QWidget *zoom = widget("Zoom");
    const auto send = [zoom](QEvent::Type type, QPoint at, Qt::MouseButton which, Qt::MouseButtons held) {
        QMouseEvent event(type, at, zoom->mapToGlobal(at), which, held, Qt::ShiftModifier);
        QApplication::sendEvent(zoom, &event);
    };
    send(QEvent::MouseButtonPress, from, button, button);
    send(QEvent::MouseMove, to, Qt::NoButton, button);
    send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);

    // One cell in each column (or row, for a steep line) between the two
    // ends, inside the strip, and no other: a line without gaps.
    const QPoint start(from.x() / ZoomFactor, from.y() / ZoomFactor);
    const QPoint end(int(std::floor(to.x() / double(ZoomFactor))),
                     int(std::floor(to.y() / double(ZoomFactor))));
    const bool wide = std::abs(end.x() - start.x()) >= std::abs(end.y() - start.y());
    const QImage after = mForm->strip();
    QMap<int, int> along;  // cells changed, by column or row
    for (int y = 0; y < StripHeight; ++y)
        for (int x = 0; x < StripWidth; ++x)
            if (after.pixel(x, y) != before.pixel(x, y)) {
                QCOMPARE(after.pixel(x, y), button == Qt::LeftButton ? Ink : Background);
                ++along[wide ? x : y];
            }
    const int first = wide ? std::min(start.x(), end.x()) : std::min(start.y(), end.y());
    const int last = wide ? std::max(start.x(), end.x()) : std::max(start.y(), end.y());
    QMap<int, int> expected;
    for (int i = std::max(first, 0); i <= last; ++i)
        expected[i] = 1;
    QCOMPARE(along, expected);
    QVERIFY(after.pixel(start.x(), start.y()) != before.pixel(start.x(), start.y()));

    QCOMPARE(mForm->document().stepCount(), steps + 1);
    QCOMPARE(QString::fromUtf8(mForm->document().undoLabel()), QStringLiteral("кисть"));
    mForm->undoClick();
    QCOMPARE(mForm->strip(), before);
}

// A stroke of two moves, an L: exactly the cells of the line from the press
// to the first point and of the line from there to the second.
void TestTools::lShapedStroke()
{
    action("brach")->trigger();
    const QImage before = mForm->strip();
    QWidget *zoom = widget("Zoom");
    const auto send = [zoom](QEvent::Type type, QPoint at, Qt::MouseButton which, Qt::MouseButtons held) {
        QMouseEvent event(type, at, zoom->mapToGlobal(at), which, held, Qt::ShiftModifier);
        QApplication::sendEvent(zoom, &event);
    };
    const engine::Cell press{5, 3}, corner{60, 20}, end{60, 28};
    const auto point = [](engine::Cell cell) {
        return QPoint(cell.x * ZoomFactor + 1, cell.y * ZoomFactor + 2);
    };
    send(QEvent::MouseButtonPress, point(press), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, point(corner), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, point(end), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, point(end), Qt::LeftButton, Qt::NoButton);

    QImage expected = before;
    for (const auto &[from, to] : {std::pair{press, corner}, std::pair{corner, end}})
        for (const engine::Cell cell : engine::lineCells(from, to))
            expected.setPixel(cell.x, cell.y, Ink);
    QCOMPARE(mForm->strip(), expected);
    QCOMPARE(QString::fromUtf8(mForm->document().undoLabel()), QStringLiteral("кисть"));
    mForm->undoClick();
    QCOMPARE(mForm->strip(), before);
}

void TestTools::toggles_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("button");
    QTest::newRow("brush") << QStringLiteral("brach") << QStringLiteral("t1");
    QTest::newRow("grid") << QStringLiteral("Rehot") << QStringLiteral("t2");
}

void TestTools::toggles()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, button);
    QAction *item = action(menuItem.toLatin1());
    auto *twin = mForm->findChild<QToolButton *>(button);
    QVERIFY(twin);
    QWidget *zoom = widget("Zoom");
    const bool brush = menuItem == u"brach";

    for (const bool on : {true, false, true}) {
        // Menu item and toolbar button turn it on and off alike.
        if (on)
            item->trigger();
        else
            twin->click();
        QCOMPARE(item->isChecked(), on);
        QCOMPARE(twin->isChecked(), on);
        QCOMPARE(zoom->testAttribute(Qt::WA_SetCursor), brush && on);
        if (brush && on)
            QCOMPARE(zoom->cursor().shape(), Qt::CrossCursor);
        QImage expected;
        drawZoom(mForm->strip(), !brush && on, expected);
        QCOMPARE(mForm->zoomImage(), expected);
    }
    QCOMPARE(action(brush ? "Rehot" : "brach")->isChecked(), false);
}

void TestTools::checkableToggles_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("button");
    QTest::newRow("Кисть") << u"brach"_s << u"t1"_s;
    QTest::newRow("Решетка") << u"Rehot"_s << u"t2"_s;
}

// «Кисть» and «Решетка» read as check boxes, in the menu as on the toolbar,
// checked or not alike, and either toggles them.
void TestTools::checkableToggles()
{
    QFETCH(QString, action);
    QFETCH(QString, button);
    auto *command = mForm->findChild<QAction *>(action);
    QVERIFY(command);
    auto *edit = mForm->findChild<QMenu *>(u"N2"_s);
    QVERIFY(edit);
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(menu);
    QAccessibleInterface *item = nullptr;
    for (int i = 0; i < menu->childCount(); ++i)
        if (menu->child(i) && menu->child(i)->object() == command)
            item = menu->child(i);
    QVERIFY(item);
    QAccessibleInterface *twin = QAccessible::queryAccessibleInterface(mForm->findChild<QWidget *>(button));
    QVERIFY(twin);
    QCOMPARE(item->text(QAccessible::Name), command->text());

    for (const bool on : {true, false}) {
        for (QAccessibleInterface *accessible : {item, twin}) {
            QCOMPARE(accessible->role(), QAccessible::CheckBox);
            QVERIFY(accessible->state().checkable);
            QCOMPARE(accessible->state().checked, !on);
        }
        if (on)
            command->trigger();
        else
            item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(command->isChecked(), on);
        QCOMPARE(item->state().checked, on);
        QCOMPARE(twin->state().checked, on);
    }
}

void TestTools::gridStaysWhilePainting()
{
    action("Rehot")->trigger();
    action("brach")->trigger();
    press(Qt::LeftButton, {5, 9});
    press(Qt::LeftButton, {300, 60});
    press(Qt::RightButton, {300, 60});

    QImage strip = newStrip();
    strip.setPixel(1, 2, Ink);
    QCOMPARE(mForm->strip(), strip);
    QImage zoom;
    drawZoom(strip, true, zoom);
    QCOMPARE(mForm->zoomImage(), zoom);
}

void TestTools::clearAllKeepsBrush()
{
    prepareEditedStrip();
    action("brach")->trigger();
    action("clearall")->trigger();

    QCOMPARE(mForm->strip(), newStrip());
    QCOMPARE(action("brach")->isChecked(), true);
    QCOMPARE(widget("Zoom")->cursor().shape(), Qt::CrossCursor);
    QVERIFY(!drivShown());
    press(Qt::LeftButton, {5, 9});
    QVERIFY(isInk(mForm->strip().pixel(1, 2)));
}

void TestTools::fontDigitsInCells()
{
    QString reason;
    const std::optional<QFont> font = cellWideFont(&reason);
    if (!font)
        QSKIP(qPrintable(reason));
    chooseFont(*font);
    QVERIFY(drivShown());
    QCOMPARE(mForm->shiftX(), 0);
    QCOMPARE(mForm->shiftY(), 0);

    // Each digit drawn alone, with the top of its cell at y = 0, is what its
    // glyph cell holds.
    QFont sharp = *font;
    sharp.setStyleStrategy(QFont::NoAntialias);
    const int ascent = QFontMetrics(sharp).ascent();
    for (int k = 0; k < 10; ++k) {
        QImage digit(CellWidth, StripHeight, PixelFormat);
        digit.fill(Background);
        {
            QPainter painter(&digit);
            painter.setFont(sharp);
            painter.setPen(QColor::fromRgb(Ink));
            painter.drawText(QPoint(0, ascent), QString::number(k));
        }
        const QImage cell = mForm->strip().copy(k * CellWidth, 0, CellWidth, StripHeight);
        QVERIFY2(cell.pixel(0, 0) == Background, qPrintable(QString::number(k)));
        QCOMPARE(cell, digit);
        int ink = 0;
        for (int y = 0; y < StripHeight; ++y)
            for (int x = 0; x < CellWidth; ++x)
                ink += isInk(cell.pixel(x, y));
        QVERIFY2(ink > 20, qPrintable(QString::number(k)));
    }
}

void TestTools::digitsInOwnCells_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    for (const QString &family : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                                  QStringLiteral("DejaVu Sans Mono")}) {
        for (const int size : {20, 28})
            QTest::addRow("%s %d px", qPrintable(family), size) << family << size;
    }
}

// With each digit in its own cell, every digit lies whole inside its own
// 18 x 32 cell, centred across it, and all ten stand on one baseline; the
// nudges then move all ten together.
void TestTools::digitsInOwnCells()
{
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFont font(family);
    font.setStyleName(QStringLiteral("Book"));
    font.setPixelSize(pixelSize);
    if (QFontInfo(font).family() != family)
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));

    run("font2", {chooseFontWith(font, Qt::black, true)});
    QVERIFY(drivShown());
    const QImage strip = mForm->strip();

    std::optional<int> baseline;
    for (int k = 0; k < 10; ++k) {
        const QString digit = QString::number(k);
        const QImage alone = digitAlone(font, k);
        const QRect aloneBox = inkBox(alone);
        const QImage cell = strip.copy(k * CellWidth, 0, CellWidth, StripHeight);
        const QRect box = inkBox(cell);
        QVERIFY2(!box.isEmpty(), qPrintable(digit));
        // Whole: the same ink as the digit drawn alone, nothing cut off.
        QCOMPARE(cell.copy(box), alone.copy(aloneBox));
        // Centred across its cell, to the pixel that an odd width leaves over.
        const int left = box.left(), right = CellWidth - 1 - box.right();
        QVERIFY2(std::abs(left - right) <= 1,
                 qPrintable(digit + QStringLiteral(": %1 | %2").arg(left).arg(right)));
        // On the baseline of the others.
        const int ownBaseline = box.bottom() - (aloneBox.bottom() - 100);
        if (!baseline)
            baseline = ownBaseline;
        QCOMPARE(ownBaseline, *baseline);
    }
    // And that baseline centres the ink of all ten between the strip's top and
    // bottom rows: the margins above and below differ by the pixel an odd
    // height leaves over at most, and that pixel goes below.
    const QRect all = inkBox(strip);
    const int above = all.top(), below = StripHeight - 1 - all.bottom();
    QVERIFY2(above <= below && below - above <= 1,
             qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));

    button("Xrigt")->click();
    button("Yup")->click();
    QCOMPARE(mForm->strip(), windowOf(mForm->scratch(), -1, 1));
    QCOMPARE(mForm->strip().copy(1, 0, StripWidth - 1, StripHeight - 1),
             strip.copy(0, 1, StripWidth - 1, StripHeight - 1));
}

void TestTools::fitSize_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("ownCells");
    for (const QString &family : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                                  QStringLiteral("DejaVu Sans Mono")}) {
        QTest::addRow("%s, own cells", qPrintable(family)) << family << true;
        QTest::addRow("%s, running", qPrintable(family)) << family << false;
    }
}

// «Подобрать размер» picks the largest pixel size at which the ten digits lie
// whole in their cells (each in its own) or in the strip (as running text):
// drawn at it they do, one pixel larger they do not; the note under the
// preview that spoke of a cut at a larger size is gone.
void TestTools::fitSize()
{
    QFETCH(QString, family);
    QFETCH(bool, ownCells);
    QFont font(family);
    font.setStyleName(QStringLiteral("Book"));
    font.setPixelSize(12);
    if (QFontInfo(font).family() != family)
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));

    int pixels = 0;
    bool noteAtFit = true;
    run("font2", {modal::as<FontDialog>([&](FontDialog *dialog) {
        dialog->setCurrentFont(font);
        dialog->findChild<QCheckBox *>(QStringLiteral("ownCells"))->setChecked(ownCells);
        auto *note = dialog->findChild<QLabel *>(QStringLiteral("cutNote"));
        QVERIFY(note);
        QFont larger = font;
        larger.setPixelSize(60);
        dialog->setCurrentFont(larger);
        QVERIFY(note->isVisibleTo(dialog));
        dialog->findChild<QPushButton *>(QStringLiteral("fitSize"))->click();
        const QFont fitted = dialog->currentFittedFont();
        QCOMPARE(fitted.family(), family);
        pixels = fitted.pixelSize();
        noteAtFit = note->isVisibleTo(dialog);
        dialog->accept();
    })});
    QVERIFY(pixels > 8);
    QVERIFY(!noteAtFit);

    // Whole at that size, as the window drew it; cut one pixel larger.
    const auto whole = [&](const QImage &scratch, const QFont &drawn) {
        if (!ownCells)
            return QRect(0, 0, StripWidth, StripHeight).contains(inkBox(scratch));
        for (int k = 0; k < 10; ++k) {
            const QImage alone = digitAlone(drawn, k);
            const QImage cell = scratch.copy(k * CellWidth, 0, CellWidth, StripHeight);
            if (inkBox(cell).isEmpty() || cell.copy(inkBox(cell)) != alone.copy(inkBox(alone)))
                return false;
        }
        // The same margins above and below as the centring gives.
        return true;
    };
    QFont drawn = font;
    drawn.setPixelSize(pixels);
    QVERIFY2(whole(mForm->scratch(), drawn), qPrintable(QString::number(pixels)));
    QCOMPARE(mForm->strip(), windowOf(mForm->scratch(), 0, 0));
    drawn.setPixelSize(pixels + 1);
    QImage scratch = newScratch();
    renderDigits(scratch, drawn, Qt::black, ownCells ? DigitLayout::OwnCells : DigitLayout::Running);
    QVERIFY2(!whole(scratch, drawn), qPrintable(QString::number(pixels + 1)));
}

// The dialog previews the ten digits, its lists show twelve rows at least,
// and a family typed whole is that family, not a longer one it begins.
void TestTools::fontDialogLooks()
{
    if (QFontInfo(QFont(QStringLiteral("DejaVu Serif Condensed"))).family()
        != QStringLiteral("DejaVu Serif Condensed"))
        QSKIP("DejaVu Serif Condensed is not installed");
    run("font2", {modal::as<FontDialog>([&](FontDialog *dialog) {
        auto *preview = dialog->findChild<QLabel *>(u"digitsPreview"_s);
        QVERIFY(preview);
        QVERIFY(!preview->pixmap().isNull());
        const QList<QListView *> lists = dialogLists(dialog);
        for (QListView *list : lists) {
            QVERIFY(list);
            QVERIFY(list->model()->rowCount() > 0);
            const int rows = (list->viewport()->height()) / list->sizeHintForRow(0);
            QVERIFY2(rows >= 12, qPrintable(QString::number(rows)));
        }
        QLineEdit *family = dialog->findChildren<QLineEdit *>().constFirst();
        family->setFocus();
        family->selectAll();
        QTest::keyClicks(family, QStringLiteral("DejaVu Serif"));
        QTRY_COMPARE(dialog->currentFittedFont().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(lists[0]->currentIndex().data().toString(), QStringLiteral("DejaVu Serif"));
        dialog->reject();
    })});
}

void TestTools::previewIsTheStrip_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");  // 0: the size «Подобрать размер» picks
    QTest::addColumn<bool>("ownCells");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("own cells, fitted") << u"DejaVu Sans"_s << 0 << true << QColor(Qt::black);
    QTest::newRow("own cells, fitted, serif") << u"DejaVu Serif"_s << 0 << true << QColor(Qt::black);
    QTest::newRow("running, fitted") << u"DejaVu Sans"_s << 0 << false << QColor(Qt::black);
    QTest::newRow("own cells, cut") << u"DejaVu Serif"_s << 40 << true << QColor(Qt::black);
    QTest::newRow("running, red") << u"DejaVu Sans"_s << 20 << false << QColor(Qt::red);
}

// «Пример» shows, pixel for pixel and whole, what the strip gets on OK.
void TestTools::previewIsTheStrip()
{
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, ownCells);
    QFETCH(QColor, colour);
    QFont font(family);
    font.setStyleName(u"Book"_s);
    font.setPixelSize(pixelSize > 0 ? pixelSize : 12);
    if (QFontInfo(font).family() != family)
        QSKIP(qPrintable(family + u" is not installed"_s));

    QImage shown;
    run("font2", {modal::as<FontDialog>([&](FontDialog *dialog) {
        dialog->setCurrentFont(font);
        dialog->setColour(colour);
        dialog->findChild<QCheckBox *>(u"ownCells"_s)->setChecked(ownCells);
        if (pixelSize == 0)
            dialog->findChild<QPushButton *>(u"fitSize"_s)->click();
        // The sample's group shows the preview, and Qt's smoothed line of text
        // no longer.
        auto *preview = dialog->findChild<QLabel *>(u"digitsPreview"_s);
        QVERIFY(preview);
        QVERIFY(preview->isVisibleTo(dialog));
        QVERIFY(qobject_cast<QGroupBox *>(preview->parentWidget()));
        for (QLineEdit *edit : preview->parentWidget()->findChildren<QLineEdit *>())
            QVERIFY(!edit->isVisibleTo(dialog));
        // Whole in the label, each strip pixel a block of 2 x 2.
        const QImage magnified = preview->pixmap().toImage().convertToFormat(PixelFormat);
        QCOMPARE(magnified.size(), QSize(2 * StripWidth, 2 * StripHeight));
        QVERIFY(preview->contentsRect().width() >= magnified.width());
        QVERIFY(preview->contentsRect().height() >= magnified.height());
        shown = QImage(StripWidth, StripHeight, PixelFormat);
        for (int y = 0; y < StripHeight; ++y)
            for (int x = 0; x < StripWidth; ++x) {
                const QRgb pixel = magnified.pixel(2 * x, 2 * y);
                QCOMPARE(magnified.pixel(2 * x + 1, 2 * y + 1), pixel);
                shown.setPixel(x, y, pixel);
            }
        QCOMPARE(dialog->preview(), shown);
        dialog->accept();
    })});
    QVERIFY(!shown.isNull());
    QCOMPARE(inkBox(shown).isEmpty(), colour != Qt::black);
    QCOMPARE(mForm->strip(), shown);
}

// The style list shows the longest style name whole, beside its scroll bar,
// however small the dialog is made.
void TestTools::longStylesShow()
{
    QString family;
    for (const QString &candidate : QFontDatabase::families())
        if (QFontDatabase::styles(candidate).contains(u"Condensed Bold Oblique"_s))
            family = candidate;
    if (family.isEmpty())
        QSKIP("no family installed has the style Condensed Bold Oblique");
    run("font2", {modal::as<FontDialog>([&](FontDialog *dialog) {
        QFont font(family);
        font.setStyleName(u"Condensed Bold Oblique"_s);
        dialog->setCurrentFont(font);
        QListView *styles = dialog->findChild<QListView *>(u"styleList"_s);
        QVERIFY(styles);
        QTRY_COMPARE(styles->currentIndex().data().toString(), u"Condensed Bold Oblique"_s);
        // Even with the dialog made as small as it lets itself be.
        dialog->resize(1, 1);
        dialog->layout()->activate();
        QTRY_COMPARE(dialog->size(), dialog->minimumSizeHint().expandedTo(dialog->minimumSize()));
        for (int row = 0; row < styles->model()->rowCount(); ++row) {
            const QModelIndex index = styles->model()->index(row, 0);
            const int needed = styles->sizeHintForIndex(index).width();
            QVERIFY2(needed <= styles->viewport()->width(),
                     qPrintable(index.data().toString()
                                + u": %1 > %2"_s.arg(needed).arg(styles->viewport()->width())));
        }
        dialog->reject();
    })});
}

namespace {

// The row of the font dialog's family list that shows `family` with or
// without its foundry ("Nimbus Sans [urw]") and has `style`; invalid when
// there is none.
QModelIndex familyRow(QListView *families, const QString &family, const QString &style)
{
    // Where fontconfig splits a family by foundry, each row has the styles
    // of its own: the row that has `style`.
    QAbstractItemModel *model = families->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString shown = model->index(row, 0).data().toString();
        if ((shown == family || shown.startsWith(family + QStringLiteral(" [")))
            && QFontDatabase::styles(shown).contains(style))
            return model->index(row, 0);
    }
    return {};
}

// Clicks the row `index` of `list`, as a user does.
void clickRow(QListView *list, const QModelIndex &index)
{
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

} // namespace

void TestTools::styleOnFamilyChange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("how");  // the family clicked, or typed into the list
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, const char *from, const char *style, const char *to,
                        const char *how, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(from) << QString::fromUtf8(style) << QString::fromUtf8(to)
                            << QString::fromUtf8(how) << QString::fromUtf8(expected);
    };
    row("kept", "DejaVu Sans", "Bold", "DejaVu Serif", "click", "Bold");
    row("kept, slanted", "DejaVu Sans Mono", "Bold Oblique", "DejaVu Sans", "click", "Bold Oblique");
    // Typed key by key into the list, which searches as the keys come: it
    // passes D050000L, which has Regular alone, and DejaVu Sans, which has no
    // Regular, on its way.
    row("kept, typed into the list", "Nimbus Sans", "Bold", "DejaVu Serif", "list", "Bold");
    row("the same weight and slant", "DejaVu Sans", "Oblique", "DejaVu Serif", "click", "Italic");
    row("missing: the regular", "DejaVu Sans", "ExtraLight", "DejaVu Serif", "click", "Book");
    row("Regular missing: Book", "Nimbus Sans", "Regular", "DejaVu Sans", "click", "Book");
    row("Book missing: Regular", "DejaVu Sans", "Book", "Liberation Sans", "click", "Regular");
    row("typed: Regular", "DejaVu Sans", "Book", "Liberation Sans", "list", "Regular");
    row("typed, slanted: Bold Italic", "DejaVu Sans", "Bold Oblique", "Liberation Sans", "list",
        "Bold Italic");
}

// On a family change the dialog keeps the style where the new family has it
// (or one of the same weight and slant), else takes the regular one: never
// the first of the list, nor one a family passed on the way left.
void TestTools::styleOnFamilyChange()
{
    QFETCH(QString, from);
    QFETCH(QString, style);
    QFETCH(QString, to);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    for (const auto &[family, needed] : {std::pair(from, style), std::pair(to, expected)})
        if (!QFontDatabase::styles(family).contains(needed))
            QSKIP(qPrintable(family + QStringLiteral(" ") + needed
                             + QStringLiteral(" is not installed here (fonts-dejavu-extra, fonts-urw-base35, "
                                              "fonts-liberation)")));

    QString landed, shown;
    run("font2", {modal::as<FontDialog>([&](FontDialog *dialog) {
        const QList<QListView *> lists = dialogLists(dialog);
        const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
        QListView *families = lists[0], *styles = lists[1];
        QVERIFY(families && styles);
        const QModelIndex start = familyRow(families, from, style),
                          target = familyRow(families, to, expected);
        QVERIFY(start.isValid() && target.isValid());
        clickRow(families, start);
        const QModelIndexList chosen =
            styles->model()->match(styles->model()->index(0, 0), Qt::DisplayRole, style, 1, Qt::MatchExactly);
        QStringList listed;
        for (int row = 0; row < styles->model()->rowCount(); ++row)
            listed << styles->model()->index(row, 0).data().toString();
        QVERIFY2(chosen.size() == 1, qPrintable(start.data().toString() + QStringLiteral(": ")
                                                + listed.join(QStringLiteral(", "))));
        clickRow(styles, chosen[0]);
        QCOMPARE(edits[1]->text(), style);

        if (how == u"list") {
            families->setFocus();
            QTest::keyClicks(families, to);
            QTRY_COMPARE(families->currentIndex(), target);
        } else {
            clickRow(families, target);
        }
        QCOMPARE(families->currentIndex(), target);
        landed = styles->currentIndex().data().toString();
        shown = edits[1]->text();
        dialog->reject();
    })});
    QCOMPARE(landed, expected);
    QCOMPARE(shown, expected);
}

// A family's styles are listed by weight, then upright before slanted.
void TestTools::stylesSorted()
{
    const QString family = QStringLiteral("DejaVu Sans");
    if (QFontDatabase::styles(family).size() < 4)
        QSKIP("DejaVu Sans is not installed");
    QStringList listed;
    run("font2", {modal::as<FontDialog>([&](FontDialog *dialog) {
        dialog->setCurrentFont(dejaVu(12));
        QListView *styles = dialog->findChild<QListView *>(u"styleList"_s);
        QVERIFY(styles);
        for (int row = 0; row < styles->model()->rowCount(); ++row)
            listed << styles->model()->index(row, 0).data().toString();
        dialog->reject();
    })});
    QCOMPARE(listed.size(), QFontDatabase::styles(family).size());
    for (int i = 1; i < listed.size(); ++i) {
        const auto key = [&](const QString &style) {
            const QFont font = QFontDatabase::font(family, style, 12);
            return std::pair(QFontDatabase::weight(family, style), font.style() != QFont::StyleNormal);
        };
        QVERIFY2(key(listed[i - 1]) <= key(listed[i]), qPrintable(listed.join(u", ")));
    }
    QVERIFY2(listed.indexOf(u"Book"_s) < listed.indexOf(u"Oblique"_s), qPrintable(listed.join(u", ")));
    QVERIFY2(listed.indexOf(u"Bold"_s) < listed.indexOf(u"Bold Oblique"_s), qPrintable(listed.join(u", ")));
}

void TestTools::fontColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("ownCells");
    QTest::newRow("black, running") << QColor(Qt::black) << false;
    QTest::newRow("dark red, running") << QColor(0x80, 0, 0) << false;
    QTest::newRow("grey, own cells") << QColor(0x80, 0x80, 0x80) << true;
    QTest::newRow("red, own cells") << QColor(Qt::red) << true;
}

// The digits come in the colour chosen; only black ones are ink, any other
// colour is saved as background.
void TestTools::fontColour()
{
    QFETCH(QColor, colour);
    QFETCH(bool, ownCells);
    run("font2", {chooseFontWith(dejaVu(20), colour, ownCells)});

    int coloured = 0, ink = 0, other = 0;
    for (int y = 0; y < StripHeight; ++y) {
        for (int x = 0; x < StripWidth; ++x) {
            const QRgb pixel = mForm->strip().pixel(x, y);
            ink += isInk(pixel);
            coloured += pixel == colour.rgb();
            other += pixel != colour.rgb() && pixel != Background;
        }
    }
    QVERIFY(coloured > 200);
    QCOMPARE(other, 0);
    QCOMPARE(ink, colour == Qt::black ? coloured : 0);
}

void TestTools::nudges_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("shiftX");
    QTest::addColumn<int>("shiftY");
    QTest::newRow("up") << QStringLiteral("Yup") << 0 << 1;
    QTest::newRow("down") << QStringLiteral("Ydown") << 0 << -1;
    QTest::newRow("left") << QStringLiteral("Xlift") << 1 << 0;
    QTest::newRow("right") << QStringLiteral("Xrigt") << -1 << 0;
}

void TestTools::nudges()
{
    QFETCH(QString, button);
    QFETCH(int, shiftX);
    QFETCH(int, shiftY);
    // A font tall enough to fill the strip's rows, so a shift always shows.
    chooseFont(dejaVu(24));
    const QImage chosen = mForm->strip();
    QCOMPARE(chosen, windowOf(mForm->scratch(), 0, 0));

    auto *nudge = mForm->findChild<QToolButton *>(button);
    QVERIFY(nudge);
    nudge->click();
    QCOMPARE(mForm->shiftX(), shiftX);
    QCOMPARE(mForm->shiftY(), shiftY);
    const QImage once = mForm->strip();
    QCOMPARE(once, windowOf(mForm->scratch(), shiftX, shiftY));

    // Every ink pixel moved by one; the edge the digits left is background.
    for (int y = 0; y < StripHeight; ++y) {
        for (int x = 0; x < StripWidth; ++x) {
            const int fromX = x + shiftX, fromY = y + shiftY;
            if (QRect(0, 0, StripWidth, StripHeight).contains(fromX, fromY))
                QCOMPARE(isInk(once.pixel(x, y)), isInk(chosen.pixel(fromX, fromY)));
            else if (fromX < 0 || fromY < 0)
                QCOMPARE(once.pixel(x, y), Background);
        }
    }
    QVERIFY(once != chosen);

    nudge->click();
    QCOMPARE(mForm->strip(), windowOf(mForm->scratch(), 2 * shiftX, 2 * shiftY));
    QVERIFY(drivShown());
    QImage zoom;
    drawZoom(mForm->strip(), false, zoom);
    QCOMPARE(mForm->zoomImage(), zoom);

    // The next font choice starts again from the scratch image's corner.
    chooseFont(dejaVu(24));
    QCOMPARE(mForm->shiftX(), 0);
    QCOMPARE(mForm->shiftY(), 0);
    QCOMPARE(mForm->strip(), chosen);
}

void TestTools::nudgesCancelOut()
{
    chooseFont(dejaVu(20));
    const QImage chosen = mForm->strip();
    const char *pairs[][2] = {{"Yup", "Ydown"}, {"Ydown", "Yup"}, {"Xlift", "Xrigt"}, {"Xrigt", "Xlift"}};
    for (const auto &pair : pairs) {
        for (const char *name : pair)
            button(name)->click();
        QCOMPARE(mForm->strip(), chosen);
    }
}

void TestTools::fontCancelChangesNothing()
{
    const QFont font(QStringLiteral("DejaVu Sans"), 18, QFont::Bold);
    chooseFont(font);
    button("Xrigt")->click();
    const QImage strip = mForm->strip();
    const QImage scratch = mForm->scratch();

    QFont offered;
    run("font2", {modal::as<QFontDialog>([&offered](QFontDialog *dialog) {
        offered = dialog->currentFont();
        dialog->reject();
    })});

    QCOMPARE(offered.family(), QFontInfo(font).family());
    QCOMPARE(offered.bold(), true);
    QCOMPARE(mForm->strip(), strip);
    QCOMPARE(mForm->scratch(), scratch);
    QCOMPARE(mForm->shiftX(), -1);
    QVERIFY(drivShown());
}

void TestTools::fontAfterSmallImport()
{
    // The digits of a fresh window are the reference.
    const QFont font = dejaVu(22);
    chooseFont(font);
    const QImage fresh = mForm->strip();

    const QString small = mDir->filePath(QStringLiteral("small.bmp"));
    QVERIFY(fixtures::writeBmp(small, patternPicture(30, 10)));
    run("imp2", {modal::chooseFile(small)});
    QCOMPARE(mForm->scratch().size(), QSize(30, 10));
    QCOMPARE(widget("fontimag")->size(), QSize(30, 10));

    chooseFont(font);
    QCOMPARE(mForm->strip(), fresh);
    QVERIFY(mForm->scratch().width() >= ScratchWidth && mForm->scratch().height() >= ScratchHeight);
    QCOMPARE(widget("fontimag")->size(), mForm->scratch().size());
}

void TestTools::exportThenImport()
{
    prepareEditedStrip();
    const QImage edited = mForm->strip();

    const QString path = mDir->filePath(QStringLiteral("glyphs.bmp"));
    run("exp2", {modal::chooseFile(path)});
    QVERIFY(QFileInfo(path).isFile());

    action("clearall")->trigger();
    widget("driv")->show();
    run("imp2", {modal::chooseFile(path)});
    QCOMPARE(mForm->strip(), edited);
    QVERIFY(!drivShown());
    QImage zoom;
    drawZoom(edited, false, zoom);
    QCOMPARE(mForm->zoomImage(), zoom);
}

void TestTools::exportNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("alreadyThere");
    QTest::newRow("no suffix") << QStringLiteral("glyphs") << QStringLiteral("glyphs.bmp") << false;
    QTest::newRow("upper-case suffix")
        << QStringLiteral("glyphs.BMP") << QStringLiteral("glyphs.BMP") << false;
    QTest::newRow("other suffix") << QStringLiteral("glyphs.png") << QStringLiteral("glyphs.png.bmp")
                                  << false;
    QTest::newRow("replaces the file") << QStringLiteral("glyphs") << QStringLiteral("glyphs.bmp") << true;
}

void TestTools::exportNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, alreadyThere);
    if (alreadyThere)
        QVERIFY(fixtures::writeFile(mDir->filePath(written), QByteArray(70000, 'o')));
    prepareEditedStrip();

    run("exp2", {modal::chooseFile(mDir->filePath(typed))});

    QCOMPARE(QDir(mDir->path()).entryList(QDir::Files), QStringList{written});
    const QImage back(mDir->filePath(written), "BMP");
    QCOMPARE(back.convertToFormat(PixelFormat), mForm->strip());
}

void TestTools::importSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(300, 50);
    QTest::newRow("wider, lower") << QSize(400, 20);
    QTest::newRow("smaller") << QSize(100, 20);
    QTest::newRow("exactly the strip") << QSize(StripWidth, StripHeight);
}

void TestTools::importSizes()
{
    QFETCH(QSize, size);
    prepareEditedStrip();
    const QImage picture = patternPicture(size.width(), size.height());
    const QString path = mDir->filePath(QStringLiteral("picture.bmp"));
    QVERIFY(fixtures::writeBmp(path, picture));
    run("imp2", {modal::chooseFile(path)});

    QCOMPARE(mForm->scratch(), picture);
    QCOMPARE(widget("fontimag")->size(), size);
    QVERIFY(widget("fontimag")->isHidden());
    // The picture's corner goes to the strip's corner; the offsets are kept.
    QCOMPARE(mForm->strip(), windowOf(picture, 0, 0));
    QCOMPARE(mForm->shiftX(), -1);
    QVERIFY(!drivShown());
}

void TestTools::importReport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("report");

    QTest::newRow("two glyphs changed")
        << u"digits 1 5"_s << u"Импорт: изменены глифы цифр 1, 5"_s << u"изменены глифы цифр 1, 5"_s;
    QTest::newRow("a run of glyphs changed")
        << u"digits 0 1 2 3 7 8"_s << u"Импорт: изменены глифы цифр 0–3, 7, 8"_s
        << u"изменены глифы цифр 0, 1, 2, 3, 7, 8"_s;
    QTest::newRow("the same glyphs") << u"same"_s << u"Импорт: глифы не изменились"_s
                                     << u"глифы не изменились"_s;
    QTest::newRow("no black pixels")
        << u"white"_s << u"Импорт: в рисунке нет чёрных пикселей"_s
        << u"изменены глифы цифр 0, 1, 2, 3, 4, 5, 6, 7, 8, 9; в рисунке нет чёрных пикселей"_s;
    QTest::newRow("transparent black")
        << u"transparent"_s << u"Импорт: в рисунке нет чёрных пикселей"_s
        << u"изменены глифы цифр 0, 1, 2, 3, 4, 5, 6, 7, 8, 9; в рисунке нет чёрных пикселей"_s;
    QTest::newRow("black only beyond the corner") << u"beyond"_s << u"Импорт: изменены глифы цифр 0–9"_s
                                                  << u"изменены глифы цифр 0, 1, 2, 3, 4, 5, 6, 7, 8, 9"_s;
}

// After an import the first panel says what it did to the glyphs, as the
// tool does, the short form whole in the panel and the report in its tip,
// until the next change, which brings back what it said of the file.
void TestTools::importReport()
{
    QFETCH(QString, kind);
    QFETCH(QString, panel);
    QFETCH(QString, report);
    const QString firmware = mDir->filePath(u"fw.bin"_s);
    QVERIFY(fixtures::writeFile(firmware, fixtures::savedFirmware(5)));
    mForm->FindTextBMP(firmware);
    const QImage strip = mForm->strip();
    QImage picture = strip;
    QString format = u"BMP"_s;
    if (kind.startsWith(u"digits"_s)) {
        for (const QString &digit : kind.split(u' ').mid(1)) {
            const int x = digit.toInt() * CellWidth + 4;
            picture.setPixel(x, 9, isInk(strip.pixel(x, 9)) ? Background : Ink);
        }
    } else if (kind == u"white"_s) {
        picture.fill(Background);
    } else if (kind == u"transparent"_s) {
        picture = QImage(StripWidth, StripHeight, QImage::Format_ARGB32);
        picture.fill(QColor(0, 0, 0, 0));
        format = u"PNG"_s;
    } else if (kind == u"beyond"_s) {
        picture = QImage(300, 50, PixelFormat);
        picture.fill(Background);
        picture.setPixel(250, 40, Ink);
    }
    const QString path = mDir->filePath(u"picture."_s + format.toLower());
    QVERIFY(picture.save(path, qPrintable(format)));
    auto *status = mForm->findChild<QLabel *>(u"spPanel0"_s);
    QVERIFY(status);
    const QString identity = status->text();

    run("imp2", {modal::chooseFile(path)});
    QCOMPARE(status->text(), panel);
    QCOMPARE(status->toolTip(), u"Импорт рисунка %1: %2"_s.arg(QDir::toNativeSeparators(path), report));
    QCOMPARE(status->width(), 250);
    QVERIFY2(QFontMetrics(status->font()).horizontalAdvance(status->text()) <= status->contentsRect().width(),
             qPrintable(status->text()));

    action("undo")->trigger();
    QCOMPARE(mForm->strip(), strip);
    QCOMPARE(status->text(), identity);
    QCOMPARE(status->toolTip(), QString());
}

void TestTools::importCancelChangesNothing()
{
    prepareEditedStrip();
    const QImage strip = mForm->strip();
    run("imp2", {modal::cancel()});
    QCOMPARE(mForm->strip(), strip);
    QVERIFY(drivShown());
}

void TestTools::importRefused_data()
{
    QTest::addColumn<fixtures::BadPicture>("bad");
    for (const fixtures::BadPicture &bad : fixtures::badPictures())
        QTest::newRow(qPrintable(bad.name)) << bad;
}

void TestTools::importRefused()
{
    QFETCH(fixtures::BadPicture, bad);
    prepareEditedStrip();
    const QImage strip = mForm->strip();
    const QImage scratch = mForm->scratch();

    const QString path = mDir->filePath(QStringLiteral("bad.bmp"));
    QVERIFY(fixtures::writeBadPicture(path, bad));
    const QList<modal::Shown> shown = run("imp2", {modal::chooseFile(path), modal::acknowledge()});
    const QString error = shown.isEmpty() ? QString()
                                          : shown.constLast().title + u'|' + shown.constLast().text;

    QVERIFY2(error.startsWith(QStringLiteral("Mirolan v1.0|Не удалось загрузить рисунок ") + path + u": "_s),
             qPrintable(error));
    QVERIFY2(error.contains(bad.reason) && !error.contains(u'\n'), qPrintable(error));
    QCOMPARE(mForm->strip(), strip);
    QCOMPARE(mForm->scratch(), scratch);
    QVERIFY(!drivShown());
}

// The import dialog's preview shows nothing of a picture import refuses,
// whatever the file holds or refers to, and never waits on it.
void TestTools::previewRefused()
{
    const QList<fixtures::BadPicture> bad = fixtures::badPictures();
    QStringList shown;
    mForm->Enable();
    run("imp2", {modal::as<QFileDialog>([&](QFileDialog *dialog) {
        auto *preview = dialog->findChild<QLabel *>(u"preview"_s);
        QVERIFY(preview);
        for (const fixtures::BadPicture &picture : bad) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("bad.bmp"));
            QVERIFY(fixtures::writeBadPicture(path, picture));
            emit dialog->currentChanged(path);
            if (!preview->pixmap().isNull() || preview->text() != u"Нет изображения"_s)
                shown.append(picture.name);
        }
        dialog->reject();
    })});
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u", "_s)));
}

QTEST_MAIN(TestTools)
#include "tst_tools.moc"
