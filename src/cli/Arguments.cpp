#include "cli/Arguments.h"

#include "engine/Messages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace mirolan::cli {

namespace usage = engine::usage;

namespace {

enum class Id { Help, HelpAll, Version, Output, Force, Offset, Verbose };

struct Option
{
    Id id;
    // Its names: one of a single letter is written -x, a longer one --name.
    std::array<std::string_view, 2> names;
    std::string_view valueName;  // empty for an option that takes no value
    std::string_view description;  // empty for one the help does not list
};

// clang-format off: one row an option
constexpr Option Options[] = {
    {Id::Help, {"h", "help"}, {}, engine::usage::HelpDescription},
    // The same help as --help; scripts call it by this name too.
    {Id::HelpAll, {"help-all", {}}, {}, {}},
    {Id::Version, {"v", "version"}, {}, engine::usage::VersionDescription},
    {Id::Output, {"o", "output"}, "ВЫХОД",
     "Для import: записать исправленную копию ПРОШИВКИ в файл ВЫХОД, заменив его, если он есть."},
    {Id::Force, {"force", {}}, {}, "Для import: записать глифы и в файл, не похожий на прошивку C2."},
    {Id::Offset, {"offset", {}}, "СМЕЩЕНИЕ",
     "Для show, export и import: блок глифов по смещению СМЕЩЕНИЕ (десятичному или шестнадцатеричному с 0x) "
     "вместо 0x8CF5D5; где он, скажет find."},
    {Id::Verbose, {"verbose", {}}, {}, "Выводить в stderr и сообщения библиотек, а не одну строку об ошибке."},
};
// clang-format on

// The positional argument, as the help shows it.
constexpr std::string_view PositionalName = "команда";
constexpr std::string_view PositionalSyntax = "команда файлы...";
constexpr std::string_view PositionalDescription = "show, export, import, sample или find, с её файлами.";

const Option *findOption(std::string_view name)
{
    for (const Option &option : Options) {
        if (!name.empty() && std::find(option.names.begin(), option.names.end(), name) != option.names.end())
            return &option;
    }
    return nullptr;
}

std::string quoted(std::string_view text)
{
    return "«" + shownArgument(text) + "»";
}

// The length of the UTF-8 sequence at the start of `text`, or 0 where its
// first byte begins none: a stray or overlong byte, a surrogate, a code point
// beyond U+10FFFF, a sequence cut short.
std::size_t utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    }
    return length;
}

