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

// Once a save has replaced its file, a signal that ends the programs no
// longer removes anything nor ends the program at once: the save finishes
// (the folder's sync, its report). fileReplaced says so, called with those
// signals held; the handler asks signalWaits, which records the signal.
// saveReturned, as the save returns to its caller, gives the signal that
// came meanwhile for the program to end by now, or 0: always 0 in a program
// that finishes once a file is replaced (finishOnceReplaced), whose status
// then tells what happened.
void fileReplaced() noexcept;
bool signalWaits(int signal) noexcept;
int saveReturned() noexcept;
void finishOnceReplaced() noexcept;

} // namespace mirolan::io::detail
