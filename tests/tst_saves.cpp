// mirolan-cli's saves under faults, as the tool's user meets them: each fault
// point in process, where the test's faults are linked in; and the tool run
// as a process for what needs one: two saves at once, a read-only file as a
// user, messages under the C locale, saves killed at random moments.

#include "cli/Cli.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "support/AsUser.h"
#include "support/Fixtures.h"
#include "support/Glyphs.h"
#include "support/IoFaults.h"
#include "support/PlainIo.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mirolan;
using namespace Qt::Literals::StringLiterals;

using fixtures::readFile;
using fixtures::writeFile;

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The names in a folder, hidden ones too.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

int leftovers(const QString &dir)
{
    return int(QDir(dir).entryList({u".mirolan-*"_s}, QDir::Files | QDir::Hidden | QDir::System).size());
}

// The tool in this process, its standard output and error caught in files.
Run runHere(const QStringList &arguments)
{
    QTemporaryFile out;
    QTemporaryFile err;
    if (!out.open() || !err.open())
        return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const int keptOut = ::dup(STDOUT_FILENO);
    const int keptErr = ::dup(STDERR_FILENO);
    ::dup2(out.handle(), STDOUT_FILENO);
    ::dup2(err.handle(), STDERR_FILENO);
    Run run;
    std::vector<std::string> line{"mirolan-cli"};
    for (const QString &argument : arguments)
        line.push_back(QFile::encodeName(argument).toStdString());
    run.status = cli::run(line);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(keptOut, STDOUT_FILENO);
    ::dup2(keptErr, STDERR_FILENO);
    ::close(keptOut);
    ::close(keptErr);
    // The descriptors' offsets are at the end of what the tool wrote.
    out.seek(0);
    err.seek(0);
    run.out = out.readAll();
    run.err = err.readAll();
    return run;
}

// The tool as a process, `prefix` (a program and its arguments) before it.
Run runProcess(const QStringList &arguments, const QStringList &environment = {},
               const QStringList &prefix = {})
{
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &setting : environment)
            env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        process.setProcessEnvironment(env);
    }
    QStringList command = prefix;
    command << QStringLiteral(MIROLAN_CLI) << arguments;
    process.start(command.takeFirst(), command);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// "изменено байт: N" of an import's report.
int changedBytes(const QByteArray &report)
{
    const QRegularExpressionMatch match =
        QRegularExpression(u"изменено байт: (\\d+)"_s).match(QString::fromUtf8(report));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// What the tests' time limits are multiplied by in this build: its runs of
// the tool are as many times fewer.
int timeScale()
{
    return std::max(1, qEnvironmentVariableIntValue("MIROLAN_TEST_TIME_SCALE"));
}

// Where a signal comes during a save: after the copy is checked, just before
// its rename; at the rename itself; once the file is replaced, as the folder
// is synced.
enum class Moment { BeforeRename, AtRename, AtFolderSync };

// What is done to the save in process.
enum class Fault { FolderSync, SourceRewritten, SourceRewrittenToOutput, AttributeList, Locked };

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(io::platform::OnceReplaced)

class TestSaves : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void faults_data();
    void faults();
    void defaultAclFolder();
    void concurrentSaves();
    void readOnlyAsUser();
    void russianUnderCLocale_data();
    void russianUnderCLocale();
    void namedCopyRemovedOnSignal_data();
    void namedCopyRemovedOnSignal();
    void signalsAroundTheRename_data();
    void signalsAroundTheRename();
    void killed_data();
    void killed();
    void sampleIsASave();

private:
    QString path(const QString &name) const { return mDir->filePath(name); }
    // fw.bin of savedFirmware(1), and pictures A.bmp and B.bmp of the glyphs
    // of savedFirmware(2) and (3).
    void makeFixtures();

    std::optional<QTemporaryDir> mDir;
};

void TestSaves::init()
{
    mDir.emplace();
    QVERIFY(mDir->isValid());
    makeFixtures();
}

void TestSaves::cleanup()
{
    io::testing::resetFaults();
    mDir.reset();
}

