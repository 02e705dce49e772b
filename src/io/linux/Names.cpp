// Names on Linux: the system's bytes as std::filesystem takes them, and the
// random letters of a temporary copy's name.

#include "io/linux/Names.h"
#include "io/Platform.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include <sys/random.h>
#include <unistd.h>

namespace mirolan::io {

namespace platform {

std::filesystem::path fileSystemPath(const std::string &name)
{
    return name;
}

bool sameName(const std::string &one, const std::string &other)
{
    return one == other;
}

} // namespace platform

namespace detail {

void fillRandomLetters(std::string &name)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    std::size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    // Without the kernel's numbers, the clock's and the process's still
    // differ between tries.
    static std::uint64_t fallback = std::uint64_t(::getpid()) << 32;
    for (std::size_t i = got; i < sizeof random; ++i) {
        fallback = fallback * 6364136223846793005ULL
                   + std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        random[i] = static_cast<unsigned char>(fallback >> 56);
    }
    const std::size_t start = name.size() - sizeof random;
    for (std::size_t i = 0; i < sizeof random; ++i)
        name[start + i] = Letters[random[i] % (sizeof Letters - 1)];
}

} // namespace detail

} // namespace mirolan::io
