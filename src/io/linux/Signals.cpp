// What the signals that end the programs do on Linux: remove the temporary
// copies kept (io/KeptCopies.h) and exit; and a broken pipe that is no signal.

#include "io/linux/Signals.h"
#include "io/KeptCopies.h"
#include "io/Platform.h"

#include <csignal>

#include <unistd.h>

namespace mirolan::io::platform {

using namespace detail;

namespace {

extern "C" int unlinkName(const char *name)
{
    return ::unlink(name);
}

extern "C" void removeCopiesAndExit(int signal)
{
    if (signalWaits(signal))
        return;
    removeKeptCopies(unlinkName);
    ::_exit(128 + signal);
}

} // namespace

void removeCopiesOnSignals(OnceReplaced once)
{
    if (once == OnceReplaced::FinishTheProgram)
        finishOnceReplaced();
    for (const int signal : EndingSignals) {
        struct sigaction previous{};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;  // a signal ignored on purpose (nohup) stays ignored
        struct sigaction action{};
        action.sa_handler = removeCopiesAndExit;
        sigemptyset(&action.sa_mask);
        for (const int other : EndingSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

void endBySignal(int signal)
{
    removeKeptCopies(unlinkName);
    ::_exit(128 + signal);
}

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace mirolan::io::platform
