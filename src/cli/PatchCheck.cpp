#include "cli/PatchCheck.h"

#include "engine/Error.h"
#include "engine/ImportReport.h"
#include "engine/Layout.h"

#include <string>

namespace mirolan::cli {

namespace {

constexpr std::size_t BlockLength = engine::BlockLength;

} // namespace

PatchChanges blockChanges(std::span<const engine::Byte> before, std::span<const engine::Byte> after)
{
    // Both come from our own reads; sizes that do not fit would compare bytes past the block's end.
    if (after.size() != BlockLength || before.size() > BlockLength)
        throw engine::Error::internal("блок глифов " + std::to_string(after.size()) + " байт вместо "
                                      + std::to_string(BlockLength) + ", прежний "
                                      + std::to_string(before.size()) + " байт");
    PatchChanges changes;
    changes.bytes = after.size() - before.size();
    for (std::size_t i = 0; i < before.size(); ++i)
        changes.bytes += before[i] != after[i];
    changes.digits = engine::changedDigits(before, after);
    return changes;
}

} // namespace mirolan::cli
