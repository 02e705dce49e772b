#pragma once

// Where the program's boxes and dialogs show: centred on the window they
// belong to, on a desktop whose window manager frames both.

#include <QMargins>

class QWidget;

namespace mirolan::gui {

// The width of a window's frame on each side: what the window manager added
// around it, or nothing when it has not framed the window (yet).
QMargins frameOf(const QWidget *window);

// Moves `window` so that its frame's centre lies on `owner`'s. A window not
// framed yet is taken to get the frame `owner` has: the same window manager
// draws both.
void centreOn(QWidget *window, const QWidget *owner);

// Centres `box` on `owner` each time it shows, once it has taken the size it
// shows at (a message box sizes itself only then), and again while it shows
// whenever the window manager moves the owner or frames the box. Qt's own
// placement guesses at the frame and puts a box about a title bar too high.
void centreWhenShown(QWidget *box, QWidget *owner);

} // namespace mirolan::gui
