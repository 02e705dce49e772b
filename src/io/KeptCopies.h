#pragma once

// The named temporary copies that exist at this moment, for the signal
// handler that removes them as it ends the program. One registry for every
// way of saving; claiming a slot is a compare-exchange, and the handler's
// side makes no call that is not safe in a signal handler.

#include <string_view>

namespace mirolan::io::detail {

// Registers `name`; returns a slot for forgetCopy, or -1 when all are taken
// or the name is too long (the copy is then only removed on the usual paths).
int keepCopy(std::string_view name) noexcept;
void forgetCopy(int slot) noexcept;

// Removes, with `remove`, every copy registered and not forgotten: for a
// signal handler, so `remove` must be safe there too (unlink is).
void removeKeptCopies(int (*remove)(const char *name)) noexcept;

} // namespace mirolan::io::detail
