// Where the libraries io calls write their own words.

#include "io/Platform.h"

#include <atomic>
#include <cstdio>

namespace mirolan::io::platform {

namespace {
std::atomic<bool> gDropped{false};
} // namespace

void dropLibraryMessages(bool drop)
{
    gDropped = drop;
}

std::FILE *libraryMessages()
{
    return gDropped ? nullptr : stderr;
}

} // namespace mirolan::io::platform
