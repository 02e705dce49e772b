#include "gui/CommandLine.h"

#include "io/Translation.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

const QString ProgramName = u"Mirolan"_s;
constexpr int ExitSuccess = 0;
constexpr int ExitUsage = 2;

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

struct Parser
{
    QCommandLineParser parser;
    // Qt's own help and version options describe themselves in English.
    QCommandLineOption help{{u"h"_s, u"help"_s}, u"Показать эту справку и выйти."_s};
    QCommandLineOption version{{u"v"_s, u"version"_s}, u"Показать версию программы и выйти."_s};

    Parser()
    {
        parser.addOption(help);
        parser.addOption(version);
        parser.setApplicationDescription(
            u"Редактор цифр 0–9 шрифта в файле прошивки C2. С именем файла открывает его, как "
            u"команда «Открыть»."_s);
        parser.addPositionalArgument(u"файл"_s, u"Файл прошивки, который открыть."_s, u"[файл]"_s);
        // "-reverse" and other words of Qt's own options are not bunches of
        // one-letter options: read as one, "-reverse" would ask for the version.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    }
};

} // namespace

std::optional<int> answerWithoutDisplay(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Parser reader;
    // Qt's own options are unknown here and stay for the application; only
    // whether help or the version was asked for matters now.
    reader.parser.parse(arguments);
    const bool help = reader.parser.isSet(reader.help);
    if (!help && !reader.parser.isSet(reader.version))
        return std::nullopt;

    // A core application, which needs no display, for the program's name in
    // the usage line and Qt's own words of the help in Russian.
    QCoreApplication application(argc, argv);
    io::useRussian(application);
    if (help)
        print(stdout, reader.parser.helpText());
    else
        print(stdout, u"%1 %2\n"_s.arg(ProgramName, QLatin1StringView(MIROLAN_VERSION)));
    return ExitSuccess;
}

StartRequest readCommandLine(const QStringList &arguments)
{
    Parser reader;
    QString refusal;
    if (!reader.parser.parse(arguments)) {
        refusal = reader.parser.errorText();
    } else if (reader.parser.positionalArguments().size() > 1) {
        refusal = u"можно открыть только один файл"_s;
    } else if (!reader.parser.positionalArguments().isEmpty()) {
        const QString file = reader.parser.positionalArguments().constFirst();
        if (file.isEmpty())
            refusal = u"пустое имя файла"_s;
        else
            // Absolute, as the Open dialog gives it: Save's question and the
            // caption name it in full.
            return {QFileInfo(file).absoluteFilePath(), std::nullopt};
    }
    if (refusal.isEmpty())
        return {};
    if (refusal.endsWith(u'.'))
        refusal.chop(1);
    print(stderr, u"%1: %2 (справка: %1 --help)\n"_s.arg(ProgramName, refusal));
    return {QString(), ExitUsage};
}

} // namespace mirolan::gui
