#pragma once

// The signals that end the programs, on Linux, and their hold while a copy
// gets a name.

#include <csignal>

namespace mirolan::io::detail {

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Keeps the signals that remove copies away from this thread while a copy
// gets its name and its slot, so that no name exists unknown to the handler.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : EndingSignals)
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &mPrevious);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t mPrevious{};
};

} // namespace mirolan::io::detail
