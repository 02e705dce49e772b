// mirolan-cli: the editor's round trips for scripts, without a display.

#include "cli/Cli.h"
#include "cli/Console.h"
#include "io/Platform.h"

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // A reader that went away is a failed write to stdout, reported and told
    // apart by the exit status, not a signal that ends the tool midway.
    mirolan::io::platform::ignoreBrokenPipes();
    // A save ended by Ctrl+C, a kill or a closed terminal leaves no copy
    // behind; once the file is replaced, the tool finishes and its status
    // says so.
    mirolan::io::platform::removeCopiesOnSignals(mirolan::io::platform::OnceReplaced::FinishTheProgram);
    mirolan::cli::setUpStreams();
    const std::vector<std::string> arguments = mirolan::cli::commandLine(argc, argv);
    return mirolan::cli::run(arguments);
}
