#include "cli/Cli.h"

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "cli/PatchCheck.h"
#include "cli/SampleFirmware.h"
#include "cli/StandardError.h"
#include "engine/BlockSearch.h"
#include "engine/Codec.h"
#include "engine/Error.h"
#include "engine/Identity.h"
#include "engine/Image.h"
#include "engine/ImportReport.h"
#include "engine/Layout.h"
#include "engine/Messages.h"
#include "engine/ShowText.h"
#include "io/BlockSearch.h"
#include "io/FileIo.h"
#include "io/Firmware.h"
#include "io/Identity.h"
#include "io/Picture.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirolan::cli {

namespace {

constexpr std::string_view ProgramName = "mirolan-cli";

// Where the tool's own messages go: standard error, or a copy of it kept
// while the libraries' messages are silenced.
std::FILE *gErrors = stderr;

// Keeps what the libraries say off standard error, so that a failure is the
// one line the tool prints: messages a library writes to standard error
// itself (libpng does) go to the null device, and the tool's own messages
// and a sanitizer's reports to a copy of the real standard error.
class QuietLibraries
{
public:
    QuietLibraries()
    {
        // Where silencing fails, io drops the libraries' words instead.
        if (std::FILE *kept = silenceStandardError())
            gErrors = kept;
    }
    ~QuietLibraries()
    {
        restoreStandardError(gErrors == stderr ? nullptr : gErrors);
        gErrors = stderr;
    }
    QuietLibraries(const QuietLibraries &) = delete;
    QuietLibraries &operator=(const QuietLibraries &) = delete;
};

// Whether a write to standard output failed where the stream cannot tell
// (a console written to by the system's own call).
bool gOutputFailed = false;

void print(std::FILE *stream, std::string_view text)
{
    if (!writeText(stream, text) && stream == stdout)
        gOutputFailed = true;
}

// One line of the tool's own on standard error.
void tell(std::string_view text)
{
    print(gErrors, std::string(ProgramName) + ": " + std::string(text) + "\n");
}

// What a command is asked to do beyond its files.
struct Request
{
    std::string output;  // -o: where import writes, empty for FIRMWARE itself
    bool force = false;  // --force: import even into a file unlike the firmware
    std::int64_t offset = engine::FontBlockOffset;  // --offset: where the block lies
};

// The picture's top-left 180 x 32, as the editor's import takes it; where the
// picture is smaller the strip stays background.
// The strip a picture's top-left corner makes, and whether the picture has
// any ink at all.
std::pair<engine::Image, bool> pictureStrip(const std::string &picture)
{
    const engine::Image loaded = io::loadPicture(picture);
    engine::Image strip = engine::newStrip();
    engine::copyWindow(loaded, 0, 0, strip);
    return {std::move(strip), engine::hasInk(loaded)};
}

// The glyph block of `firmware`, read once for all a command asks of it.
struct Firmware
{
    engine::Block block;
    engine::FirmwareIdentity identity;

    Firmware(const std::string &path, std::int64_t offset)
        : block(io::readFontBlock(path, offset)), identity(io::blockIdentity(block, offset))
    {}

