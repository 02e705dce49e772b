/*
 * Moves one cell cursor over the strip by keyboard and turns the keys into the brushPress,
 * brushMove and brushRelease calls on the form that StripView makes for the mouse. watch()
 * installs an event filter on a view, so eventFilter() sees its events before the view does.
 * Cursor keys pass through key() and moveBy() to setCell(), which moves the rings and emits moved.
 * The cell and the open-stroke flag mStroke are shared between the views, and endStroke() closes
 * the stroke when Shift is released, the focus leaves or another kind of key action begins.
 */
#include "gui/KeyBrush.h"

#include "core/GlyphStrip.h"
#include "gui/Unit1.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include <algorithm>

namespace mirolan::gui {

namespace {

// The cursor's ring over a view, white inside black so that it shows on ink
// and on background, with the grid or without; it takes no mouse.
class Mark : public QWidget
{
public:
    explicit Mark(QWidget *view) : QWidget(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        resize(view->size());
        hide();
    }

    void ring(const QRect &cell)
    {
        mCell = cell;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A pen of one pixel draws a rectangle's outline one pixel wider and
        // higher than the rectangle.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 0));
        // Both rings lie outside the cell, leaving its colour visible: for a cell covering pixels
        // 10 to 13, white falls on 9 and 14, black on 8 and 15.
        painter.drawRect(mCell.adjusted(-1, -1, 0, 0));
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(mCell.adjusted(-2, -2, 1, 1));
    }

private:
    QRect mCell;
};

} // namespace

KeyBrush::KeyBrush(TForm1 *form) : QObject(form), mForm(form) {}

void KeyBrush::setCell(QPoint cell)
{
    // At an edge the cursor stays put, and moved is emitted even so.
    mCell = {std::clamp(cell.x(), 0, StripWidth - 1), std::clamp(cell.y(), 0, StripHeight - 1)};
    showMarks();
    emit moved(mCell);
}

void KeyBrush::watch(QWidget *view, std::function<QPoint(QPoint)> cellAt,
                     std::function<QRect(QPoint)> cellRect)
{
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    // The mark is the view's child and is deleted with it; the entry itself stays in mViews, so
    // the view must live as long as events can reach this filter.
    mViews.append({view, new Mark(view), std::move(cellAt), std::move(cellRect)});
}

void KeyBrush::showMarks()
{
    for (const View &view : std::as_const(mViews)) {
        auto *mark = static_cast<Mark *>(view.mark);
        mark->setVisible(view.view->hasFocus());
        // Still false after setVisible(true) if the view itself is hidden.
        if (mark->isVisible()) {
            mark->raise();
            mark->ring(view.cellRect(mCell));
        }
    }
}

bool KeyBrush::isCursorKey(const QKeyEvent &event)
{
    // Shift is let through, because moveBy() paints with it.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

bool KeyBrush::eventFilter(QObject *watched, QEvent *event)
{
    auto *view = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The window's own keys for these (PageUp and the others scroll the
        // zoomed view) give way while a view has the focus.
        if (isCursorKey(*static_cast<QKeyEvent *>(event))) {
            // Accepting makes Qt deliver the key as an ordinary KeyPress, handled below, instead
            // of firing a shortcut.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto &press = *static_cast<QKeyEvent *>(event);
        if (!isCursorKey(press))
            break;
        key(press);
        return true;
    }
    case QEvent::KeyRelease:
        // Only Shift ends the run; releasing an arrow between presses keeps it one step.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Shift)
            endStroke();
        break;
    case QEvent::MouseButtonPress: {
        const auto &press = *static_cast<QMouseEvent *>(event);
        for (const View &watchedView : std::as_const(mViews)) {
            if (watchedView.view != view)
                continue;
            const QPoint cell = watchedView.cellAt(press.position().toPoint());
            // cellAt may give cells beyond the strip; such a click leaves the cursor where it is.
            if (QRect(0, 0, StripWidth, StripHeight).contains(cell)) {
                // The keyboard's stroke closes here before the view's own handler, which runs
                // after this filter, starts the mouse's.
                endStroke();
                setCell(cell);
            }
        }
        break;
    }
    case QEvent::Resize:
        for (const View &watchedView : std::as_const(mViews))
            if (watchedView.view == view)
                watchedView.mark->resize(view->size());
        // The cell's rectangle depends on the view's size, so the ring is placed anew.
        showMarks();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (event->type() == QEvent::FocusOut)
            endStroke();
        showMarks();
        // The cell is unchanged, but what is shown for it can depend on the focus, as in
        // LargeView::showKeyCell.
        emit moved(mCell);
        break;
    default:
        break;
    }
    return false;
}

void KeyBrush::key(const QKeyEvent &event)
{
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_Left:
        moveBy(-1, 0, shift);
        break;
    case Qt::Key_Right:
        moveBy(1, 0, shift);
        break;
    case Qt::Key_Up:
        moveBy(0, -1, shift);
        break;
    case Qt::Key_Down:
        moveBy(0, 1, shift);
        break;
    case Qt::Key_Home:
    case Qt::Key_PageUp:
        // Keeps the column within the glyph unless clamped: from column 5 of the first glyph, the
        // cursor lands on 0. Passing false ends a stroke even with Shift held.
        moveBy(-CellWidth, 0, false);
        break;
    case Qt::Key_End:
    case Qt::Key_PageDown:
        moveBy(CellWidth, 0, false);
        break;
    case Qt::Key_Space:
    case Qt::Key_Delete:
        // One step each, as a press of the mouse's left or right button.
        endStroke();
        mForm->brushPress(event.key() == Qt::Key_Space ? Qt::LeftButton : Qt::RightButton, mCell, {});
        break;
    default:
        break;
    }
}

// Shift+Right twice from (3, 5) presses at (3, 5), then moves the brush to (4, 5) and (5, 5) in
// one stroke. With the brush off no stroke opens and only the cursor moves.
void KeyBrush::moveBy(int dx, int dy, bool paint)
{
    if (!paint) {
        endStroke();
    } else if (!mStroke && mForm->brushOn()) {
        // The cell left is the stroke's first.
        mForm->brushPress(Qt::LeftButton, mCell, Qt::ShiftModifier);
        mStroke = true;
    }
    // Comes before brushMove, which must get the clamped cell.
    setCell(mCell + QPoint(dx, dy));
    if (mStroke)
        mForm->brushMove(mCell);
}

void KeyBrush::endStroke()
{
    if (!mStroke)
        return;
    // Cleared first, so a call that comes back here during brushRelease returns at once.
    mStroke = false;
    mForm->brushRelease(Qt::LeftButton);
}

} // namespace mirolan::gui