void TestSaves::makeFixtures()
{
    for (const auto &[name, seed] : {std::pair{u"A"_s, 2u}, std::pair{u"B"_s, 3u}}) {
        QVERIFY(writeFile(path(name + u".bin"_s), fixtures::savedFirmware(seed)));
        QCOMPARE(runHere({u"export"_s, path(name + u".bin"_s), path(name + u".bmp"_s)}).status, 0);
        QVERIFY(QFile::remove(path(name + u".bin"_s)));
    }
    QVERIFY(writeFile(path(u"fw.bin"_s), fixtures::savedFirmware(1)));
}

void TestSaves::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");  // %1: the firmware, %2: the output

    QTest::newRow("folder sync fails after the rename")
        << Fault::FolderSync << 3
        << u"Файл %1 записан и проверен, но синхронизация папки не удалась (ошибка ввода-вывода): после "
           u"сбоя питания может остаться старый файл"_s;
    QTest::newRow("firmware rewritten during its import")
        << Fault::SourceRewritten << 1
        << u"Не удалось записать файл %1: файл изменился во время записи, не заменён"_s;
    QTest::newRow("firmware rewritten during an import to -o")
        << Fault::SourceRewrittenToOutput << 1
        << u"Не удалось прочитать файл %1: файл изменился во время записи, не заменён"_s;
    QTest::newRow("attributes cannot be listed")
        << Fault::AttributeList << 1
        << u"Не удалось записать файл %1: не удалось прочитать расширенные атрибуты файла (ошибка ввода-вывода), "
           u"файл не заменён"_s;
    QTest::newRow("locked by another program")
        << Fault::Locked << 1 << u"Не удалось записать файл %1: файл занят другой программой"_s;
}

// Exit 3 where the file is the new one, exit 1 and every file as it was (or
// as the other program left it) where it is not.
void TestSaves::faults()
{
    QFETCH(Fault, fault);
    QFETCH(int, status);
    QFETCH(QString, message);
#ifdef MIROLAN_PORTABLE_IO
    if (fault == Fault::FolderSync || fault == Fault::AttributeList || fault == Fault::Locked)
        QSKIP("the portable build has no folder sync, attributes or locks of its own");
#endif

    const QString firmware = path(u"fw.bin"_s);
    const QString output = path(u"out.bin"_s);
    QVERIFY(writeFile(output, "old output"));
    QByteArray expected = readFile(firmware);
    QStringList arguments{u"import"_s, firmware, path(u"A.bmp"_s)};
    std::optional<io::testing::HeldLock> locked;
    switch (fault) {
    case Fault::FolderSync:
        io::testing::failFolderSync(EIO);
        break;
    case Fault::SourceRewritten:
        io::testing::rewriteSourceDuringCopy();
        expected[100] = 'Z';
        break;
    case Fault::SourceRewrittenToOutput:
        io::testing::rewriteSourceDuringCopy();
        expected[100] = 'Z';  // the other program's write stands
        arguments << u"-o"_s << output;
        break;
    case Fault::AttributeList:
        io::testing::failAttributeList(EIO);
        break;
    case Fault::Locked:
        locked.emplace(firmware);
        QVERIFY(locked->held());
        break;
    }
    const QStringList names = entries(mDir->path());

    const Run run = runHere(arguments);
    locked.reset();

    QCOMPARE(run.status, status);
    message.replace(u"%1"_s, firmware).replace(u"%2"_s, output);
    QCOMPARE(QString::fromUtf8(run.err), u"mirolan-cli: "_s + message + u'\n');
    QCOMPARE(entries(mDir->path()), names);
    QCOMPARE(readFile(output), QByteArray("old output"));
    if (status == 3) {
        QVERIFY2(readFile(firmware) != expected, "exit 3, but the file is the old one");
        io::testing::resetFaults();
        QCOMPARE(changedBytes(runHere({u"import"_s, firmware, path(u"A.bmp"_s)}).out), 0);
    } else {
        QVERIFY2(readFile(firmware) == expected, "the firmware changed");
    }
}