    engine::Image strip() const
    {
        engine::Image strip = engine::newStrip();
        engine::decodeBlock(block, strip);
        return strip;
    }
};

// One line on standard error where `firmware` does not look like the C2
// firmware: a command that only reads it goes on all the same.
void warnIfUnlikeFirmware(const Firmware &firmware, const std::string &path)
{
    if (!firmware.identity.looksLikeFirmware())
        tell(firmware.identity.warning(path));
}

void show(std::span<const std::string> files, const Request &request)
{
    const Firmware firmware(files[0], request.offset);
    const std::string art = engine::showText(firmware.strip());
    warnIfUnlikeFirmware(firmware, files[0]);
    print(stdout, art);
}

void exportStrip(std::span<const std::string> files, const Request &request)
{
    const Firmware firmware(files[0], request.offset);
    warnIfUnlikeFirmware(firmware, files[0]);
    const std::string picture = io::withSuffix(files[1], "bmp");
    io::saveStripBmp(picture, firmware.strip());
    print(stdout, "Записан файл " + picture + "\n");
}

void import(std::span<const std::string> files, const Request &request)
{
    const std::string &firmware = files[0];
    // The firmware is refused before the picture is read.
    const Firmware read(firmware, request.offset);
    // With -o, a patched copy of FIRMWARE replaces whatever OUTPUT held.
    const std::string &target = request.output.empty() ? firmware : request.output;
    // Glyphs go only into the firmware they belong to, unless asked.
    if (!request.force && !read.identity.looksLikeFirmware())
        throw read.identity.refusal(target, request.output.empty() ? std::string() : firmware);
    const auto [strip, hasInk] = pictureStrip(files[1]);

    const io::SavedBlock saved = io::writeFontBlock(firmware, target, strip, request.offset);

    const PatchChanges changes = blockChanges(saved.before, saved.after);
    const engine::ImportReport report{changes.digits, hasInk};
    print(stdout, "Записан и проверен файл " + target + ": " + report.text()
                      + "; изменено байт: " + std::to_string(changes.bytes) + "\n");
}

void sample(std::span<const std::string> files, const Request &)
{
    const std::string &path = files[0];
    // A sample written over a real firmware would destroy it: only a new file.
    const std::vector<engine::Byte> image = sampleFirmware();
    io::createNewFile(path, image, "файл уже существует, пробная прошивка пишется только в новый файл");
    print(stdout, "Записан файл " + path + "\n");
}

void find(std::span<const std::string> files, const Request &)
{
    const io::FoundBlocks found = io::findBlocks(files[0]);
    if (found.offsets.empty())
        throw engine::Error(engine::noBlockReason(files[0]));
    std::string lines;
    for (const std::int64_t offset : found.offsets)
        lines += engine::hexOffset(offset) + " " + std::to_string(offset) + "\n";
    print(stdout, lines);
    if (found.tooMany)
        tell("мест с подписью блока больше " + std::to_string(engine::MaxBlocksFound) + ", показаны первые "
             + std::to_string(engine::MaxBlocksFound));
}

struct Command
{
    std::string_view name;
    std::vector<std::string_view> files;  // the file arguments' names, as the help shows them
    bool takesOutput;
    bool takesOffset;
    bool writes;  // its result is a file: a report lost after it is no failed write
    std::string_view description;
    void (*handler)(std::span<const std::string> files, const Request &request);
};

std::span<const Command> commands()
{
    // clang-format off: one row a command, wrapped where the row reads best
    static const Command table[] = {
        {"show", {"ПРОШИВКА"}, false, true, false,
         "вывести глифы: 32 строки по 180 знаков, «#» — чернила, «.» — фон", show},
        {"export", {"ПРОШИВКА", "КАРТИНКА"}, false, true, true,
         "записать глифы в 24-битный BMP; к имени без «.bmp» оно добавляется", exportStrip},
        {"import", {"ПРОШИВКА", "КАРТИНКА"}, true, true, true,
         "записать в прошивку глифы из левого верхнего угла картинки 180 × 32 (чёрный —\n"
         "чернила, остальное, прозрачное и недостающее — фон), проверив записанное до замены\n"
         "файла; картинка — BMP, PNG или PBM/PGM/PPM (формат узнаётся по содержимому),\n"
         "другие форматы не принимаются;\n"
         "с -o — исправленную копию ПРОШИВКИ в файл ВЫХОД вместо его прежнего содержимого,\n"
         "исходная прошивка не меняется; ПРОШИВКА, не похожая на прошивку C2 (байт ширины\n"
         "каждого из глифов 0–8 не 0x12), отвергается, если не указан --force",
         import},
        {"sample", {"ВЫХОД"}, false, false, true,
         "создать пробную прошивку в 9 МиБ с набором цифр, только в новом файле", sample},
        {"find", {"ПРОШИВКА"}, false, false, false,
         "найти блок глифов по его подписи (байты ширины глифов 0–8 равны 0x12) во всём\n"
         "файле и вывести смещение каждого найденного, шестнадцатеричное и десятичное, по одному\n"
         "в строке; код возврата 1, если не найден ни один; найденное смещение передаётся\n"
         "командам show, export и import в --offset",
         find},
    };
    // clang-format on
    return table;
}

std::string synopsis(const Command &command)
{
    std::string text(command.name);
    for (const std::string_view file : command.files)
        text.append(" ").append(file);
    if (command.takesOffset)
        text += " [--offset СМЕЩЕНИЕ]";
    if (command.takesOutput)
        text += " [-o ВЫХОД] [--force]";
    return text;
}

std::string description()
{
    std::string text = "Цифры 0–9 шрифта прошивки без окна редактора: просмотр, обмен с BMP, пробная "
                       "прошивка.\n\nКоманды:\n";
    for (const Command &command : commands()) {
        text += "  " + synopsis(command) + "\n      ";
        for (const char c : command.description)
            text += c == '\n' ? std::string("\n      ") : std::string(1, c);
        text += "\n";
    }
    text += "\nКод возврата: 0 — успех; 1 — ошибка, о ней одна строка в stderr с именем файла\n"
            "и причиной, файлы остались как были; 2 — неверная командная строка; 3 — файл\n"
            "записан и проверен, но то, что после, не удалось: синхронизация папки (после сбоя\n"
            "питания может остаться старый файл) или вывод отчёта (stdout закрыт или переполнен);\n"
            "128 + N — прерван сигналом N (INT, TERM, HUP), временная копия удалена.";
    return text;
}

const Command &findCommand(const std::vector<std::string> &positional)
{
    if (positional.empty())
        throw UsageError{"не указана команда"};
    for (const Command &command : commands()) {
        if (command.name == positional.front()) {
            if (positional.size() - 1 != command.files.size())
                throw UsageError{"неверное число аргументов; вызов: " + std::string(ProgramName) + " "
                                 + synopsis(command)};
            return command;
        }
    }
    throw UsageError{"неизвестная команда «" + shownArgument(positional.front()) + "»"};
}

#if defined(_WIN32)
constexpr NameRules SystemNames = NameRules::Windows;
#else
constexpr NameRules SystemNames = NameRules::Posix;
#endif

void checkFileName(const std::string &name, std::string_view role)
{
    cli::checkFileName(name, role, SystemNames);
}

// The value of --offset: decimal, or hexadecimal after "0x" or "0X".
std::int64_t offsetOf(const std::string &text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char *first = text.data() + (hex ? 2 : 0);
    const char *last = text.data() + text.size();
    std::int64_t offset = -1;
    const std::from_chars_result parsed = std::from_chars(first, last, offset, hex ? 16 : 10);
    if (first == last || parsed.ptr != last || parsed.ec != std::errc() || offset < 0
        || offset > std::numeric_limits<std::int64_t>::max() - std::int64_t(engine::BlockLength))
        throw UsageError{"смещение «" + shownArgument(text)
                         + "» — не число байтов от начала файла (десятичное или шестнадцатеричное с 0x)"};
    return offset;
}

Request requestOf(const Arguments &arguments, const Command &command)
{
    Request request;
    if (!arguments.outputs.empty()) {
        if (!command.takesOutput)
            throw UsageError{"параметр -o есть только у команды import"};
        if (arguments.outputs.size() > 1)
            throw UsageError{"параметр -o указан больше одного раза"};
        checkFileName(arguments.outputs.front(), "ВЫХОД");
        request.output = arguments.outputs.front();
    }
    if (arguments.force && !command.takesOutput)
        throw UsageError{"параметр --force есть только у команды import"};
    request.force = arguments.force;
    if (!arguments.offsets.empty()) {
        if (!command.takesOffset)
            throw UsageError{"параметр --offset есть только у команд show, export и import"};
        if (arguments.offsets.size() > 1)
            throw UsageError{"параметр --offset указан больше одного раза"};
        request.offset = offsetOf(arguments.offsets.front());
    }
    return request;
}

} // namespace

