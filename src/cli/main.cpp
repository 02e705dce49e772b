// mirolan-cli: the editor's round trips for scripts, without a display.

#include "cli/Cli.h"
#include "io/Platform.h"
#include "io/Translation.h"

#include <QCoreApplication>

#include <algorithm>
#include <string_view>

int main(int argc, char **argv)
{
    // A reader that went away is a failed write to stdout, reported and told
    // apart by the exit status, not a signal that ends the tool midway.
    mirolan::io::platform::ignoreBrokenPipes();
    // A save ended by Ctrl+C, a kill or a closed terminal leaves no copy behind.
    mirolan::io::platform::removeCopiesOnSignals();
    // What Qt says while it starts (on a system whose locale is not UTF-8,
    // Qt 6.5 and later warn in English that they switch to C.UTF-8) is kept
    // off standard error as everything Qt says later is, unless asked for.
    const bool verbose = std::find(argv + 1, argv + argc, std::string_view("--verbose")) != argv + argc
                         || qEnvironmentVariableIsSet("QT_LOGGING_RULES");
    const QtMessageHandler previous =
        verbose ? nullptr
                : qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication app(argc, argv);
    if (!verbose)
        qInstallMessageHandler(previous);
    QCoreApplication::setApplicationName(QStringLiteral("mirolan-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIROLAN_VERSION));
    // The tool speaks Russian like the editor, Qt's own parser texts included.
    mirolan::io::useRussian(app);

    QList<QByteArray> raw;
    for (int i = 1; i < argc; ++i)
        raw.append(QByteArray(argv[i]));
    return mirolan::cli::run(QCoreApplication::arguments(), raw);
}
