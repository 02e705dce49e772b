#include "gui/Placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace mirolan::gui {

namespace {

class CentreWhenShown : public QObject
{
public:
    CentreWhenShown(QWidget *box, const QWidget *owner) : QObject(box), mBox(box), mOwner(owner) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != mBox || event->type() != QEvent::Show || mShowing || !mOwner)
            return false;
        // The box's own handling first, which gives it its size; then the
        // place, still before the window is mapped.
        mShowing = true;
        QCoreApplication::sendEvent(mBox, event);
        mShowing = false;
        centreOn(mBox, mOwner);
        return true;
    }

private:
    QWidget *mBox;
    QPointer<const QWidget> mOwner;
    bool mShowing = false;
};

} // namespace

QMargins frameOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

void centreOn(QWidget *window, const QWidget *owner)
{
    const QWidget *main = owner->window();
    QMargins frame = frameOf(window);
    if (frame.isNull())
        frame = frameOf(main);
    QRect placed({}, window->size().grownBy(frame));
    placed.moveCenter(main->frameGeometry().center());
    // A window's position is its frame's, except for a window already made
    // and not framed yet: the window system puts its inside where it is
    // moved, and the frame around that.
    QPoint at = placed.topLeft();
    if (window->windowHandle() && frameOf(window).isNull())
        at += QPoint(frame.left(), frame.top());
    window->move(at);
}

void centreWhenShown(QWidget *box, const QWidget *owner)
{
    box->installEventFilter(new CentreWhenShown(box, owner));
}

} // namespace mirolan::gui
