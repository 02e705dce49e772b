// The editing tools of the main window: the brush, the grid, Clear all, the
// digits drawn in a system font with their four nudges, and BMP import and
// export. The document makes each change; the window redraws through
// documentChanged, which ends with RefrechImage.

#include "gui/Unit1.h"

#include "core/DigitText.h"
#include "core/GlyphStrip.h"
#include "core/ImageView.h"
#include "engine/Zoom.h"
#include "gui/FileName.h"
#include "gui/FontDialog.h"
#include "gui/ImageBox.h"
#include "gui/KeyBrush.h"
#include "gui/LargeView.h"
#include "gui/StatusPanel.h"
#include "io/FileIo.h"
#include "io/Picture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QScrollBar>

#include <optional>

using namespace mirolan;
using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

// brach and Rehot are checkable actions shared with their toolbar twins t1 and
// t2: by the time a handler runs, the action has already inverted its check
// mark and the button shows it pressed or not.
void TForm1::brachClick()
{
    if (brach->isChecked())
        Zoom->setCursor(Qt::CrossCursor);
    else
        Zoom->unsetCursor();
    RefrechImage();
}

void TForm1::RehotClick()
{
    RefrechImage();
}

void TForm1::ZoomMouseDown(Qt::MouseButton button, int X, int Y)
{
    const engine::Cell cell = engine::zoomToCell(X, Y);
    brushPress(button, {cell.x, cell.y}, Qt::NoModifier);
}

namespace {

// The left button inks, the right one paints background, the others nothing.
std::optional<engine::Rgb> brushColour(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        return engine::Ink;
    if (button == Qt::RightButton)
        return engine::Background;
    return std::nullopt;
}

} // namespace

void TForm1::brushPress(Qt::MouseButton button, QPoint cell, Qt::KeyboardModifiers modifiers)
{
    if (!brach->isChecked())
        return;
    guarded([&] {
        // With Shift, a stroke that the release of its button ends. Else only
        // the press paints: a plain drag paints nothing more. The middle
        // button paints nothing, though the press hides the nudges as any
        // other does.
        const std::optional<engine::Rgb> colour = brushColour(button);
        if ((modifiers & Qt::ShiftModifier) && colour)
            mDocument.beginStroke({cell.x(), cell.y()}, colour);
        else
            mDocument.paint(cell.x(), cell.y(), colour);
    });
}

void TForm1::brushMove(QPoint cell)
{
    if (mDocument.inStroke())
        guarded([&] { mDocument.strokeTo({cell.x(), cell.y()}); });
}

void TForm1::brushRelease(Qt::MouseButton button)
{
    if (mDocument.inStroke() && mDocument.strokeColour() == brushColour(button))
        guarded([&] { mDocument.endStroke(); });
}

void TForm1::describeZoom(QPoint cell)
{
    Zoom->setAccessibleDescription(
        u"Цифры, увеличенные в четыре раза; курсор на клетке %1; стрелки двигают курсор, пробел закрашивает, Delete стирает"_s
            .arg(mirolan::cellReadout(cell)));
}

void TForm1::keyCursorMoved(QPoint cell)
{
    const QRect zoomed(cell * engine::ZoomFactor, QSize(engine::ZoomFactor, engine::ZoomFactor));
    describeZoom(cell);
    if (mLargeView)
        mLargeView->showKeyCell(cell);
    if (!Zoom->hasFocus())
        return;
    // The view scrolls as little as keeps the cell, ring and all, in sight:
    // the zoomed view shows its points from the scroll bar's position less
    // its place in the sliding panel, as wide as the viewport.
    const int margin = 2, frame = Zoom->x(), shown = Panel1->width();
    const int left = zoomed.left() - margin, right = zoomed.right() + 1 + margin;
    if (left < Scroll->value() - frame)
        Scroll->setValue(left + frame);
    else if (right > Scroll->value() - frame + shown)
        Scroll->setValue(right + frame - shown);
    // After the scroll, which reads out the cell under the pointer.
    spPanel1->setText(mirolan::readoutText(zoomed.topLeft()));
}

void TForm1::clearallClick()
{
    Clear();
}

void TForm1::font2Click()
{
    if (fd->exec() != QDialog::Accepted)
        return;
    // Only black is ink: digits drawn in another colour are saved as background.
    engine::Image canvas = mDocument.fontCanvas();
    renderDigits(canvas, fd->selectedFittedFont(), fd->colour(), fd->digitLayout());
    mDocument.applyFont(std::move(canvas));
}

void TForm1::YupClick()
{
    nudge(0, +1);
}

void TForm1::YdownClick()
{
    nudge(0, -1);
}

void TForm1::XliftClick()
{
    nudge(+1, 0);
}

void TForm1::XrigtClick()
{
    nudge(-1, 0);
}

// Nudges in a row are one step of the document.
void TForm1::nudge(int dx, int dy)
{
    mDocument.nudge(dx, dy);
}

void TForm1::imp2Click()
{
    const QString name = odBMP.choose();
    if (!name.isEmpty())
        importPicture(name);
}

void TForm1::importPicture(const QString &name)
{
    // A picture that cannot be loaded throws before the strip changes. The
    // nudge offsets are kept for a later font but not used here: the
    // picture's top-left corner goes to the strip's.
    const engine::ImportReport report =
        mDocument.importPicture([&] { return io::loadPicture(localName(name)); });
    // What it did, in the first status panel until the next change: a picture
    // without black pixels blanks the glyphs, and the user is told so.
    spPanel0->showReport(QString::fromStdString(report.shortText()),
                         QStringLiteral("Импорт рисунка %1: %2")
                             .arg(QDir::toNativeSeparators(name), QString::fromStdString(report.text())));
}

void TForm1::exp2Click()
{
    const QString name = SDBMP.choose();
    if (name.isEmpty())
        return;
    io::saveStripBmp(io::withSuffix(localName(name), "bmp"), mDocument.strip());
}

} // namespace mirolan::gui
