// mirolan-cli's command line taken apart: where each argument goes, which
// errors are told and which one wins, and the arguments that are not UTF-8.

#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include "cli/Arguments.h"

#include <doctest/doctest.h>

#include <initializer_list>
#include <string>
#include <vector>

using mirolan::cli::Arguments;
using mirolan::cli::parseArguments;
using mirolan::cli::requireUtf8;
using mirolan::cli::UsageError;

namespace {

using Strings = std::vector<std::string>;

// The reason parseArguments (or requireUtf8, with `utf8`) gives for `arguments`,
// empty where it takes them.
template <typename Check>
std::string refusal(const Strings &arguments, Check check)
{
    // Only UsageError is turned into a reason. Any other exception passes through and fails the
    // test case, so it can't be mistaken for a refusal.
    try {
        check(arguments);
    } catch (const UsageError &error) {
        return error.reason;
    }
    return {};
}

std::string parseRefusal(const Strings &arguments)
{
    // The parsed result is dropped, since only the throw matters here. The values of an accepted
    // command line are checked in the first test case, which calls parseArguments directly.
    return refusal(arguments, [](const Strings &given) { parseArguments(given); });
}

std::string utf8Refusal(const Strings &arguments)
{
    // Calls requireUtf8 on its own, so the message compared can't come from the option parsing.
    return refusal(arguments, [](const Strings &given) { requireUtf8(given); });
}

} // namespace

// Every row here must be accepted: nothing in the loop catches UsageError, so a refusal ends the
// whole test case and the later rows don't run.
TEST_CASE("options and positional arguments are told apart wherever they stand")
{
    struct Row
    {
        const char *name;
        Strings arguments;
        Strings positional;
        // Holds every value given to -o or --output, repeats included. An empty string in it
        // differs from an empty list: "-o=" gives one output that is empty, while no -o at all
        // gives none.
        Strings outputs;
        // A row that leaves this out still asserts something: all four switches must be off. The
        // letters are the table's own, not option names: v is version, so verbose had to be b, and
        // "-b" itself is an unknown option.
        const char *flags = "";  // h, v, f, b: help, version, force, verbose
    };
    const Row rows[] = {
        {"nothing", {}, {}, {}},
        {"a command and its file", {"show", "fw.bin"}, {"show", "fw.bin"}, {}},
        {"-o and its value apart", {"import", "a", "b", "-o", "out"}, {"import", "a", "b"}, {"out"}},
        {"-o with its value attached", {"-oout"}, {}, {"out"}},
        {"-o=VALUE", {"-o=out"}, {}, {"out"}},
        {"-o= gives an empty value", {"-o="}, {}, {""}},
        {"only the first = is dropped", {"-o==out"}, {}, {"=out"}},
        {"--output=VALUE", {"--output=a=b"}, {}, {"a=b"}},
        {"--output VALUE", {"--output", "out"}, {}, {"out"}},
        {"a one-letter name written long", {"--o", "out", "--h"}, {}, {"out"}, "h"},
        {"a value may start with a dash", {"-o", "-x", "--output", "--"}, {}, {"-x", "--"}},
        {"every -o is kept, in order", {"-o", "a", "--output=b", "-oc"}, {}, {"a", "b", "c"}},
        {"switches share one dash", {"-hv"}, {}, {}, "hv"},
        {"a switch, then -o taking the next argument", {"-vo", "out", "show"}, {"show"}, {"out"}, "v"},
        {"-o takes the rest of its argument", {"-ov"}, {}, {"v"}},
        {"--help-all is --help", {"--help-all"}, {}, {}, "h"},
        {"options after the files",
         {"import", "a", "b", "--force", "--verbose"},
         {"import", "a", "b"},
         {},
         "fb"},
        {"-- ends the options", {"--", "-o", "--help", "-"}, {"-o", "--help", "-"}, {}},
        {"a second -- is positional", {"show", "--", "--"}, {"show", "--"}, {}},
        {"- and the empty argument are positional", {"-", "", "show"}, {"-", "", "show"}, {}},
    };
    for (const Row &row : rows) {
        const std::string name = row.name;
        // All rows share the same checks, so the row's name is what tells which one failed.
        CAPTURE(name);
        const Arguments parsed = parseArguments(row.arguments);
        // Whole vectors are compared, so order, repeats and empty strings all count. For {"-vo",
        // "out", "show"} the o ends its argument and takes "out", which leaves only "show" here.
        CHECK(parsed.positional == row.positional);
        CHECK(parsed.outputs == row.outputs);
        const std::string flags = row.flags;
        // Equality rather than a one-way test: a switch that is set without its letter in the row
        // fails just as a missing one does. "-ov" relies on this, since its v is the value of -o
        // and must not turn version on.
        CHECK(parsed.help == (flags.find('h') != std::string::npos));
        CHECK(parsed.version == (flags.find('v') != std::string::npos));
        CHECK(parsed.force == (flags.find('f') != std::string::npos));
        CHECK(parsed.verbose == (flags.find('b') != std::string::npos));
    }
}

