#pragma once

// What the tool's command line and its output are on each system: on Linux
// the bytes as they come and go; on Windows the command line read as UTF-16
// and turned into UTF-8, the program's own encoding, UTF-8 to pipes and
// files byte for byte ("\n" no "\r\n"), and to a console through
// WriteConsoleW, which shows every letter whatever the console's code page.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace mirolan::cli {

// The command line, the program's name first, in UTF-8.
std::vector<std::string> commandLine(int argc, char **argv);

// Sets standard output and standard error to write bytes as they are.
void setUpStreams();

// Writes `text` (UTF-8) to `stream`; false where it could not all be written.
bool writeText(std::FILE *stream, std::string_view text);

} // namespace mirolan::cli
