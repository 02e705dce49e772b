// What the signals that end the programs do, the portable way: remove the
// temporary copies kept (io/KeptCopies.h) and exit.

#include "io/KeptCopies.h"
#include "io/Platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace mirolan::io::platform {

using namespace detail;

namespace {

extern "C" int removeName(const char *name)
{
    return std::remove(name);
}

extern "C" void removeCopiesAndExit(int signal)
{
    if (signalWaits(signal))
        return;
    removeKeptCopies(removeName);
    std::_Exit(128 + signal);
}

} // namespace

void removeCopiesOnSignals(OnceReplaced once)
{
    if (once == OnceReplaced::FinishTheProgram)
        finishOnceReplaced();
    std::signal(SIGINT, removeCopiesAndExit);
    std::signal(SIGTERM, removeCopiesAndExit);
#ifdef SIGHUP
    std::signal(SIGHUP, removeCopiesAndExit);
#endif
}

void endBySignal(int signal)
{
    removeKeptCopies(removeName);
    std::_Exit(128 + signal);
}

void ignoreBrokenPipes()
{
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace mirolan::io::platform
