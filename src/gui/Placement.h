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

// Centres `box` on `owner` each time it shows, once it has taken the size it
// shows at (a message box sizes itself only then), and again while it shows
// whenever the window manager moves the owner or frames the box. Qt's own
// placement guesses at the frame and puts a box about a title bar too high.
void centreWhenShown(QWidget *box, QWidget *owner);

} // namespace mirolan::gui