// In a folder whose default ACL would give new files its entries, an import
// leaves the firmware without an ACL, as it was.
void TestSaves::defaultAclFolder()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build has no unnamed copies, locks or ACLs of its own");
#endif
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id = 0xffffffff) {
        QByteArray bytes(8, Qt::Uninitialized);
        qToLittleEndian(tag, bytes.data());
        qToLittleEndian(permissions, bytes.data() + 2);
        qToLittleEndian(id, bytes.data() + 4);
        return bytes;
    };
    // user::rwx, user:1234:rwx, group::r-x, mask::---, other::---
    QByteArray acl(4, Qt::Uninitialized);
    qToLittleEndian(quint32(2), acl.data());
    acl += entry(0x01, 7) + entry(0x02, 7, 1234) + entry(0x04, 5) + entry(0x10, 0) + entry(0x20, 0);
    if (::setxattr(QFile::encodeName(mDir->path()).constData(), "system.posix_acl_default", acl.constData(),
                   size_t(acl.size()), 0)
        != 0)
        QSKIP("this file system takes no ACLs");
    const QString firmware = path(u"fw.bin"_s);
    QCOMPARE(::chmod(QFile::encodeName(firmware).constData(), 0640), 0);
    const QString output = path(u"out.bin"_s);
    QVERIFY(writeFile(output, "old"));
    QCOMPARE(::removexattr(QFile::encodeName(output).constData(), "system.posix_acl_access"), 0);
    QCOMPARE(::chmod(QFile::encodeName(output).constData(), 0600), 0);

    QCOMPARE(runProcess({u"import"_s, firmware, path(u"A.bmp"_s)}).status, 0);
    QCOMPARE(runProcess({u"import"_s, firmware, path(u"B.bmp"_s), u"-o"_s, output}).status, 0);

    for (const auto &[name, mode] : {std::pair{firmware, 0640}, std::pair{output, 0600}}) {
        char value[256];
        QCOMPARE(
            ::getxattr(QFile::encodeName(name).constData(), "system.posix_acl_access", value, sizeof value),
            ssize_t(-1));
        struct stat status{};
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(mode));
    }
}

// Two imports into one firmware at the same time take turns: the second
// patches the first's result (its report counts the bytes from there), or is
// refused; neither is lost without a word.
void TestSaves::concurrentSaves()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build has no unnamed copies, locks or ACLs of its own");
#endif
    const QString firmware = path(u"fw.bin"_s);
    const QByteArray original = readFile(firmware);
    // What each import, and each after the other, reports and leaves.
    const auto imported = [&](const QStringList &pictures) {
        QList<int> counts;
        writeFile(firmware, original);
        for (const QString &picture : pictures)
            counts.append(changedBytes(runProcess({u"import"_s, firmware, path(picture)}).out));
        return std::pair{counts, readFile(firmware)};
    };
    const auto [countsAB, resultB] = imported({u"A.bmp"_s, u"B.bmp"_s});
    const auto [countsBA, resultA] = imported({u"B.bmp"_s, u"A.bmp"_s});
    // The counts tell a save made after the other from one made alone.
    QVERIFY(countsAB[1] != countsBA[0] && countsBA[1] != countsAB[0]);
    QVERIFY(resultA != resultB);

    for (int round = 0; round < 8; ++round) {
        QVERIFY(writeFile(firmware, original));
        QProcess a;
        QProcess b;
        a.start(QStringLiteral(MIROLAN_CLI), {u"import"_s, firmware, path(u"A.bmp"_s)});
        b.start(QStringLiteral(MIROLAN_CLI), {u"import"_s, firmware, path(u"B.bmp"_s)});
        QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
        const QByteArray outA = a.readAllStandardOutput();
        const QByteArray outB = b.readAllStandardOutput();
        const QByteArray errors = a.readAllStandardError() + b.readAllStandardError();
        const QByteArray result = readFile(firmware);
        QVERIFY2(result == resultA || result == resultB, "the firmware is neither import's result");
        QCOMPARE(leftovers(mDir->path()), 0);
        if (a.exitCode() == 0 && b.exitCode() == 0) {
            // The one whose result stayed ran second, on the other's result.
            if (result == resultB) {
                QCOMPARE(changedBytes(outA), countsAB[0]);
                QCOMPARE(changedBytes(outB), countsAB[1]);
            } else {
                QCOMPARE(changedBytes(outB), countsBA[0]);
                QCOMPARE(changedBytes(outA), countsBA[1]);
            }
        } else {
            // A refusal says so, and the other's result stands.
            QVERIFY2(a.exitCode() + b.exitCode() == 1, errors.constData());
            QVERIFY2(errors.contains("занят") || errors.contains("изменился"), errors.constData());
            QCOMPARE(result, a.exitCode() == 0 ? resultA : resultB);
        }
    }
}

