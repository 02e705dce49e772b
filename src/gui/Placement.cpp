#include "gui/Placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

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

// Moves a window in from the screen's edges as the window manager frames and
// places it, until it has the focus or hides: by then its place is the
// window manager's last word, and later moves are the user's.
class WholeOnceFramed : public QObject
{
public:
    explicit WholeOnceFramed(QWidget *window) : QObject(window), mWindow(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched != mWindow
            || (type != QEvent::Move && type != QEvent::Resize && type != QEvent::WindowActivate
                && type != QEvent::Hide))
            return false;
        const QScreen *screen = mWindow->screen();
        if (type != QEvent::Hide && screen && !frameOf(mWindow).isNull()) {
            const QRect frame = mWindow->frameGeometry();
            const QRect available = screen->availableGeometry();
            if (!available.contains(frame))
                mWindow->move(centredWithin(frame.size(), frame.center(), available).topLeft());
        }
        if (type == QEvent::WindowActivate || type == QEvent::Hide) {
            mWindow->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *mWindow;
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

ToolPlace toolPlace(const QSize &framed, const QRect &main, const QRect &keep, const QRect &screen, int gap)
{
    const auto within = [&](QRect place) {
        place.moveLeft(std::max(screen.left(), std::min(place.left(), screen.right() + 1 - place.width())));
        place.moveTop(std::max(screen.top(), std::min(place.top(), screen.bottom() + 1 - place.height())));
        return place;
    };
    const QRect tries[] = {
        within({QPoint(main.right() + 1 + gap, main.top()), framed}),
        within({QPoint(main.left() - gap - framed.width(), main.top()), framed}),
        within({QPoint(main.center().x() - framed.width() / 2, main.bottom() + 1 + gap), framed}),
        within({QPoint(main.center().x() - framed.width() / 2, main.top() - gap - framed.height()), framed}),
    };
    for (const QRect &place : tries) {
        if (screen.contains(place) && !place.intersects(main))
            return {place, true};
    }
    // None clear: the least harm, in the order tried where two are alike.
    const auto covered = [&](const QRect &place) {
        const QRect common = place.intersected(main);
        return qint64(common.width()) * common.height();
    };
    const QRect *best = nullptr;
    for (const QRect &place : tries) {
        if (!best
            || std::pair(place.intersects(keep), covered(place))
                   < std::pair(best->intersects(keep), covered(*best)))
            best = &place;
    }
    return {*best, false};
}

void keepWholeOnceFramed(QWidget *window)
{
    new WholeOnceFramed(window);
}

void centreWhenShown(QWidget *box, QWidget *owner)
{
    new CentreWhenShown(box, owner);
}

} // namespace mirolan::gui
