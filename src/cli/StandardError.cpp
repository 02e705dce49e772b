// The tool's one file of system calls: standard error pointed at the null
// device by descriptor where the system has descriptors; elsewhere io drops
// the libraries' words itself.

#include "cli/StandardError.h"

#include "io/Platform.h"

#include <cstdint>
#include <cstdio>

#if __has_include(<unistd.h>) && !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#define MIROLAN_HAS_DESCRIPTORS 1
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define MIROLAN_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MIROLAN_SANITIZED 1
#endif
#ifdef MIROLAN_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace mirolan::cli {

namespace {

#ifdef MIROLAN_SANITIZED
void reportTo(int fd)
{
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::intptr_t>(fd)));
}
#else
[[maybe_unused]] void reportTo(int) {}
#endif

#ifdef MIROLAN_HAS_DESCRIPTORS
// The stream onto the real standard error, standard error itself then on the
// null device; null where either fails, nothing changed.
std::FILE *redirect()
{
    // The stream onto the real standard error first: should it fail, nothing
    // has changed yet.
    const int kept = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (kept < 0)
        return nullptr;
    std::FILE *stream = ::fdopen(kept, "w");
    if (!stream) {
        ::close(kept);
        return nullptr;
    }
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool moved = null >= 0 && ::dup2(null, STDERR_FILENO) >= 0;
    if (null >= 0)
        ::close(null);
    if (!moved) {
        std::fclose(stream);
        return nullptr;
    }
    reportTo(kept);
    return stream;
}
#else
std::FILE *redirect()
{
    return nullptr;
}
#endif

} // namespace

std::FILE *silenceStandardError()
{
    std::fflush(stderr);
    std::FILE *stream = redirect();
    if (!stream)
        io::platform::dropLibraryMessages(true);
    return stream;
}

void restoreStandardError(std::FILE *kept)
{
    io::platform::dropLibraryMessages(false);
    if (!kept)
        return;
    std::fflush(kept);
#ifdef MIROLAN_HAS_DESCRIPTORS
    ::dup2(::fileno(kept), STDERR_FILENO);
    reportTo(STDERR_FILENO);
#endif
    std::fclose(kept);
}

} // namespace mirolan::cli