// Unknown names are gathered in order across all arguments, while a value error hides them: {"-x",
// "-xo"} reports only the missing value after "-xo", though x is unknown. Of two value errors the
// later wins, so "--help=1" before "--version=2" reports "--version".
TEST_CASE(
    "every unknown option is named; a missing or unexpected value is told before them, the last one found")
{
    struct Row
    {
        Strings arguments;
        // The complete message, never empty: an empty reason from parseRefusal means the arguments
        // were taken, and the row must then fail.
        const char *reason;
    };
    // One unknown name is quoted in a singular sentence, several are listed bare after a plural
    // one. Only the two leading dashes are dropped, so "---x" is named "-x", and "--=x" has an
    // empty name, which leaves nothing before the comma.
    const Row rows[] = {
        {{"-x", "show"}, "Неизвестный параметр «x»"},
        {{"--frobnicate"}, "Неизвестный параметр «frobnicate»"},
        {{"--Help"}, "Неизвестный параметр «Help»"},
        {{"-п"}, "Неизвестный параметр «п»"},
        {{"---x"}, "Неизвестный параметр «-x»"},
        {{"--a\nb"}, "Неизвестный параметр «a\\nb»"},
        {{"-xy", "--zz", "-h"}, "Неизвестные параметры: x, y, zz"},
        {{"--=x", "-y"}, "Неизвестные параметры: , y"},
        // Each letter an option, until -o takes "rce" as its value.
        {{"-force"}, "Неизвестный параметр «f»"},
        {{"-verbose"}, "Неизвестные параметры: e, r, b"},
        {{"import", "a", "b", "-o"}, "Отсутствует значение после «-o»"},
        {{"--output"}, "Отсутствует значение после «--output»"},
        {{"-x", "-xo"}, "Отсутствует значение после «-xo»"},
        {{"--help=x"}, "Неожиданное значение после «--help»"},
        {{"--force="}, "Неожиданное значение после «--force»"},
        {{"-h=x"}, "Неожиданное значение после «-h»"},
        {{"-vh=x"}, "Неожиданное значение после «-vh»"},
        {{"--help=1", "--version=2", "-q"}, "Неожиданное значение после «--version»"},
    };
    for (const Row &row : rows) {
        const std::string reason = row.reason;
        CAPTURE(reason);
        CHECK(parseRefusal(row.arguments) == reason);
    }
}

TEST_CASE("an argument that is not UTF-8 is refused, the first one, its bytes shown")
{
    struct Row
    {
        Strings arguments;
        // The whole argument as the message prints it, not just its bad bytes. Printable letters
        // stay and the other bytes become lower-case hex escapes: in the cut-short row the b after
        // the two stray bytes is kept as a letter.
        const char *shown;  // nullptr: taken
    };
    // Octal escapes, which end after three digits, where a letter follows.
    const Row rows[] = {
        {{"fw.bin", "прошивка.bin", ""}, nullptr},
        {{"\xf4\x8f\xbf\xbf", "\xef\xbf\xbe", "\xf0\x9f\x98\x80"}, nullptr},  // U+10FFFF, U+FFFE, U+1F600
        {{"\357\273\277a"}, nullptr},  // a byte order mark is a character like any other
        {{"a\377b", "\xfe"}, R"(a\xffb)"},
        {{"\x80"}, R"(\x80)"},
        {{"\xc0\x80"}, R"(\xc0\x80)"},  // overlong
        {{"\xe0\x80\xaf"}, R"(\xe0\x80\xaf)"},  // overlong
        {{"\xed\xa0\x80"}, R"(\xed\xa0\x80)"},  // a surrogate
        {{"\xf4\x90\x80\x80"}, R"(\xf4\x90\x80\x80)"},  // past U+10FFFF
        {{"a\342\202b"}, R"(a\xe2\x82b)"},  // cut short
        {{"\xd0"}, R"(\xd0)"},  // cut at the end
        {{"\x01\xff"}, R"(\x01\xff)"},
    };
    for (const Row &row : rows) {
        // front() needs at least one argument in each row; on an empty list it is undefined
        // behaviour.
        CAPTURE(row.arguments.front());
        const std::string reason = utf8Refusal(row.arguments);
        // The null test has to come first, because building a std::string from a null pointer is
        // undefined behaviour.
        if (!row.shown)
            CHECK(reason.empty());
        else
            CHECK(reason
                  == "аргумент «" + std::string(row.shown)
                         + "» не в кодировке системы (UTF-8): имя файла нельзя передать, не изменив его");
    }
}

