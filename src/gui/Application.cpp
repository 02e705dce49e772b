#include "gui/Application.h"

#include "gui/Pictures.h"
#include "gui/Translation.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

// The icon from the pictures rendered at build time, one a size: drawn from
// the SVG, it would load the SVG library and its plugins as the editor starts.
QIcon windowIcon()
{
    QIcon icon;
    for (const int size : {MIROLAN_WINDOW_ICON_SIZES})
        icon.addPixmap(builtInPicture(u":/icons/window/%1"_s.arg(size)));
    return icon;
}

constexpr int ExitFailure = 1;

QString environment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The platform named on the command line (-platform NAME, -platform=NAME,
// with one dash or two) or else in QT_QPA_PLATFORM; empty when none is.
QString namedPlatform(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == u"--"_s)
            break;
        for (const QString &option : {u"-platform"_s, u"--platform"_s}) {
            if (argument == option && i + 1 < argc)
                return QString::fromLocal8Bit(argv[i + 1]);
            if (argument.startsWith(option + u'='))
                return argument.mid(option.size() + 1);
        }
    }
    return environment("QT_QPA_PLATFORM");
}

// The command as a user would type it again, each word quoted for the shell
// where it needs it.
QString commandOf(int argc, char **argv)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_./:=+,@%-]+$"_s);
    QStringList words{u"Mirolan"_s};
    for (int i = 1; i < argc; ++i) {
        QString word = QString::fromLocal8Bit(argv[i]);
        if (!plain.match(word).hasMatch())
            word = u'\'' + word.replace(u'\'', u"'\\''"_s) + u'\'';
        words << word;
    }
    return words.join(u' ');
}

// What to do without a display: the same words as the source tree's `run`.
QString howToStart(int argc, char **argv)
{
    const QString command = commandOf(argc, argv);
    return u"запустите «%1» на рабочем столе или на виртуальном дисплее: «xvfb-run -a %1»."_s.arg(command);
}

QString noDisplayLine(const QString &howTo)
{
    return u"Mirolan: нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): "_s + howTo;
}

void say(const QString &line)
{
    std::fputs((line + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// What Qt says while QApplication starts its platform, held back: passed on
// once the platform is up, or read for the reason where it fails.
struct StartMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

struct PlatformStart
{
    QList<StartMessage> messages;
    QString platform;  // as named; empty for Qt's own choice
    // The command line as given, before Qt takes its own arguments out, for
    // the advice where the platform fails: worded only then.
    std::vector<std::string> arguments;

    QString howTo() const
    {
        std::vector<char *> argv;
        argv.reserve(arguments.size());
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        return howToStart(int(argv.size()), argv.data());
    }
};

PlatformStart *starting = nullptr;

// The one line for a platform that did not start, from what Qt said.
QString failureLine(const PlatformStart &start, const QString &fatal)
{
    const QString display = environment("DISPLAY");
    for (const StartMessage &message : start.messages) {
        if (!message.text.contains(u"could not connect to display"_s, Qt::CaseInsensitive))
            continue;
        if (display.isEmpty())
            return noDisplayLine(start.howTo());
        return u"Mirolan: дисплей «%1» (DISPLAY) не отвечает: %2"_s.arg(display, start.howTo());
    }
    QString reason;
    for (const StartMessage &message : start.messages) {
        static const QRegularExpression notFound(u"Could not find the Qt platform plugin \"([^\"]*)\""_s);
        if (const QRegularExpressionMatch match = notFound.match(message.text); match.hasMatch()) {
            reason = u"в Qt нет платформы «%1»"_s.arg(match.captured(1));
            static const QRegularExpression available(
                u"Available platform plugins are: ([^\n]*?)\\.?\\s*$"_s);
            if (const QRegularExpressionMatch list = available.match(fatal); list.hasMatch())
                reason += u" (есть: %1)"_s.arg(list.captured(1));
            return u"Mirolan: не удалось запустить графический интерфейс: %1; платформу называют "
                   u"QT_QPA_PLATFORM и -platform"_s.arg(reason);
        }
    }
    // Another failure: Qt's own words of it, the last it said, as the reason.
    for (const StartMessage &message : start.messages) {
        if (message.type != QtDebugMsg && !message.text.trimmed().isEmpty())
            reason = message.text.simplified();
    }
    if (reason.isEmpty())
        reason = fatal.section(u'\n', 0, 0).simplified();
    const QString platform = start.platform.isEmpty() ? u"по умолчанию"_s : u"«%1»"_s.arg(start.platform);
    return u"Mirolan: не удалось запустить графический интерфейс на платформе Qt %1: %2"_s.arg(platform,
                                                                                               reason);
}

void holdStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        say(failureLine(*starting, text));
        // Qt would abort once this returns; nothing of the program has
        // started that needs ending.
        std::_Exit(ExitFailure);
    }
    starting->messages.append({type, QByteArray(context.category ? context.category : "default"), text});
}

} // namespace

std::optional<int> refuseWithoutDisplay(int argc, char **argv)
{
    if (!environment("DISPLAY").isEmpty() || !environment("WAYLAND_DISPLAY").isEmpty()
        || !namedPlatform(argc, argv).isEmpty())
        return std::nullopt;
    say(noDisplayLine(howToStart(argc, argv)));
    return ExitFailure;
}

std::unique_ptr<QApplication> makeApplication(int &argc, char **argv)
{
    PlatformStart start;
    start.platform = namedPlatform(argc, argv);
    start.arguments.assign(argv, argv + argc);
    starting = &start;
    const QtMessageHandler previous = qInstallMessageHandler(holdStartMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    starting = nullptr;
    for (const StartMessage &message : start.messages) {
        const QMessageLogger logger(nullptr, 0, nullptr, message.category.constData());
        const QByteArray text = message.text.toLocal8Bit();
        switch (message.type) {
        case QtDebugMsg:
            logger.debug("%s", text.constData());
            break;
        case QtInfoMsg:
            logger.info("%s", text.constData());
            break;
        default:
            logger.warning("%s", text.constData());
            break;
        }
    }
    return application;
}

void setUpApplication(QApplication &application)
{
    // The name only: a display name set as well would make Qt append
    // " — Mirolan v1.0" to the caption of every window and dialog, the About
    // box's and the saved file's name among them.
    QApplication::setApplicationName(TForm1::applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(MIROLAN_VERSION));
    useStyleWithoutImageReaders();
    QApplication::setWindowIcon(windowIcon());
    useRussian(application);
}

std::unique_ptr<TForm1> makeForms()
{
    auto form = std::make_unique<TForm1>();
    auto *about = new TForm3(form.get());
    about->setObjectName(u"Form3"_s);
    form->setAboutBox(about);
    return form;
}

} // namespace mirolan::gui
