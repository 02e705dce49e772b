#pragma once

// The command line of mirolan-cli: the editor's round trips for scripts.

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace mirolan::cli {

// Exit statuses of the tool.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;   // a file could not be read, written or verified
inline constexpr int ExitUsage = 2;     // the command line itself is wrong
// The file was written and checked, but what comes after failed: the sync of
// its folder, or printing its report.
inline constexpr int ExitWrittenUnconfirmed = 3;

// Runs the command line `arguments`, the program's name first: results go to
// standard output, a failure as one line to standard error, and nothing else
// there unless --verbose is given or QT_LOGGING_RULES is set. `rawArguments`
// are the same arguments as the system passed them, to refuse a name that
// decoding would change. Returns the exit status. Needs a QCoreApplication.
int run(const QStringList &arguments, const QList<QByteArray> &rawArguments = {});

} // namespace mirolan::cli
