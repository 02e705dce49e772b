// Mirolan: the editor of the ten digit glyphs of a firmware font.

#include "gui/Application.h"
#include "gui/Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    mirolan::gui::setUpApplication(application);

    const auto Form1 = mirolan::gui::makeForms();
    Form1->show();
    return QApplication::exec();
}
