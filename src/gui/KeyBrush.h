#pragma once

// The brush by keyboard in the views of the strip: a cell cursor, shown while
// a view has the focus, that the arrows move a cell and Home, PageUp, End
// and PageDown a glyph to the left or right. Space inks its cell and Delete
// clears it, each one step of the brush; Shift with an arrow inks the cell
// left and each one reached, one step for a run of presses. With the brush
// off nothing paints, as with the mouse. One cursor for every view: the
// large view and the zoomed view show the same cell.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

class QKeyEvent;
class QWidget;

namespace mirolan::gui {

class TForm1;

class KeyBrush : public QObject
{
    Q_OBJECT

public:
    explicit KeyBrush(TForm1 *form);

    // The strip cell the cursor is on.
    QPoint cell() const { return mCell; }
    // Puts the cursor on `cell`, kept within the strip.
    void setCell(QPoint cell);
    // Takes the keys of `view`, a view of the strip, while it has the focus,
    // and rings the cursor's cell there, at `cellRect` of the cell; a click
    // on it puts the cursor on the strip cell `cellAt` its point.
    void watch(QWidget *view, std::function<QPoint(QPoint)> cellAt, std::function<QRect(QPoint)> cellRect);

    // Whether `event` is one of the cursor's keys.
    static bool isCursorKey(const QKeyEvent &event);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The cursor came to `cell`, or a view showing it took or lost the focus.
    void moved(QPoint cell);

private:
    void key(const QKeyEvent &event);
    void moveBy(int dx, int dy, bool paint);
    void endStroke();
    // Rings the cursor's cell in the view with the focus, in no other.
    void showMarks();

    TForm1 *mForm;
    QPoint mCell;
    bool mStroke = false;  // a run of Shift+arrow presses, one step
    struct View
    {
        QWidget *view;
        QWidget *mark;  // the ring, over the view
        std::function<QPoint(QPoint)> cellAt;
        std::function<QRect(QPoint)> cellRect;
    };
    QList<View> mViews;
};

} // namespace mirolan::gui
