// The editor's command line: the file it opens, a command line it refuses,
// and --help and --version answered by the built program without a display.

#include "gui/CommandLine.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace mirolan::gui;
using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void withoutDisplay_data();
    void withoutDisplay();
    void helpText();
    void noWindowSystem_data();
    void noWindowSystem();
    void refusedByTheProgram_data();
    void refusedByTheProgram();
    void startsWithoutSvg();
};

void TestCommandLine::read_data()
{
    QTest::addColumn<QStringList>("arguments");  // after the program's name
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode");           // -1: the program starts

    const QString absolute = QDir::current().filePath(u"fw.bin"_s);
    QTest::newRow("nothing") << QStringList{} << QString() << -1;
    QTest::newRow("a file, made absolute") << QStringList{u"fw.bin"_s} << absolute << -1;
    QTest::newRow("an absolute file") << QStringList{u"/tmp/x/fw.bin"_s} << u"/tmp/x/fw.bin"_s << -1;
    QTest::newRow("a name like an option, after --")
        << QStringList{u"--"_s, u"-v.bin"_s} << QDir::current().filePath(u"-v.bin"_s) << -1;
    QTest::newRow("an unknown option") << QStringList{u"--bogus"_s} << QString() << 2;
    QTest::newRow("two files") << QStringList{u"a.bin"_s, u"b.bin"_s} << QString() << 2;
    QTest::newRow("an empty name") << QStringList{u""_s} << QString() << 2;
}

void TestCommandLine::read()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(int, exitCode);

    const StartRequest request = readCommandLine(QStringList{u"Mirolan"_s} + arguments);
    QCOMPARE(request.file, file);
    QCOMPARE(request.exitCode.value_or(-1), exitCode);
}

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The built editor run with `arguments`; with no display at all unless
// `platform` names one or `display` gives DISPLAY.
Run runEditor(const QStringList &arguments, const QString &platform = {}, const QString &display = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    if (!platform.isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, platform);
    if (!display.isEmpty())
        environment.insert(u"DISPLAY"_s, display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MIROLAN_EDITOR), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

void TestCommandLine::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("shows");  // a part of what is printed

    QTest::newRow("--help") << QStringList{u"--help"_s} << u"[файл]"_s;
    QTest::newRow("-h") << QStringList{u"-h"_s} << u"--version"_s;
    QTest::newRow("--version") << QStringList{u"--version"_s} << u"Mirolan 1.0.3.36\n"_s;
    QTest::newRow("-v") << QStringList{u"-v"_s} << u"Mirolan 1.0.3.36\n"_s;
    QTest::newRow("after Qt's own options")
        << QStringList{u"-platform"_s, u"xcb"_s, u"-reverse"_s, u"--version"_s} << u"Mirolan 1.0.3.36\n"_s;
    QTest::newRow("beside a file") << QStringList{u"fw.bin"_s, u"--help"_s} << u"[файл]"_s;
}

void TestCommandLine::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, shows);

    const Run run = runEditor(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(shows), qPrintable(run.out));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
}

// The whole help, its headings and its usage line in the words mirolan-cli
// uses too.
void TestCommandLine::helpText()
{
    const Run run = runEditor({u"--help"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, u"Использование: " MIROLAN_EDITOR uR"( [параметры] [файл]
Редактор цифр 0–9 шрифта в файле прошивки C2. С именем файла открывает его, как команда «Открыть».

Параметры:
  -h, --help     Показать эту справку и выйти.
  -v, --version  Показать версию программы и выйти.

Аргументы:
  файл           Файл прошивки, который открыть.
)"_s);
}

void TestCommandLine::noWindowSystem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("says");

    const QString none = u"Mirolan: нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): запустите "_s;
    QTest::newRow("no display") << QStringList{} << QString() << QString()
                                << none
                                       + u"«Mirolan» на рабочем столе или на виртуальном дисплее: "
                                         u"«xvfb-run -a Mirolan».\n"_s;
    QTest::newRow("no display, a file named")
        << QStringList{u"мой fw.bin"_s} << QString() << QString()
        << none
               + u"«Mirolan 'мой fw.bin'» на рабочем столе или на виртуальном дисплее: "
                 u"«xvfb-run -a Mirolan 'мой fw.bin'».\n"_s;
    // A display no server answers at: Qt's xcb platform fails to start.
    QTest::newRow("a display that does not answer")
        << QStringList{} << QString() << u":9873"_s
        << u"Mirolan: дисплей «:9873» (DISPLAY) не отвечает: запустите «Mirolan»"_s;
    QTest::newRow("no display, xcb named") << QStringList{u"-platform"_s, u"xcb"_s} << QString() << QString()
                                           << none + u"«Mirolan -platform xcb»"_s;
    QTest::newRow("a platform Qt does not have")
        << QStringList{} << u"nonsense"_s << QString()
        << u"Mirolan: не удалось запустить графический интерфейс: в Qt нет платформы «nonsense» (есть: "_s;
    QTest::newRow("a platform Qt does not have, named on the command line")
        << QStringList{u"-platform"_s, u"nonsense"_s} << QString() << u":9873"_s
        << u"в Qt нет платформы «nonsense»"_s;
}

