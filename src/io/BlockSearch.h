#pragma once

// The glyph block searched for in a whole firmware file, for a release that
// does not keep it at FontBlockOffset (engine::BlockFinder judges the bytes).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirolan::io {

// What a search found: the blocks' offsets in ascending order, at most
// engine::MaxBlocksFound of them, and whether there were more.
struct FoundBlocks
{
    std::vector<std::int64_t> offsets;
    bool tooMany = false;
    bool cancelled = false;  // the search stopped when asked, before the end
};

// Told, after each piece, how many of the file's bytes were searched of how
// many; returns false to stop the search there.
using SearchProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Every block in the file at `path`, read once from its start to its end in
// pieces of a fixed size, its holes passed over unread: the memory it takes
// does not grow with the file. A name that is no regular file or cannot be
// read is refused as reading it is («Не удалось открыть / прочитать файл …»).
FoundBlocks findBlocks(const std::string &path, const SearchProgress &progress = {});

} // namespace mirolan::io
