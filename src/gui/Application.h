#pragma once

// What the editor sets up before its first window, and its two windows as the
// program starts them, in one place for everything that starts the editor.

#include <memory>
#include <optional>

class QApplication;

namespace mirolan::gui {

class TForm1;

// Whether the editor has a display to open its window on, judged before Qt
// is asked as the source tree's `run` judges it: no DISPLAY, no
// WAYLAND_DISPLAY and no platform named (QT_QPA_PLATFORM, -platform). Then
// one Russian line on stderr says so and how to start the editor all the
// same, and the exit status is 1; nothing when it may go on.
std::optional<int> refuseWithoutDisplay(int argc, char **argv);

// The application object, with its platform. Where Qt cannot start the
// platform (a display that does not answer, a platform plugin missing or
// failing), it aborts with a hint about reinstalling; here one Russian line
// on stderr says what failed, and the program exits with status 1. What Qt
// says while it starts is passed on only once the platform is up.
std::unique_ptr<QApplication> makeApplication(int &argc, char **argv);

// The application's title, version and icon, and Russian for the toolkit's
// words and for the numbers and dates it writes. The application's font stays
// the desktop's: the standard dialogs and boxes read in it, while the two
// windows set their own form font.
void setUpApplication(QApplication &application);

// The main window `Form1` with its About box `Form3`, made after it, a child
// of it, and deleted with it.
std::unique_ptr<TForm1> makeForms();

} // namespace mirolan::gui
