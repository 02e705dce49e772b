#include "cli/Cli.h"

#include "cli/PatchCheck.h"
#include "cli/SampleFirmware.h"
#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "engine/ShowText.h"
#include "io/Error.h"
#include "io/FileIo.h"
#include "io/Firmware.h"
#include "io/Identity.h"
#include "io/Picture.h"
#include "io/Platform.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::cli {

namespace {

const QString ProgramName = u"mirolan-cli"_s;

// A command line that names no command we have, or the wrong files for one.
struct UsageError
{
    QString reason;
};

// Where the tool's own messages go: standard error, or a copy of it kept
// while the libraries' messages are silenced.
std::FILE *gErrors = stderr;

// Keeps what Qt and the libraries it loads say off standard error, so that a
// failure is the one line the tool prints: Qt's messages through a handler that
// drops them, and messages a library writes to standard error itself (libpng
// does) by pointing that descriptor at the null device. The tool's own messages
// and a sanitizer's reports go to a copy of the real standard error.
class QuietLibraries
{
public:
    QuietLibraries()
    {
        mPrevious = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        // Where silencing fails, nothing is lost: the tool is only noisier.
        if (std::FILE *kept = io::platform::silenceStandardError())
            gErrors = kept;
    }
    ~QuietLibraries()
    {
        qInstallMessageHandler(mPrevious);
        if (gErrors == stderr)
            return;
        io::platform::restoreStandardError(gErrors);
        gErrors = stderr;
    }
    QuietLibraries(const QuietLibraries &) = delete;
    QuietLibraries &operator=(const QuietLibraries &) = delete;

private:
    QtMessageHandler mPrevious = nullptr;
};

void print(std::FILE *stream, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stream);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The picture's top-left 180 x 32, as the editor's import takes it; where the
// picture is smaller the strip stays background.
engine::Image pictureStrip(const QString &picture)
{
    engine::Image strip = engine::newStrip();
    engine::copyWindow(io::loadPicture(picture), 0, 0, strip);
    return strip;
}

// Whether import may write into a file that does not look like the firmware.
bool gForce = false;

// One line on standard error where `firmware` does not look like the C2
// firmware: a command that only reads it goes on all the same.
void warnIfUnlikeFirmware(const QString &firmware)
{
    const std::optional<engine::FirmwareIdentity> identity = io::firmwareIdentity(firmware);
    if (identity && !identity->looksLikeFirmware())
        print(gErrors,
              u"%1: %2\n"_s.arg(ProgramName,
                                QString::fromStdString(identity->warning(native(firmware).toStdString()))));
}

void show(const QStringList &files, const QString &)
{
    const std::string art = engine::showText(io::readFirmwareStrip(files[0]));
    warnIfUnlikeFirmware(files[0]);
    std::fwrite(art.data(), 1, art.size(), stdout);
}

void exportStrip(const QStringList &files, const QString &)
{
    const engine::Image strip = io::readFirmwareStrip(files[0]);
    warnIfUnlikeFirmware(files[0]);
    const QString picture = io::withSuffix(files[1], u"bmp");
    io::saveStripBmp(picture, strip);
    print(stdout, u"Записан файл %1\n"_s.arg(native(picture)));
}

QString digitList(const QList<int> &digits)
{
    QStringList names;
    for (const int digit : digits)
        names.append(QString::number(digit));
    return names.join(u", "_s);
}

void import(const QStringList &files, const QString &output)
{
    const QString &firmware = files[0];
    // The firmware is refused before the picture is read.
    io::readFontBlock(firmware);
    // With -o, a patched copy of FIRMWARE replaces whatever OUTPUT held.
    const QString target = output.isEmpty() ? firmware : output;
    // Glyphs go only into the firmware they belong to, unless asked.
    if (!gForce) {
        const std::optional<engine::FirmwareIdentity> identity = io::firmwareIdentity(firmware);
        if (identity && !identity->looksLikeFirmware()) {
            throw identity->refusal(native(target).toStdString(),
                                    output.isEmpty() ? std::string() : native(firmware).toStdString());
        }
    }
    const engine::Image strip = pictureStrip(files[1]);

    const io::SavedBlock saved = io::writeFontBlock(firmware, target, strip);

    const PatchChanges changes = blockChanges(saved.before, saved.after);
    const QString glyphs = changes.digits.isEmpty()
                               ? u"глифы не изменились"_s
                               : u"изменены глифы цифр %1"_s.arg(digitList(changes.digits));
    print(stdout, u"Записан и проверен файл %1: %2; изменено байт: %3\n"_s.arg(native(target), glyphs)
                      .arg(changes.bytes));
}

void sample(const QStringList &files, const QString &)
{
    const QString &path = files[0];
    // A sample written over a real firmware would destroy it: only a new file.
    io::createNewFile(path, sampleFirmware(),
                      u"файл уже существует, пробная прошивка пишется только в новый файл"_s);
    print(stdout, u"Записан файл %1\n"_s.arg(native(path)));
}

struct Command
{
    QString name;
    QStringList files;    // the file arguments' names, as the help shows them
    bool takesOutput;
    bool writes;          // its result is a file: a report lost after it is no failed write
    QString description;
    void (*handler)(const QStringList &files, const QString &output);
};

std::span<const Command> commands()
{
    // clang-format off: one row a command, wrapped where the row reads best
    static const Command table[] = {
        {u"show"_s, {u"ПРОШИВКА"_s}, false, false,
         u"вывести глифы: 32 строки по 180 знаков, «#» — чернила, «.» — фон"_s, show},
        {u"export"_s, {u"ПРОШИВКА"_s, u"КАРТИНКА"_s}, false, true,
         u"записать глифы в 24-битный BMP; к имени без «.bmp» оно добавляется"_s, exportStrip},
        {u"import"_s, {u"ПРОШИВКА"_s, u"КАРТИНКА"_s}, true, true,
         u"записать в прошивку глифы из левого верхнего угла картинки 180 × 32 (чёрный —\n"
         u"чернила, остальное, прозрачное и недостающее — фон), проверив записанное до замены\n"
         u"файла; картинка — BMP, PNG или PBM/PGM/PPM (формат узнаётся по содержимому),\n"
         u"другие форматы не принимаются;\n"
         u"с -o — исправленную копию ПРОШИВКИ в файл ВЫХОД вместо его прежнего содержимого,\n"
         u"исходная прошивка не меняется; ПРОШИВКА, не похожая на прошивку C2 (байт ширины\n"
         u"каждого из глифов 0–8 не 0x12), отвергается, если не указан --force"_s,
         import},
        {u"sample"_s, {u"ВЫХОД"_s}, false, true,
         u"создать пробную прошивку в 9 МиБ с набором цифр, только в новом файле"_s, sample},
    };
    // clang-format on
    return table;
}

QString synopsis(const Command &command)
{
    QString text = command.name + u' ' + command.files.join(u' ');
    if (command.takesOutput)
        text += u" [-o ВЫХОД] [--force]"_s;
    return text;
}

QString description()
{
    QString text = u"Цифры 0–9 шрифта прошивки без окна редактора: просмотр, обмен с BMP, пробная "
                   u"прошивка.\n\nКоманды:\n"_s;
    for (const Command &command : commands()) {
        QString lines = command.description;
        text += u"  %1\n      %2\n"_s.arg(synopsis(command), lines.replace(u'\n', u"\n      "_s));
    }
    text += u"\nКод возврата: 0 — успех; 1 — ошибка, о ней одна строка в stderr с именем файла\n"
            u"и причиной, файлы остались как были; 2 — неверная командная строка; 3 — файл\n"
            u"записан и проверен, но то, что после, не удалось: синхронизация папки (после сбоя\n"
            u"питания может остаться старый файл) или вывод отчёта (stdout закрыт или переполнен);\n"
            u"128 + N — прерван сигналом N (INT, TERM, HUP), временная копия удалена."_s;
    return text;
}

const Command &findCommand(const QStringList &positional)
{
    if (positional.isEmpty())
        throw UsageError{u"не указана команда"_s};
    for (const Command &command : commands()) {
        if (command.name == positional.first()) {
            if (positional.size() - 1 != command.files.size())
                throw UsageError{
                    u"неверное число аргументов; вызов: %1 %2"_s.arg(ProgramName, synopsis(command))};
            return command;
        }
    }
    throw UsageError{u"неизвестная команда «%1»"_s.arg(positional.first())};
}

// A file argument that names no file: empty, or a folder's name, one ending
// in "/" or whose last part is "." or ".." (export would write a hidden
// ".bmp" inside it, or a "..bmp" beside it).
void checkFileName(const QString &name, const QString &role)
{
    if (name.isEmpty())
        throw UsageError{u"пустое имя файла %1"_s.arg(role)};
    if (name.endsWith(u'/'))
        throw UsageError{u"«%1» (%2) оканчивается на «/», а нужно имя файла, не папки"_s.arg(name, role)};
    const QString last = name.section(u'/', -1);
    if (last == u"."_s || last == u".."_s)
        throw UsageError{
            u"«%1» (%2) оканчивается на «%3», а нужно имя файла, не папки"_s.arg(name, role, last)};
}

// An argument whose bytes are not text in the system's encoding would reach
// the file system changed (its stray bytes replaced): refused instead.
void checkRepresentable(const QList<QByteArray> &raw)
{
    for (const QByteArray &argument : raw) {
        if (QFile::encodeName(QFile::decodeName(argument)) != argument) {
            throw UsageError{
                u"аргумент «%1» не в кодировке системы (UTF-8): имя файла нельзя передать, не изменив его"_s
                    .arg(QFile::decodeName(argument))};
        }
    }
}

QString outputOf(const QCommandLineParser &parser, const QCommandLineOption &option, const Command &command)
{
    const QStringList values = parser.values(option);
    if (values.isEmpty())
        return {};
    if (!command.takesOutput)
        throw UsageError{u"параметр -o есть только у команды import"_s};
    if (values.size() > 1)
        throw UsageError{u"параметр -o указан больше одного раза"_s};
    checkFileName(values.first(), u"ВЫХОД"_s);
    return values.first();
}

// `wroteFile` tells whether a command that writes a file came through.
int runParsed(const QStringList &arguments, bool &wroteFile)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption output({u"o"_s, u"output"_s},
                                    u"Для import: записать исправленную копию ПРОШИВКИ в файл ВЫХОД, "
                                    u"заменив его, если он есть."_s,
                                    u"ВЫХОД"_s);
    parser.addOption(output);
    const QCommandLineOption force(u"force"_s,
                                   u"Для import: записать глифы и в файл, не похожий на прошивку C2."_s);
    parser.addOption(force);
    parser.addOption(
        {u"verbose"_s, u"Выводить в stderr и сообщения Qt и библиотек, а не одну строку об ошибке."_s});
    parser.addPositionalArgument(u"команда"_s, u"show, export, import или sample, с её файлами."_s,
                                 u"команда файлы..."_s);

