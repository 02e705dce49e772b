#pragma once

// What the editor sets up before its first window, and its two windows as the
// program starts them, in one place for everything that starts the editor.

#include <memory>

class QApplication;

namespace mirolan::gui {

class TForm1;

// The application's title, version and icon, and Russian for the toolkit's
// words and for the numbers and dates it writes. The application's font stays
// the desktop's: the standard dialogs and boxes read in it, while the two
// windows set their own form font.
void setUpApplication(QApplication &application);

// The main window `Form1` with its About box `Form3`, made after it, a child
// of it, and deleted with it.
std::unique_ptr<TForm1> makeForms();

} // namespace mirolan::gui