// The rules are passed as an argument, so both systems' answers are checked wherever the tests
// run. A backslash is an ordinary character under Posix, which takes "sub\", but a separator under
// Windows, which refuses it as a folder.
TEST_CASE("a file argument that names no file is refused, by each system's rules")
{
    using mirolan::cli::NameRules;
    struct Row
    {
        const char *name;
        const char *posix;  // the reason on Linux, empty: taken
        const char *windows;  // the reason on Windows
    };
    // Device names match whatever their case, extension or spaces before the dot, so "Com1 .txt"
    // is refused, but "COM10" and "console" are not. A drive's colon is allowed and a later one is
    // not: "C:\a:b" is refused for its second. A final "." or ".." after a separator is told as a
    // folder, not as a trailing dot.
    const Row rows[] = {
        {"fw.bin", "", ""},
        {"Папка/прошивка с пробелом.bin", "", ""},
        {"C:\\Users\\Пётр\\fw.bin", "", ""},
        {R"(\\server\share\fw.bin)", "", ""},
        {"", "пустое имя файла ВЫХОД", "пустое имя файла ВЫХОД"},
        {"sub/", "«sub/» (ВЫХОД) оканчивается на «/», а нужно имя файла, не папки",
         "«sub/» (ВЫХОД) оканчивается на «/», а нужно имя файла, не папки"},
        {"sub\\", "", "«sub\\» (ВЫХОД) оканчивается на «\\», а нужно имя файла, не папки"},
        {"sub\\..", "", "«sub\\..» (ВЫХОД) оканчивается на «..», а нужно имя файла, не папки"},
        {"a/.", "«a/.» (ВЫХОД) оканчивается на «.», а нужно имя файла, не папки",
         "«a/.» (ВЫХОД) оканчивается на «.», а нужно имя файла, не папки"},
        {"C:", "", "«C:» (ВЫХОД) — это диск, а нужно имя файла"},
        {"CON", "", "«CON» (ВЫХОД) — в Windows это имя устройства, а не файла"},
        {"dir\\nul.bmp", "", "«dir\\nul.bmp» (ВЫХОД) — в Windows это имя устройства, а не файла"},
        {"Com1 .txt", "", "«Com1 .txt» (ВЫХОД) — в Windows это имя устройства, а не файла"},
        {"lpt9", "", "«lpt9» (ВЫХОД) — в Windows это имя устройства, а не файла"},
        {"COM10", "", ""},
        {"console", "", ""},
        {"a:b", "", "«a:b» (ВЫХОД): в имени файла в Windows не может быть «:»"},
        {"C:\\a:b", "", "«C:\\a:b» (ВЫХОД): в имени файла в Windows не может быть «:»"},
        {"what?.bin", "", "«what?.bin» (ВЫХОД): в имени файла в Windows не может быть «?»"},
        {"a*", "", "«a*» (ВЫХОД): в имени файла в Windows не может быть «*»"},
        {"fw.", "", "«fw.» (ВЫХОД) оканчивается на точку, которые Windows отбрасывает из имени файла"},
        {"fw.bin ", "",
         "«fw.bin » (ВЫХОД) оканчивается на пробел, которые Windows отбрасывает из имени файла"},
        {R"(\\.\PhysicalDrive0)", "",
         "«\\\\.\\PhysicalDrive0» (ВЫХОД) — имя устройства или пространства имён Windows, а нужно имя файла"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        for (const NameRules rules : {NameRules::Posix, NameRules::Windows}) {
            // Fresh for each rule set, so a Posix refusal can't carry over into the Windows check
            // of the same name.
            std::string reason;
            try {
                // The second argument is the label that the messages show in brackets after the
                // name, or alone when the name is empty, so the expected texts must carry the same
                // word.
                mirolan::cli::checkFileName(row.name, "ВЫХОД", rules);
            } catch (const UsageError &error) {
                reason = error.reason;
            }
            // An accepted name leaves the reason empty, which matches the empty string in the
            // table, so one comparison covers both outcomes.
            CHECK(reason == std::string(rules == NameRules::Posix ? row.posix : row.windows));
        }
    }
}
