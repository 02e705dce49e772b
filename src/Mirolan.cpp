// Mirolan: the editor of the ten digit glyphs of a firmware font.

#include "gui/Unit1.h"
#include "gui/Unit3.h"

#include <QApplication>

using namespace mirolan::gui;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TForm1::prepareApplication();

    TForm1 Form1;
    auto *Form3 = new TForm3(&Form1);  // the About box, deleted with the main window
    Form3->setObjectName(QStringLiteral("Form3"));
    Form1.setAboutBox(Form3);
    Form1.show();
    return QApplication::exec();
}
