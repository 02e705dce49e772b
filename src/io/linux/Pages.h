#pragma once

#include "io/Copy.h"
#include "io/FileIo.h"

#include <cstdint>

namespace mirolan::io::detail {

// The job's patch widened to the whole pages it touches, the bytes around it
// read from the input, and in `start` where they begin; empty where the patch
// goes alone.
Bytes wholePages(const PatchedCopy &job, std::int64_t &start);

} // namespace mirolan::io::detail
