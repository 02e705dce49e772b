#pragma once

// What the editor sets up before its first window, and its main window as the
// program starts it: one place for the program's entry, the tests and the
// start-up benchmark.

#include <memory>

class QApplication;

namespace mirolan::gui {

class TForm1;

// Reads the system's font configuration on a thread of its own while the
// program connects to the display and makes its main window. Qt reads it, with
// fontconfig, before it can measure the first text, and reading it is a third
// of the program's start; read ahead, it is there when Qt asks for it. Called
// before the QApplication is made; the thread is waited for as the application
// ends, before Qt releases the configuration. Nothing where fontconfig is not
// there.
void readFontsAhead();

// The application's title, version and icon, and Russian for the toolkit's
// words and for the numbers and dates it writes. The application's font stays
// the desktop's: the standard dialogs and boxes read in it, while the two
// windows set their own form font.
void setUpApplication(QApplication &application);

// The main window `Form1`. Its About box `Form3` is made on its first use,
// as a child of it, and deleted with it.
std::unique_ptr<TForm1> makeForms();

} // namespace mirolan::gui
