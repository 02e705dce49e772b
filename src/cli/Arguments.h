#pragma once

// mirolan-cli's command line: its options, how the arguments are taken apart,
// and the options' part of the help, in plain C++.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirolan::cli {

// A command line the tool cannot run: `reason` says why, in Russian, without
// the program's name and the pointer to --help that the tool adds.
struct UsageError
{
    std::string reason;
};

// What a command line asks for, its options apart from the rest.
struct Arguments
{
    bool help = false;  // -h, --help (or --help-all)
    bool version = false;  // -v, --version
    bool force = false;  // --force
    bool verbose = false;  // --verbose
    std::vector<std::string> outputs;  // each value of -o, --output, in order
    std::vector<std::string> offsets;  // each value of --offset, in order
    std::vector<std::string> positional;  // the command and its files
};

// Takes apart the arguments after the program's name:
// - a long option is --name, its value in the same argument after "=" or in
//   the next one (--output=FILE, --output FILE);
// - short options share one dash (-hv) until one that takes a value, which
//   takes the rest of the argument, an "=" before it dropped (-oFILE,
//   -o=FILE), or else the next argument (-o FILE);
// - "--" ends the options: every argument after it is positional, as is "-"
//   and everything not starting with "-", wherever it stands.
// Throws UsageError for an unknown option (every one is named), a value
// missing after an option that takes one or given to one that does not.
Arguments parseArguments(std::span<const std::string> arguments);

// Refuses the first argument that is not UTF-8: a name the file system would
// get changed, or that a message could not show as it is.
void requireUtf8(std::span<const std::string> arguments);

// An argument as a message quotes it: control characters escaped, bytes
// that are not UTF-8 as \xNN, so that the message stays one line.
std::string shownArgument(std::string_view argument);

// The rules of a system's file names that checkFileName knows.
enum class NameRules { Posix, Windows };

// Refuses a file argument that names no file: empty, or a folder's name, one
// ending in a separator or whose last part is "." or ".." (export would
// write a hidden ".bmp" inside it, or a "..bmp" beside it). On Windows,
// where "\" separates too, also a drive alone, a device's name (CON, NUL,
// AUX, PRN, COM1…COM9, LPT1…LPT9, with any extension), ":" past a drive
// letter (it names a stream of the file), the characters Windows refuses in
// a name, and a last part ending in a dot or a space, which Windows drops.
// `role` names the argument in the message (ПРОШИВКА, ВЫХОД…).
void checkFileName(const std::string &name, std::string_view role, NameRules rules);

// The whole help: the usage line with `program` (the name the tool was run
// by), `description` as it is, then every option and the positional argument,
// each description wrapped beside its names within 79 columns.
std::string helpText(std::string_view program, std::string_view description);

} // namespace mirolan::cli