// A file its owner made read-only is not replaced behind its back, though
// the folder would let the rename through.
void TestSaves::readOnlyAsUser()
{
    const QString firmware = path(u"fw.bin"_s);
    QCOMPARE(::chmod(QFile::encodeName(firmware).constData(), 0444), 0);
    QStringList prefix;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        if (setpriv.isEmpty())
            QSKIP("no setpriv to run the tool as a user");
        QVERIFY(fixtures::AsUser::give(mDir->path()));
        for (const QString &name : entries(mDir->path()))
            QVERIFY(fixtures::AsUser::give(path(name)));
        prefix = {setpriv, u"--reuid=%1"_s.arg(fixtures::UserId), u"--regid=%1"_s.arg(fixtures::UserId),
                  u"--clear-groups"_s};
    }
    const QByteArray before = readFile(firmware);
    const QStringList names = entries(mDir->path());

    const Run run = runProcess({u"import"_s, firmware, path(u"A.bmp"_s)}, {}, prefix);

    QCOMPARE(run.status, 1);
    QCOMPARE(QString::fromUtf8(run.err),
             u"mirolan-cli: Не удалось записать файл %1: файл только для чтения\n"_s.arg(firmware));
    QVERIFY(readFile(firmware) == before);
    QCOMPARE(entries(mDir->path()), names);
}

void TestSaves::russianUnderCLocale_data()
{
    QTest::addColumn<QStringList>("arguments");  // %1 in them: the folder
    QTest::addColumn<QString>("message");

    const QString through = u"%1/fw.bin/x"_s;
    const QString longName = u"%1/"_s + QString(300, u'a');
    QTest::newRow("missing") << QStringList{u"show"_s, u"%1/missing.bin"_s}
                             << u"Не удалось открыть файл %1/missing.bin: нет такого файла или папки"_s;
    QTest::newRow("through a file") << QStringList{
        u"show"_s, through} << u"Не удалось открыть файл %1/fw.bin/x: часть пути не является папкой"_s;
    QTest::newRow("name too long") << QStringList{
        u"show"_s, longName} << u"Не удалось открыть файл %1: слишком длинное имя файла"_s.arg(longName);
    QTest::newRow("link loop") << QStringList{
        u"show"_s,
        u"%1/loop"_s} << u"Не удалось открыть файл %1/loop: слишком много уровней символических ссылок"_s;
    QTest::newRow("output a folder") << QStringList{u"import"_s, u"%1/fw.bin"_s, u"%1/A.bmp"_s, u"-o"_s,
                                                    u"%1"_s}
                                     << u"Не удалось записать файл %1: это папка"_s;
    QTest::newRow("name with a newline") << QStringList{u"show"_s, u"%1/a\nb"_s}
                                         << u"Не удалось открыть файл %1/a\\nb: нет такого файла или папки"_s;
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s}
                                    << u"Неизвестный параметр «frobnicate» (справка: mirolan-cli --help)"_s;
}

// Whatever language the system speaks, the tool's reasons are Russian, and
// a name stays on one line.
void TestSaves::russianUnderCLocale()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QVERIFY(QFile::link(path(u"loop"_s), path(u"loop"_s)));
    for (QString &argument : arguments)
        argument.replace(u"%1"_s, mDir->path());

    const Run run = runProcess(arguments, {u"LANG=C"_s, u"LC_ALL=C"_s, u"LANGUAGE="_s});

    QVERIFY(run.status == 1 || run.status == 2);
    QCOMPARE(QString::fromUtf8(run.err), u"mirolan-cli: "_s + message.replace(u"%1"_s, mDir->path()) + u'\n');
}

void TestSaves::namedCopyRemovedOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// Where the copy has a name from the start, a signal that ends the program
// midway removes it, and the status tells the signal.
void TestSaves::namedCopyRemovedOnSignal()
{
    QFETCH(int, signal);
    const QString firmware = path(u"fw.bin"_s);
    const QByteArray before = readFile(firmware);
    const QStringList names = entries(mDir->path());

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        io::platform::removeCopiesOnSignals(io::platform::OnceReplaced::FinishTheProgram);
        io::testing::refuseUnnamedCopy(true);
        const QString dir = mDir->path();
        io::testing::changeSourceDuringCopy([&](const QString &) {
            if (leftovers(dir) != 1)
                ::_exit(1);  // the copy has no name: nothing to show
            ::raise(signal);
        });
        try {
            const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(firmware));
            io::writePatchedCopy(*input, input->size(), fixtures::local(firmware), FontBlockOffset,
                                 fixtures::bytesOf(QByteArray(BlockLength, 'x')));
        } catch (...) {
        }
        ::_exit(2);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "ended by the signal itself, not by its handler");
    QCOMPARE(WEXITSTATUS(status), 128 + signal);
    QCOMPARE(entries(mDir->path()), names);
    QVERIFY(readFile(firmware) == before);
}

