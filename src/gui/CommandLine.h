#pragma once

// The editor's command line: `Mirolan [FILE]`, and --help and --version.

#include <QString>
#include <QStringList>

#include <optional>

namespace mirolan::gui {

// Answers --help and --version, and refuses a bad command line, from the
// program's own arguments before any display is opened, so that both work
// without one. The exit status when it answered; nothing when the program is
// to start.
std::optional<int> answerWithoutDisplay(int argc, char **argv);

struct StartRequest
{
    QString file;                 // a firmware to open once the window shows; may be empty
    std::optional<int> exitCode;  // set when the command line was refused
};

// Reads the arguments left once the application took its own (-platform and
// the like). A bad command line is explained on stderr and refused.
StartRequest readCommandLine(const QStringList &arguments);

} // namespace mirolan::gui
