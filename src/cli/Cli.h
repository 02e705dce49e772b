#pragma once

// The command line of mirolan-cli: the editor's round trips for scripts.

#include <span>
#include <string>

namespace mirolan::cli {

// Exit statuses of the tool.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;   // a file could not be read, written or verified
inline constexpr int ExitUsage = 2;     // the command line itself is wrong
// The file was written and checked, but what comes after failed: the sync of
// its folder, or printing its report.
inline constexpr int ExitWrittenUnconfirmed = 3;

// Runs the command line `arguments` as the system passed them, the program's
// name first: results go to standard output, a failure as one line to
// standard error, and nothing else there unless --verbose is given or
// QT_LOGGING_RULES is set. Returns the exit status.
int run(std::span<const std::string> arguments);

} // namespace mirolan::cli