bool isUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = utf8Length(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

// The code points of `text`, which is UTF-8 (the program's own texts).
std::u32string codePoints(std::string_view text)
{
    std::u32string points;
    while (!text.empty()) {
        const std::size_t length = std::max<std::size_t>(utf8Length(text), 1);
        const auto lead = static_cast<unsigned char>(text[0]);
        char32_t point = length == 1 ? lead : lead & (0x7fU >> length);
        for (std::size_t i = 1; i < length; ++i)
            point = (point << 6) | (static_cast<unsigned char>(text[i]) & 0x3fU);
        points += point;
        text.remove_prefix(length);
    }
    return points;
}

void appendUtf8(std::string &out, std::u32string_view points)
{
    for (const char32_t point : points) {
        if (point < 0x80) {
            out += char(point);
        } else if (point < 0x800) {
            out += char(0xc0 | (point >> 6));
            out += char(0x80 | (point & 0x3f));
        } else if (point < 0x10000) {
            out += char(0xe0 | (point >> 12));
            out += char(0x80 | ((point >> 6) & 0x3f));
            out += char(0x80 | (point & 0x3f));
        } else {
            out += char(0xf0 | (point >> 18));
            out += char(0x80 | ((point >> 12) & 0x3f));
            out += char(0x80 | ((point >> 6) & 0x3f));
            out += char(0x80 | (point & 0x3f));
        }
    }
}

bool isSpace(char32_t c)
{
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xa0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
           || c == 0x3000;
}

// What the arguments are found to hold, errors included: every unknown
// option is collected, and of the other errors the last one found is told.
class Parser
{
public:
    explicit Parser(std::span<const std::string> arguments) : mArguments(arguments) {}

    Arguments parse()
    {
        bool optionsEnded = false;
        for (mAt = 0; mAt < mArguments.size(); ++mAt) {
            const std::string &argument = mArguments[mAt];
            if (optionsEnded || argument.size() < 2 || argument[0] != '-')
                mResult.positional.push_back(argument);
            else if (argument == "--")
                optionsEnded = true;
            else if (argument[1] == '-')
                longOption(argument);
            else
                shortOptions(argument);
        }
        if (mError)
            throw UsageError{*mError};
        if (mUnknown.size() == 1)
            throw UsageError{usage::fill(usage::UnknownOption, shownArgument(mUnknown.front()))};
        if (!mUnknown.empty()) {
            std::string names = shownArgument(mUnknown.front());
            for (std::size_t i = 1; i < mUnknown.size(); ++i)
                names += ", " + shownArgument(mUnknown[i]);
            throw UsageError{usage::fill(usage::UnknownOptions, names)};
        }
        return std::move(mResult);
    }

private:
    // --name, --name=VALUE, --name VALUE.
    void longOption(const std::string &argument)
    {
        const std::string_view name = std::string_view(argument).substr(2, argument.find('=') - 2);
        if (const Option *option = findOption(name))
            take(*option, argument);
        else
            mUnknown.emplace_back(name);
    }

    // -abc, each letter an option, until one that takes a value takes the rest.
    void shortOptions(const std::string &argument)
    {
        const std::string_view letters(argument);
        const Option *last = nullptr;
        for (std::size_t at = 1; at < letters.size();) {
            // A letter is a character: a stray byte is one of its own.
            const std::size_t next = at + std::max<std::size_t>(utf8Length(letters.substr(at)), 1);
            const std::string_view name = letters.substr(at, next - at);
            last = findOption(name);
            if (!last) {
                mUnknown.emplace_back(name);
                at = next;
                continue;
            }
            const bool more = next < letters.size();
            if (!last->valueName.empty()) {
                if (!more)
                    break;  // its value is the next argument
                set(*last, std::string(letters.substr(letters[next] == '=' ? next + 1 : next)));
                return;
            }
            set(*last, {});
            if (more && letters[next] == '=')
                break;  // a value given to an option that takes none
            at = next;
        }
        // What the last letter looked at makes of the whole argument: a value
        // after its "=", or from the next argument; none for a switch.
        if (last)
            take(*last, argument);
    }

    // `option` named by `argument`, its value after the argument's first "="
    // or in the next argument.
    void take(const Option &option, const std::string &argument)
    {
        const std::size_t assign = argument.find('=');
        if (option.valueName.empty()) {
            if (assign != std::string::npos)
                mError = usage::fill(usage::UnexpectedValue,
                                     shownArgument(std::string_view(argument).substr(0, assign)));
            else
                set(option, {});
        } else if (assign != std::string::npos) {
            set(option, argument.substr(assign + 1));
        } else if (mAt + 1 < mArguments.size()) {
            set(option, mArguments[++mAt]);
        } else {
            mError = usage::fill(usage::MissingValue, shownArgument(argument));
        }
    }

    void set(const Option &option, std::string value)
    {
        switch (option.id) {
        case Id::Help:
        case Id::HelpAll:
            mResult.help = true;
            break;
        case Id::Version:
            mResult.version = true;
            break;
        case Id::Output:
            mResult.outputs.push_back(std::move(value));
            break;
        case Id::Force:
            mResult.force = true;
            break;
        case Id::Offset:
            mResult.offsets.push_back(std::move(value));
            break;
        case Id::Verbose:
            mResult.verbose = true;
            break;
        }
    }

    std::span<const std::string> mArguments;
    std::size_t mAt = 0;
    Arguments mResult;
    std::vector<std::string> mUnknown;
    std::optional<std::string> mError;
};

// One row of the help: `names` in a column `width` wide (continued on lines
// of their own where longer), `description` beside them, broken at spaces
// and at its own line breaks so that no line passes column 79; a word longer
// than the room is cut.
std::string helpRow(std::string_view names, std::size_t width, std::string_view description)
{
    const std::u32string name = codePoints(names);
    const std::u32string text = codePoints(description);
    std::size_t nameAt = 0;
    std::string out;
    const auto startLine = [&](bool padded) {
        const std::u32string_view part = std::u32string_view(name).substr(nameAt, width);
        nameAt += part.size();
        out += "  ";
        appendUtf8(out, part);
        if (padded)
            out.append(width - part.size() + 1, ' ');
    };

    const std::size_t room = 79 - (2 + width + 1);
    constexpr std::size_t None = std::u32string::npos;
    std::size_t lineStart = 0;
    std::size_t lastSpace = None;
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ++column;
        const char32_t c = text[i];
        if (isSpace(c))
            lastSpace = i;
        std::size_t breakAt = None;
        std::size_t nextStart = 0;
        if (column > room && lastSpace != None) {
            breakAt = lastSpace;
            nextStart = lastSpace + 1;
        } else if ((column > room - 1 && lastSpace == None) || i == text.size() - 1) {
            breakAt = i + 1;
            nextStart = i + 1;
        } else if (c == U'\n') {
            breakAt = i;
            nextStart = i + 1;
        }
        if (breakAt == None)
            continue;
        startLine(true);
        appendUtf8(out, std::u32string_view(text).substr(lineStart, breakAt - lineStart));
        out += '\n';
        column = 0;
        lastSpace = None;
        lineStart = nextStart;
        if (lineStart < text.size() && isSpace(text[lineStart]))
            ++lineStart;  // no line starts with a space
        // The first letter of the new line is not counted: a continued line
        // may hold one more than the first.
        i = lineStart;
    }
    while (nameAt < name.size()) {
        startLine(false);
        out += '\n';
    }
    return out;
}

