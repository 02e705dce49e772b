#include "gui/CommandLine.h"

#include "engine/Messages.h"
#include "gui/Translation.h"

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

// The arguments that Qt's application objects take for themselves, which a
// QApplication removes before the program sees its own. Read before there is
// one, they are left out here in the same way.
QStringList withoutQtOptions(const QStringList &arguments)
{
    static const QStringList withValue = {u"platform"_s,
                                          u"platformpluginpath"_s,
                                          u"platformtheme"_s,
                                          u"plugin"_s,
                                          u"qwindowgeometry"_s,
                                          u"geometry"_s,
                                          u"qwindowtitle"_s,
                                          u"title"_s,
                                          u"qwindowicon"_s,
                                          u"icon"_s,
                                          u"session"_s,
                                          u"style"_s,
                                          u"stylesheet"_s,
                                          u"display"_s,
                                          u"name"_s,
                                          u"visual"_s};
    static const QStringList alone = {u"reverse"_s, u"testability"_s, u"widgetcount"_s,
                                      u"nograb"_s,  u"dograb"_s,      u"sync"_s};
    QStringList kept = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // After "--" every word is a file name.
        if (argument == u"--"_s) {
            kept << arguments.mid(i);
            break;
        }
        // Qt takes its options with one dash or two.
        QString word = argument;
        if (word.startsWith(u"--"_s))
            word.remove(0, 1);
        if (!word.startsWith(u'-')) {
            kept << argument;
            continue;
        }
        word.remove(0, 1);
        const QString name = word.section(u'=', 0, 0);
        if (alone.contains(word) || (word.contains(u'=') && withValue.contains(name))
            || word.startsWith(u"qmljsdebugger="_s))
            continue;
        if (withValue.contains(word) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        kept << argument;
    }
    return kept;
}

// Explains a refused command line on stderr.
int refuse(QString refusal)
{
    if (refusal.endsWith(u'.'))
        refusal.chop(1);
    print(stderr,
          QString::fromStdString(engine::usage::refusal(ProgramName.toStdString(), refusal.toStdString()))
              + u'\n');
    return ExitUsage;
}

// What is wrong with the program's own arguments, or an empty string.
QString refusalOf(const Parser &reader)
{
    const QStringList files = reader.parser.positionalArguments();
    if (files.size() > 1)
        return u"можно открыть только один файл"_s;
    if (!files.isEmpty() && files.constFirst().isEmpty())
        return QString::fromUtf8(engine::usage::EmptyFileName.data(),
                                 qsizetype(engine::usage::EmptyFileName.size()));
    return {};
}

} // namespace

std::optional<int> answerWithoutDisplay(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Parser reader;
    const bool parsed = reader.parser.parse(withoutQtOptions(arguments));
    const bool help = parsed && reader.parser.isSet(reader.help);
    const bool version = parsed && reader.parser.isSet(reader.version);
    const QString refusal = parsed ? refusalOf(reader) : QString();
    if (parsed && !help && !version && refusal.isEmpty())
        return std::nullopt;

    // A core application, which needs no display, for the program's name in
    // the usage line and Qt's own words in Russian.
    QCoreApplication application(argc, argv);
    useRussian(application);
    if (!parsed) {
        // Parsed again, for Qt's words of the reason to come in Russian.
        Parser again;
        again.parser.parse(withoutQtOptions(arguments));
        return refuse(again.parser.errorText());
    }
    if (help)
        print(stdout, reader.parser.helpText());
    else if (version)
        print(stdout, u"%1 %2\n"_s.arg(ProgramName, QLatin1StringView(MIROLAN_VERSION)));
    else
        return refuse(refusal);
    return ExitSuccess;
}

StartRequest readCommandLine(const QStringList &arguments)
{
    Parser reader;
    if (!reader.parser.parse(arguments))
        return {QString(), refuse(reader.parser.errorText())};
    if (const QString refusal = refusalOf(reader); !refusal.isEmpty())
        return {QString(), refuse(refusal)};
    const QStringList files = reader.parser.positionalArguments();
    if (files.isEmpty())
        return {};
    // Absolute, as the Open dialog gives it: Save's question and the caption
    // name it in full.
    return {QFileInfo(files.constFirst()).absoluteFilePath(), std::nullopt};
}

} // namespace mirolan::gui
