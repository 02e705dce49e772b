// mirolan-cli: the editor's round trips for scripts, without a display.

#include "cli/Cli.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirolan-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIROLAN_VERSION));

    // The tool speaks Russian like the editor, Qt's own parser texts included.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    return mirolan::cli::run(QCoreApplication::arguments());
}