// Where the window system cannot be reached, the editor says so in one
// Russian line, with what to do, and exits with status 1, not with Qt's abort
// and its hint about reinstalling.
void TestCommandLine::noWindowSystem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, says);

    const Run run = runEditor(arguments, platform, display);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    QVERIFY2(run.err.count(u'\n') == 1 && run.err.endsWith(u'\n'), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

// A bad command line is refused before the window shows, with a word on
// stderr, whether there is a display or not: it is read before one is opened.
void TestCommandLine::refusedByTheProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("platform");  // empty: no display at all

    const struct
    {
        const char *name;
        QStringList arguments;
        QString says;
    } rows[] = {
        {"unknown option", {u"--bogus"_s}, u"Mirolan: Неизвестный параметр «bogus»"_s},
        {"two files",
         {u"a.bin"_s, u"b.bin"_s},
         u"Mirolan: можно открыть только один файл (справка: Mirolan --help)\n"_s},
        {"an empty name", {u""_s}, u"пустое имя файла"_s},
        // Qt's -reverse is no bunch of one-letter options with a -v among them.
        {"Qt's option, then an unknown one", {u"-reverse"_s, u"--bogus"_s}, u"bogus"_s},
        // Qt's options with their values are Qt's, with one dash or two.
        {"Qt's options with values",
         {u"-platform"_s, u"xcb"_s, u"--style=fusion"_s, u"a"_s, u"b"_s},
         u"только один файл"_s},
    };
    for (const auto &row : rows) {
        for (const QString &platform : {QString(), u"offscreen"_s}) {
            QTest::addRow("%s, %s", row.name, platform.isEmpty() ? "no display" : "offscreen")
                << row.arguments << row.says << platform;
        }
    }
}

void TestCommandLine::refusedByTheProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QFETCH(QString, platform);

    const Run run = runEditor(arguments, platform);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

// The running editor, its window up and its event loop turning, maps no SVG
// library: its icon is drawn from PNGs, and no picture goes to an SVG reader.
void TestCommandLine::startsWithoutSvg()
{
    // The file named on the command line is opened once the window shows.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"fw.bin"_s);
    QFile touched(file);
    QVERIFY(touched.open(QIODevice::WriteOnly));
    touched.close();
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN) >= 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral(MIROLAN_EDITOR), {file});
    QVERIFY(editor.waitForStarted());
    pollfd opened{watch, POLLIN, 0};
    const int ready = ::poll(&opened, 1, 30000);
    ::close(watch);

    QFile maps(u"/proc/%1/maps"_s.arg(editor.processId()));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    editor.kill();
    editor.waitForFinished();
    QVERIFY2(ready == 1, "the editor never opened its file");
    QVERIFY(mapped.contains("libQt6Widgets"));
    QByteArrayList svg;
    for (const QByteArray &line : mapped.split('\n'))
        if (line.contains("svg") || line.contains("Svg"))
            svg.append(line.mid(line.lastIndexOf(' ') + 1));
    QVERIFY2(svg.isEmpty(), svg.join(", ").constData());
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
