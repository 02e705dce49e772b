// The editor's start-up as bench_startup times it: the program's own main()
// up to its first frame. Linked as the program is, to the window's library
// alone, it sets up the application and makes the main window and its About
// box, then shows the main window and ends at the first paint instead of
// running the event loop.

#include "FirstPaint.h"

#include "gui/Application.h"
#include "gui/Unit1.h"

#include <QApplication>

#include <memory>

int main(int argc, char **argv)
{
    const std::unique_ptr<QApplication> application = mirolan::gui::makeApplication(argc, argv);
    mirolan::gui::setUpApplication(*application);
    const auto form = mirolan::gui::makeForms();
    bench::showUntilPainted(form.get());
    return 0;
}
