#pragma once

// What the fuzzers share: a Qt application for the image plugins, quiet, and
// a way to stop with a report when a check fails.

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A QCoreApplication for the whole run, so that Qt finds its image plugins;
// Qt's own warnings about bad input are dropped, they are expected by the
// thousand.
inline void startQt()
{
    static int argc = 1;
    static char name[] = "mirolan-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// Stops the run with a report and the input that led here saved by libFuzzer.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

} // namespace fuzz
