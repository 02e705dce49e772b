#pragma once

// The command line of mirolan-cli: the editor's round trips for scripts.

#include <QStringList>

namespace mirolan::cli {

// Exit statuses of the tool.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;   // a file could not be read, written or verified
inline constexpr int ExitUsage = 2;     // the command line itself is wrong
inline constexpr int ExitNotReported = 3;  // the file was written, its report could not be printed

// Runs the command line `arguments`, the program's name first: results go to
// standard output, a failure as one line to standard error. Returns the exit
// status. Needs a QCoreApplication.
int run(const QStringList &arguments);

} // namespace mirolan::cli
