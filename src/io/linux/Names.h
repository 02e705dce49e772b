#pragma once

#include <string>

namespace mirolan::io::detail {

// Fills the last six characters of `name` with letters or digits from the
// kernel's random source; the name is tried with O_EXCL semantics (linkat
// refuses an existing one), so they need to be unlikely, not secret.
void fillRandomLetters(std::string &name);

} // namespace mirolan::io::detail
