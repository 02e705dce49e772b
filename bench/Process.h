#pragma once

// Whole processes, as a user's shell runs them: started with posix_spawn and
// timed from the start to the moment they are reaped, the loader, the
// libraries and the exit included. Nothing of Qt stands between, so that a
// floor that takes a millisecond is not buried under the starting side's own
// cost.

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// Runs `command` (a path and its arguments) with its output sent to `output`
// (a file's path; /dev/null by default) and returns how many seconds it took.
// A process that fails fails the benchmark: a figure of a failure means nothing.
inline double runSeconds(const std::vector<std::string> &command, const std::string &output = "/dev/null")
{
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int failure = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failure != 0 || ::waitpid(child, &status, 0) != child)
        throw std::runtime_error("cannot run " + command[0]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " " + (command.size() > 1 ? command[1] : "") + " failed");
    return took.count();
}

} // namespace bench
