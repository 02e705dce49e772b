#include "io/KeptCopies.h"

#include <atomic>
#include <cstring>

namespace mirolan::io::detail {

namespace {

// A slot's name is written while its state says so, and read by the handler
// only once it is whole; the handler takes the slot before reading it, so
// that it cannot be forgotten and filled again under it.
enum SlotState : int { Free, Filling, Kept, Removing };
constexpr int CopySlots = 8;
constexpr std::size_t NameBytes = 4096;
struct CopySlot
{
    std::atomic<int> state{Free};
    char name[NameBytes];
};
constinit CopySlot gCopies[CopySlots]{};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

std::atomic<bool> gReplaced{false};
std::atomic<int> gWaiting{0};
std::atomic<bool> gFinish{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the state");

} // namespace

void fileReplaced() noexcept
{
    gReplaced.store(true);
}

bool signalWaits(int signal) noexcept
{
    if (!gReplaced.load())
        return false;
    gWaiting.store(signal);
    return true;
}

int saveReturned() noexcept
{
    if (gFinish.load())
        return 0;
    gReplaced.store(false);
    return gWaiting.exchange(0);
}

void finishOnceReplaced() noexcept
{
    gFinish.store(true);
}

int keepCopy(std::string_view name) noexcept
{
    if (name.size() >= NameBytes)
        return -1;
    for (int i = 0; i < CopySlots; ++i) {
        int expected = Free;
        if (gCopies[i].state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(gCopies[i].name, name.data(), name.size());
            gCopies[i].name[name.size()] = '\0';
            gCopies[i].state.store(Kept);
            return i;
        }
    }
    return -1;
}

void forgetCopy(int slot) noexcept
{
    if (slot < 0 || slot >= CopySlots)
        return;
    // A slot the handler has taken stays its own: the program ends there.
    int expected = Kept;
    gCopies[slot].state.compare_exchange_strong(expected, Free);
}

void removeKeptCopies(int (*remove)(const char *name)) noexcept
{
    for (CopySlot &slot : gCopies) {
        int expected = Kept;
        if (slot.state.compare_exchange_strong(expected, Removing))
            remove(slot.name);
    }
}

} // namespace mirolan::io::detail