std::string optionNames(const Option &option)
{
    std::string names;
    for (const std::string_view name : option.names) {
        if (name.empty())
            continue;
        names += names.empty() ? "" : ", ";
        names += (name.size() == 1 ? "-" : "--");
        names += name;
    }
    if (!option.valueName.empty())
        names += " <" + std::string(option.valueName) + ">";
    return names;
}

} // namespace

Arguments parseArguments(std::span<const std::string> arguments)
{
    return Parser(arguments).parse();
}

void requireUtf8(std::span<const std::string> arguments)
{
    for (const std::string &argument : arguments) {
        if (!isUtf8(argument))
            throw UsageError{"аргумент " + quoted(argument)
                             + " не в кодировке системы (UTF-8): имя файла нельзя передать, не изменив его"};
    }
}

namespace {

bool isDevice(std::string_view part)
{
    // The name before its first dot, spaces before that dot dropped, as
    // Windows reads a device's name.
    std::string_view stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    std::string upper(stem);
    for (char &c : upper)
        c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$"
        || upper == "CONOUT$")
        return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1'
           && upper[3] <= '9';
}

} // namespace

void checkFileName(const std::string &name, std::string_view role, NameRules rules)
{
    if (name.empty())
        throw UsageError{std::string(usage::EmptyFileName) + " " + std::string(role)};
    const bool windows = rules == NameRules::Windows;
    const std::string shown = quoted(name) + " (" + std::string(role) + ")";
    const auto folder = [&](std::string_view end) {
        return UsageError{shown + " оканчивается на «" + std::string(end) + "», а нужно имя файла, не папки"};
    };
    const std::string_view separators = windows ? "/\\" : "/";
    if (separators.find(name.back()) != std::string_view::npos)
        throw folder(std::string_view(&name.back(), 1));
    const std::size_t cut = name.find_last_of(separators);
    const std::string_view last = std::string_view(name).substr(cut == std::string::npos ? 0 : cut + 1);
    if (last == "." || last == "..")
        throw folder(last);
    if (!windows)
        return;
    // A drive letter and its colon are the name's start alone, a separator
    // after them: "a:b", relative to a drive's own working folder, is taken
    // for the stream "b" of a file "a" by a reader as often as not.
    std::string_view rest = name;
    const bool drive = rest.size() >= 2 && rest[1] == ':'
                       && ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))
                       && (rest.size() == 2 || rest[2] == '\\' || rest[2] == '/');
    if (drive)
        rest.remove_prefix(2);
    if (rest.empty())
        throw UsageError{shown + " — это диск, а нужно имя файла"};
    // A name of the system's own namespaces (\\.\, \\?\) is no file's.
    if (rest.starts_with(R"(\\.\)") || rest.starts_with("//./") || rest.starts_with(R"(\\?\)"))
        throw UsageError{shown + " — имя устройства или пространства имён Windows, а нужно имя файла"};
    for (const char c : rest) {
        if (c == ':' || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*'
            || (static_cast<unsigned char>(c) < 0x20))
            throw UsageError{shown + ": в имени файла в Windows не может быть "
                             + quoted(std::string_view(&c, 1))};
    }
    if (last.back() == '.' || last.back() == ' ')
        throw UsageError{shown + " оканчивается на " + (last.back() == '.' ? "точку" : "пробел")
                         + ", которые Windows отбрасывает из имени файла"};
    if (isDevice(last))
        throw UsageError{shown + " — в Windows это имя устройства, а не файла"};
}

std::string shownArgument(std::string_view argument)
{
    return engine::displayPath(argument);
}

std::string helpText(std::string_view program, std::string_view description)
{
    std::string text = usage::fill(usage::Usage, program) + " " + std::string(usage::OptionsPlace) + " "
                       + std::string(PositionalSyntax) + "\n";
    if (!description.empty())
        text += std::string(description) + "\n";
    text += "\n" + std::string(usage::OptionsHeading) + "\n";

    std::vector<std::pair<std::string, std::string_view>> rows;
    std::size_t width = codePoints(PositionalName).size();
    for (const Option &option : Options) {
        if (option.description.empty())
            continue;
        rows.emplace_back(optionNames(option), option.description);
        width = std::max(width, codePoints(rows.back().first).size());
    }
    width = std::min<std::size_t>(50, width + 1);
    for (const auto &[names, about] : rows)
        text += helpRow(names, width, about);
    text += "\n" + std::string(usage::ArgumentsHeading) + "\n";
    text += helpRow(PositionalName, width, PositionalDescription);
    return text;
}

} // namespace mirolan::cli
