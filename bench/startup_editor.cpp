// The editor's start-up as bench_startup times it: the program's own main()
// up to its first frame. Linked as the program is, to the window's library
// alone, it reads the font configuration ahead, sets up the application and
// shows the main window, then ends at the first paint instead of running the
// event loop.
//
//   startup_editor [--fonts-when-needed]
//
// With --fonts-when-needed the font configuration is not read ahead: Qt reads
// it when it first measures a text, as the minimal program's does, so that
// the figure shows the editor's own work alone.

#include "FirstPaint.h"

#include "gui/Application.h"
#include "gui/Unit1.h"

#include <QApplication>

#include <string_view>

int main(int argc, char **argv)
{
    if (argc < 2 || std::string_view(argv[1]) != "--fonts-when-needed")
        mirolan::gui::readFontsAhead();
    QApplication application(argc, argv);
    mirolan::gui::setUpApplication(application);
    const auto form = mirolan::gui::makeForms();
    bench::showUntilPainted(form.get());
    return 0;
}