void TestSaves::signalsAroundTheRename_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<bool>("named");         // the copy has a name from the start
    QTest::addColumn<bool>("syncFails");     // the folder's sync fails
    QTest::addColumn<bool>("tool");          // the tool, or a save in the editor
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("replaced");

    using M = Moment;
    for (const bool named : {false, true}) {
        const QByteArray copy = named ? ", named copy" : ", unnamed copy";
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const QByteArray name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
            QTest::newRow(name + " before the rename" + copy)
                << signal << M::BeforeRename << named << false << true << 128 + signal << false;
            QTest::newRow(name + " at the folder's sync" + copy)
                << signal << M::AtFolderSync << named << false << true << 0 << true;
        }
        QTest::newRow("SIGTERM at the rename" + copy)
            << SIGTERM << M::AtRename << named << false << true << 0 << true;
        QTest::newRow("SIGTERM at the folder's sync, which fails" + copy)
            << SIGTERM << M::AtFolderSync << named << true << true << 3 << true;
        QTest::newRow("the editor: SIGTERM before the rename" + copy)
            << SIGTERM << M::BeforeRename << named << false << false << 128 + SIGTERM << false;
        QTest::newRow("the editor: SIGTERM at the folder's sync" + copy)
            << SIGTERM << M::AtFolderSync << named << false << false << 128 + SIGTERM << true;
    }
}

// A signal that ends the tool before the rename removes the copy and the
// status tells the signal; once the new file has replaced the old one, the
// tool finishes and says what it did: 0, or 3 where the folder's sync
// failed. The editor's save, once its file is replaced, finishes too before
// the signal ends the editor.
void TestSaves::signalsAroundTheRename()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build holds no signals around the rename");
#endif
    QFETCH(int, signal);
    QFETCH(Moment, moment);
    QFETCH(bool, named);
    QFETCH(bool, syncFails);
    QFETCH(bool, tool);
    QFETCH(int, status);
    QFETCH(bool, replaced);
    const QString firmware = path(u"fw.bin"_s);
    const QByteArray before = readFile(firmware);
    QCOMPARE(runHere({u"import"_s, firmware, path(u"A.bmp"_s), u"-o"_s, path(u"new.bin"_s)}).status, 0);
    const QByteArray after = readFile(path(u"new.bin"_s));
    QVERIFY(QFile::remove(path(u"new.bin"_s)));
    QVERIFY(after != before);
    const QStringList names = entries(mDir->path());

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        io::platform::removeCopiesOnSignals(tool ? io::platform::OnceReplaced::FinishTheProgram
                                                 : io::platform::OnceReplaced::EndAfterTheSave);
        io::testing::refuseUnnamedCopy(named);
        if (syncFails)
            io::testing::failFolderSync(EIO);
        const auto raise = [signal] { ::raise(signal); };
        if (moment == Moment::BeforeRename)
            io::testing::changeSourceDuringCopy([&](const QString &) { raise(); });
        else
            io::testing::onPoint(moment == Moment::AtRename ? io::faults::Point::Rename
                                                            : io::faults::Point::FolderSync,
                                 raise);
        if (tool) {
            std::vector<std::string> line{"mirolan-cli", "import", QFile::encodeName(firmware).toStdString(),
                                          QFile::encodeName(path(u"A.bmp"_s)).toStdString()};
            ::_exit(cli::run(line));
        }
        try {
            const std::unique_ptr<io::InputFile> input = io::openRegularFile(fixtures::local(firmware));
            io::writePatchedCopy(*input, input->size(), fixtures::local(firmware), 0,
                                 fixtures::bytesOf(after));
        } catch (...) {
        }
        ::_exit(1);
    }
    int result = 0;
    QCOMPARE(::waitpid(child, &result, 0), child);
    QVERIFY2(WIFEXITED(result), "ended by the signal itself, not by its handler");
    QCOMPARE(WEXITSTATUS(result), status);
    QVERIFY2(readFile(firmware) == (replaced ? after : before),
             replaced ? "not the new file" : "not the old file");
    QCOMPARE(entries(mDir->path()), names);
}

