// The floor of the editor's start-up: the least a Qt program must do to show a
// window like the editor's. Qt Widgets, the toolkit's Russian translation and
// locale, one main window with the editor's caption and size and one label of
// text; nothing of the program's own code, no icon.
//
//   startup_floor CAPTION LABEL WIDTH HEIGHT
//
// It ends at the window's first paint, as bench_startup's editor does.

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: startup_floor CAPTION LABEL WIDTH HEIGHT\n");
        return 2;
    }
    const QApplication application(argc, argv);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    QTranslator words;
    if (words.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&words);

    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8(argv[1]));
    window.setCentralWidget(new QLabel(QString::fromUtf8(argv[2])));
    window.setFixedSize(QString::fromUtf8(argv[3]).toInt(), QString::fromUtf8(argv[4]).toInt());
    bench::showUntilPainted(&window);
    return 0;
}
