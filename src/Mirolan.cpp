// Mirolan: the editor of the ten digit glyphs of a firmware font.

#include "Unit1.h"
#include "Unit3.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(TForm1::applicationTitle());
    QApplication::setApplicationDisplayName(TForm1::applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(MIROLAN_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/Mirolan.svg")));

    // The toolkit's own words (dialog buttons, the file and font dialogs) in
    // Russian like the rest of the interface.
    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);

    TForm1 Form1;
    auto *Form3 = new TForm3(&Form1);  // owned by Form1
    Form3->setObjectName(QStringLiteral("Form3"));
    Form1.setAboutBox(Form3);
    Form1.show();
    return QApplication::exec();
}