    if (!parser.parse(arguments)) {
        QString reason = parser.errorText();
        if (reason.endsWith(u'.'))
            reason.chop(1);
        throw UsageError{reason};
    }
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        print(stdout, parser.helpText());
        return ExitSuccess;
    }
    if (parser.isSet(version)) {
        print(stdout, u"%1 %2\n"_s.arg(ProgramName, QLatin1StringView(MIROLAN_VERSION)));
        return ExitSuccess;
    }

    const QStringList positional = parser.positionalArguments();
    const Command &command = findCommand(positional);
    for (qsizetype i = 1; i < positional.size(); ++i)
        checkFileName(positional[i], command.files[i - 1]);
    const QString target = outputOf(parser, output, command);
    gForce = parser.isSet(force);
    if (gForce && !command.takesOutput)
        throw UsageError{u"параметр --force есть только у команды import"_s};
    command.handler(positional.mid(1), target);
    wroteFile = command.writes;
    return ExitSuccess;
}

} // namespace

int run(const QStringList &arguments, const QList<QByteArray> &rawArguments)
{
    std::optional<QuietLibraries> quiet;
    if (!arguments.contains(u"--verbose"_s) && !qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        quiet.emplace();
    int status = ExitFailure;
    bool wroteFile = false;
    try {
        checkRepresentable(rawArguments);
        status = runParsed(arguments, wroteFile);
    } catch (const UsageError &usage) {
        print(gErrors, u"%1: %2 (справка: %1 --help)\n"_s.arg(ProgramName, usage.reason));
        return ExitUsage;
    } catch (const io::WrittenUnconfirmed &error) {
        print(gErrors, u"%1: %2\n"_s.arg(ProgramName, error.message()));
        return ExitWrittenUnconfirmed;
    } catch (const Error &error) {
        // One line: the names in it have their control characters escaped.
        print(gErrors, u"%1: %2\n"_s.arg(ProgramName, error.message()));
        return ExitFailure;
    } catch (const engine::Error &error) {
        print(gErrors, u"%1: %2\n"_s.arg(ProgramName, QString::fromStdString(error.message())));
        return ExitFailure;
    } catch (const std::exception &error) {
        print(gErrors,
              u"%1: внутренняя ошибка: %2\n"_s.arg(ProgramName, QString::fromLocal8Bit(error.what())));
        return ExitFailure;
    }
    // A result that did not reach its reader is no success; a write that failed
    // while printing leaves the stream's error flag, the last flush a code.
    // Where the file was written all the same, a script must not take it
    // for a failed write: a status of its own.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const QString reason = QString::fromStdString(engine::systemReason(errno));
        if (wroteFile) {
            print(gErrors,
                  u"%1: файл записан, но отчёт о нём не удалось вывести: %2\n"_s.arg(ProgramName, reason));
            return ExitWrittenUnconfirmed;
        }
        print(gErrors, u"%1: не удалось вывести результат: %2\n"_s.arg(ProgramName, reason));
        return ExitFailure;
    }
    return status;
}

} // namespace mirolan::cli
