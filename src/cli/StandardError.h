#pragma once

// The tool's standard error while the libraries it calls are kept quiet.

#include <cstdio>

namespace mirolan::cli {

// Points standard error at the null device, so that libraries writing there
// themselves (libpng does) are silent, and returns a stream onto the real one
// for the tool's own messages (sanitizer reports go there too). Where this
// cannot be done, standard error stays as it is, io is told to drop the
// words of the libraries it calls instead, and the result is null.
std::FILE *silenceStandardError();
// Undoes silenceStandardError, closing the stream it returned.
void restoreStandardError(std::FILE *kept);

} // namespace mirolan::cli