int run(std::span<const std::string> arguments)
{
    const std::string program = arguments.empty() ? std::string(ProgramName) : arguments.front();
    const std::span<const std::string> given = arguments.subspan(arguments.empty() ? 0 : 1);
    std::optional<QuietLibraries> quiet;
    int status = ExitFailure;
    bool wroteFile = false;
    try {
        requireUtf8(given);
        const Arguments parsed = parseArguments(given);
        if (parsed.help) {
            print(stdout, helpText(shownArgument(program), description()));
        } else if (parsed.version) {
            print(stdout, std::string(ProgramName) + " " + MIROLAN_VERSION + "\n");
        } else {
            const Command &command = findCommand(parsed.positional);
            const std::span<const std::string> files = std::span(parsed.positional).subspan(1);
            for (std::size_t i = 0; i < files.size(); ++i)
                checkFileName(files[i], command.files[i]);
            const Request request = requestOf(parsed, command);
            if (!parsed.verbose && !std::getenv("QT_LOGGING_RULES"))
                quiet.emplace();
            command.handler(files, request);
            wroteFile = command.writes;
        }
        status = ExitSuccess;
    } catch (const UsageError &usage) {
        print(gErrors, engine::usage::refusal(ProgramName, usage.reason) + "\n");
        return ExitUsage;
    } catch (const io::WrittenUnconfirmed &error) {
        tell(error.message());
        return ExitWrittenUnconfirmed;
    } catch (const engine::Error &error) {
        // One line: the names in it have their control characters escaped.
        tell(error.message());
        return ExitFailure;
    } catch (const std::exception &error) {
        tell(std::string("внутренняя ошибка: ") + error.what());
        return ExitFailure;
    }
    // A result that did not reach its reader is no success; a write that failed
    // while printing leaves the stream's error flag, the last flush a code.
    // Where the file was written all the same, a script must not take it
    // for a failed write: a status of its own.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || gOutputFailed) {
        const std::string reason = engine::systemReason(errno != 0 ? errno : EIO);
        if (wroteFile) {
            tell("файл записан, но отчёт о нём не удалось вывести: " + reason);
            return ExitWrittenUnconfirmed;
        }
        tell("не удалось вывести результат: " + reason);
        return ExitFailure;
    }
    return status;
}

} // namespace mirolan::cli
