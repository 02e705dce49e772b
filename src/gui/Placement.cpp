#include "gui/Placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace mirolan::gui {

namespace {

// Keeps a box centred on its owner while it shows: placed as it shows, and
// again whenever the window manager tells where the owner or the box really
// is. A window manager that is slow to place a window just started delivers
// its place after the box has come; the box follows it.
class CentreWhenShown : public QObject
{
public:
    CentreWhenShown(QWidget *box, QWidget *owner) : QObject(box), mBox(box), mOwner(owner->window())
    {
        mBox->installEventFilter(this);
        mOwner->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!mOwner)
            return false;
        if (watched == mBox && event->type() == QEvent::Show && !mShowing) {
            // The box's own handling first, which gives it its size; then the
            // place, still before the window is mapped.
            mShowing = true;
            QCoreApplication::sendEvent(mBox, event);
            mShowing = false;
            centre();
            return true;
        }
        if (!mBox->isVisible() || mShowing)
            return false;
        const bool moved = event->type() == QEvent::Move, resized = event->type() == QEvent::Resize;
        // The box's own frame, which the window manager adds once it has
        // mapped it, may differ from the owner's it was placed with; a box
        // the user moves keeps the place given it.
        const bool reframed = moved && frameOf(mBox) != mFrame;
        if ((watched == mOwner && (moved || resized)) || (watched == mBox && (resized || reframed)))
            centre();
        return false;
    }

private:
    void centre()
    {
        mFrame = frameOf(mBox);
        centreOn(mBox, mOwner);
    }

    QWidget *mBox;
    QPointer<QWidget> mOwner;
    QMargins mFrame;  // the box's frame when it was last centred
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

QRect centredWithin(const QSize &framed, const QPoint &centre, const QRect &available)
{
    QRect placed({}, framed);
    placed.moveCenter(centre);
    if (available.isEmpty())
        return placed;
    placed.moveLeft(
        std::max(available.left(), std::min(placed.left(), available.right() + 1 - placed.width())));
    placed.moveTop(
        std::max(available.top(), std::min(placed.top(), available.bottom() + 1 - placed.height())));
    return placed;
}

void centreWithinScreen(QWidget *window, const QWidget *owner)
{
    const QWidget *main = owner->window();
    const QMargins framed = frameOf(window);
    const QMargins frame = framed.isNull() ? frameOf(main) : framed;
    const QScreen *screen = main->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!available.isEmpty())
        window->resize(window->size().boundedTo(available.size().shrunkBy(frame)));
    const QRect placed =
        centredWithin(window->size().grownBy(frame), main->frameGeometry().center(), available);
    // As in centreOn: a window made and not framed yet is placed by its inside.
    QPoint at = placed.topLeft();
    if (window->windowHandle() && framed.isNull())
        at += QPoint(frame.left(), frame.top());
    window->move(at);
}

void centreWhenShown(QWidget *box, QWidget *owner)
{
    new CentreWhenShown(box, owner);
}

} // namespace mirolan::gui
