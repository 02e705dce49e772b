#pragma once

// The strip as text, as `mirolan-cli show` prints it.

#include "engine/Image.h"

#include <string>

namespace mirolan::engine {

// 32 lines of 180 characters, each ended by "\n": «#» for ink, «.» for any
// other colour. A strip that is not one is refused with an Error.
std::string showText(const Image &strip);

} // namespace mirolan::engine
