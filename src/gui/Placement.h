#pragma once

// Where the program's boxes and dialogs show: centred on the window they
// belong to, on a desktop whose window manager frames both.

#include <QMargins>
#include <QRect>

class QWidget;

namespace mirolan::gui {

// The width of a window's frame on each side: what the window manager added
// around it, or nothing when it has not framed the window (yet).
QMargins frameOf(const QWidget *window);

// Moves `window` so that its frame's centre lies on `owner`'s. A window not
// framed yet is taken to get the frame `owner` has: the same window manager
// draws both.
void centreOn(QWidget *window, const QWidget *owner);

// Centres `window` on `owner` as far as the screen allows: made smaller where
// it is larger than the screen's available geometry, and moved in from the
// edges, so that the whole of its frame lies within that geometry.
void centreWithinScreen(QWidget *window, const QWidget *owner);

// Where a window whose frame is `framed` goes, centred on `centre` and moved
// in from the edges of `available` so that it lies within it, as far as it
// fits; its top-left corner stays within `available` where it does not.
QRect centredWithin(const QSize &framed, const QPoint &centre, const QRect &available);

// Where a tool window whose frame is `framed` goes the first time, beside the
// main window whose frame is `main`, on `screen` (its available geometry),
// `gap` pixels apart: right of it, left of it, below or above it, the first
// of those that lies whole on the screen and clear of it. Where none is
// clear, the one of them, moved in from the screen's edges, that leaves
// `keep` (the part of the main window that must stay in sight: its menu bar
// and the strip) uncovered, and of those the one that covers least of the
// main window. The frame's place, and whether it is clear.
struct ToolPlace
{
    QRect frame;
    bool clear = false;
};
ToolPlace toolPlace(const QSize &framed, const QRect &main, const QRect &keep, const QRect &screen, int gap);

// As the window manager frames and places `window`, which was placed whole on
// the screen with the frame its owner has, moves it in where its own frame,
// thicker (a resizable window's grip), leaves a part of it off the screen's
// available geometry; for the showing that follows, until it has the focus.
void keepWholeOnceFramed(QWidget *window);

// Centres `box` on `owner` each time it shows, once it has taken the size it
// shows at (a message box sizes itself only then), and again while it shows
// whenever the window manager moves the owner or frames the box. Qt's own
// placement guesses at the frame and puts a box about a title bar too high.
void centreWhenShown(QWidget *box, QWidget *owner);

} // namespace mirolan::gui