void TestSaves::killed_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("toOutput");
    QTest::addColumn<int>("runs");

    // Never fewer than a hundred kills, so that one in a hundred may leave
    // its copy.
    const int scale = timeScale();
    QTest::newRow("SIGKILL, in place") << SIGKILL << false << std::max(100, 300 / scale);
    QTest::newRow("SIGKILL, to -o") << SIGKILL << true << std::max(100, 300 / scale);
    QTest::newRow("SIGTERM, in place") << SIGTERM << false << 100 / scale;
    QTest::newRow("SIGTERM, to -o") << SIGTERM << true << 100 / scale;
}

// Imports killed at random moments from their start to their end: every
// outcome is the old file or the new one exactly, a SIGTERM's status 128 + 15
// with the old and 0 with the new, and a kill leaves a
// temporary copy in at most one run in a hundred (the moment between the
// copy's name and its rename), a SIGTERM never.
void TestSaves::killed()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build has no unnamed copies, locks or ACLs of its own");
#endif
    QFETCH(int, signal);
    QFETCH(bool, toOutput);
    QFETCH(int, runs);

    // Each worker its own folder: the firmware, the pictures, the output.
    constexpr int Workers = 4;
    const QString cli = QStringLiteral(MIROLAN_CLI);
    const QByteArray original = readFile(path(u"fw.bin"_s));
    // The two results the pictures give, whatever the file held before.
    QByteArray results[2];
    for (int p = 0; p < 2; ++p) {
        const QString name = u"result%1.bin"_s.arg(p);
        QCOMPARE(runHere({u"import"_s, path(u"fw.bin"_s), path(p == 0 ? u"A.bmp"_s : u"B.bmp"_s), u"-o"_s,
                          path(name)})
                     .status,
                 0);
        results[p] = readFile(path(name));
        QVERIFY(QFile::remove(path(name)));
    }
    // How long an import takes here, to kill at moments spread over one.
    const auto started = std::chrono::steady_clock::now();
    QCOMPARE(
        runProcess({u"import"_s, path(u"fw.bin"_s), path(u"A.bmp"_s), u"-o"_s, path(u"timed.bin"_s)}).status,
        0);
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    QVERIFY(QFile::remove(path(u"timed.bin"_s)));

    std::atomic<int> left{0};
    std::atomic<int> replaced{0};
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::atomic<int> next{0};
    QStringList problems;
    std::mutex problemsMutex;
    const auto work = [&](int worker) {
        const QString dir = path(u"w%1"_s.arg(worker));
        QDir().mkpath(dir);
        const QString firmware = dir + u"/fw.bin"_s;
        const QString target = toOutput ? dir + u"/out.bin"_s : firmware;
        writeFile(firmware, original);
        if (toOutput)
            writeFile(target, original);
        QByteArray now = original;
        QRandomGenerator random(quint32(worker + 1));
        while (next.fetch_add(1) < runs) {
            // The picture whose result the file does not hold yet.
            const int p = now == results[0] ? 1 : 0;
            const QByteArray picture = QFile::encodeName(path(p == 0 ? u"A.bmp"_s : u"B.bmp"_s));
            const QByteArray program = QFile::encodeName(cli);
            const QByteArray firmwareName = QFile::encodeName(firmware);
            const QByteArray targetName = QFile::encodeName(target);
            std::vector<char *> argv{const_cast<char *>(program.constData()), const_cast<char *>("import"),
                                     const_cast<char *>(firmwareName.constData()),
                                     const_cast<char *>(picture.constData())};
            if (toOutput) {
                argv.push_back(const_cast<char *>("-o"));
                argv.push_back(const_cast<char *>(targetName.constData()));
            }
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            pid_t child = -1;
            const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0) {
                ++failed;
                continue;
            }
            std::this_thread::sleep_for(
                std::chrono::microseconds(random.bounded(qint64(span.count()) * 6 / 5 + 1)));
            ::kill(child, signal);
            int status = 0;
            ::waitpid(child, &status, 0);
            const QByteArray after = readFile(target);
            if (after != now && after != results[p]) {
                ++wrong;
                const std::scoped_lock lock(problemsMutex);
                problems.append(u"a run left %1 bytes of neither file"_s.arg(after.size()));
            }
            // A SIGTERM ends the run before the rename with the old file,
            // through its handler (or itself, before the tool set one up);
            // after the rename, the run finishes with the new file.
            const bool replacedNow = after != now;
            const bool byItself = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (signal == SIGTERM && !(replacedNow ? code == 0 : code == 128 + SIGTERM || byItself)) {
                const std::scoped_lock lock(problemsMutex);
                problems.append(
                    u"exit status %1 with the %2 file"_s.arg(code).arg(replacedNow ? u"new"_s : u"old"_s));
            }
            replaced += replacedNow;
            now = after;
            if (const int found = leftovers(dir)) {
                left += 1;
                for (const QString &name : QDir(dir).entryList({u".mirolan-*"_s}, QDir::Hidden | QDir::Files))
                    QFile::remove(dir + u'/' + name);
                (void)found;
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(Workers);
    for (int worker = 0; worker < Workers; ++worker)
        threads.emplace_back(work, worker);
    for (std::thread &thread : threads)
        thread.join();

    qInfo("%d runs, %d replaced the file, %d left a temporary copy", runs, replaced.load(), left.load());
    QCOMPARE(failed.load(), 0);
    QVERIFY2(wrong.load() == 0, qPrintable(problems.join(u"; "_s)));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
    const int allowed = signal == SIGKILL ? runs / 100 : 0;
    QVERIFY2(left.load() <= allowed,
             qPrintable(u"%1 of %2 runs left a temporary copy"_s.arg(left.load()).arg(runs)));
}

// `sample` saves as every save does: with the folder's sync failing it exits
// 3, the file whole; killed at random moments, its name is absent or the
// whole sample, never a part of one, and no copy stays behind it for long:
// the next run in the folder clears what a kill left.
void TestSaves::sampleIsASave()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build has no folder sync of its own");
#endif
    const QString sample = path(u"sample.bin"_s);
    io::testing::failFolderSync(EIO);
    const Run unconfirmed = runHere({u"sample"_s, sample});
    io::testing::resetFaults();
    QCOMPARE(unconfirmed.status, 3);
    QCOMPARE(QString::fromUtf8(unconfirmed.err),
             u"mirolan-cli: Файл %1 записан и проверен, но синхронизация папки не удалась (ошибка "
             u"ввода-вывода): после сбоя питания может остаться старый файл\n"_s.arg(sample));
    const QByteArray whole = readFile(sample);
    QVERIFY(QFile::remove(sample));
    QCOMPARE(runHere({u"sample"_s, sample}).status, 0);
    QVERIFY2(readFile(sample) == whole, "the two runs wrote different samples");
    QVERIFY(QFile::remove(sample));

    const auto started = std::chrono::steady_clock::now();
    QCOMPARE(runProcess({u"sample"_s, sample}).status, 0);
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    QVERIFY(QFile::remove(sample));
    const QByteArray program = QFile::encodeName(QStringLiteral(MIROLAN_CLI));
    const QByteArray name = QFile::encodeName(sample);
    QRandomGenerator random(7);
    const int runs = std::max(20, 50 / timeScale());
    int whole_ = 0;
    int left = 0;
    for (int run = 0; run < runs; ++run) {
        std::vector<char *> argv{const_cast<char *>(program.constData()), const_cast<char *>("sample"),
                                 const_cast<char *>(name.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        QCOMPARE(spawned, 0);
        std::this_thread::sleep_for(
            std::chrono::microseconds(random.bounded(qint64(span.count()) * 6 / 5 + 1)));
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (QFileInfo::exists(sample)) {
            QVERIFY2(readFile(sample) == whole,
                     qPrintable(u"a kill left %1 bytes of the sample"_s.arg(QFileInfo(sample).size())));
            ++whole_;
            QVERIFY(QFile::remove(sample));
        }
        left = std::max(left, leftovers(mDir->path()));
    }
    qInfo("%d runs, %d left the whole sample, at most %d copies at once", runs, whole_, left);
    QVERIFY2(left <= 1, "copies that kills left stayed behind");
}

QTEST_GUILESS_MAIN(TestSaves)
#include "tst_saves.moc"
