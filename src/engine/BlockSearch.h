#pragma once

// Where the glyph block lies in a firmware release that does not keep it at
// FontBlockOffset. The block carries its own signature: the width bytes of
// glyphs 0..8 read 0x12, nine chosen bytes 73 apart, which other bytes match
// by chance once in 2^72 places. The search only says where blocks are; a
// front end uses one only when the user or the script asks for it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mirolan::engine {

// The most places a search reports; a file with more (a file of 0x12 bytes
// matches at every place) is no firmware of ours.
inline constexpr std::size_t MaxBlocksFound = 100;

// Whether the block starting at bytes[at] is whole in `bytes` and its nine
// width bytes read 0x12.
bool hasBlockSignature(std::span<const std::uint8_t> bytes, std::size_t at);

// The search over a file read in pieces from its start to its end: the
// pieces fed in order, holes skipped as the zeros they read as. It keeps only
// the last BlockLength - 1 bytes of what it was fed, so memory stays the
// same whatever the file's size.
class BlockFinder
{
public:
    // The next bytes of the file, after those fed and skipped so far.
    void feed(std::span<const std::uint8_t> bytes);
    // The next `count` bytes of the file are zeros (a hole): no width byte
    // is among them, so they are passed over without being read.
    void skipZeros(std::int64_t count);

    // How many bytes of the file were fed or skipped.
    std::int64_t position() const noexcept { return mPosition; }
    // The offsets of the blocks found so far, in ascending order, at most
    // MaxBlocksFound of them.
    const std::vector<std::int64_t> &found() const noexcept { return mFound; }
    // More blocks were there than found() holds.
    bool tooMany() const noexcept { return mTooMany; }

private:
    void report(std::int64_t offset);
    // Looks in `bytes`, which starts at file offset `start`, for blocks that
    // start within its first `starts` bytes.
    void search(std::span<const std::uint8_t> bytes, std::int64_t start, std::size_t starts);

    std::vector<std::uint8_t> mTail;  // the last bytes fed, fewer than a block
    std::int64_t mPosition = 0;
    std::vector<std::int64_t> mFound;
    bool mTooMany = false;
};

// The offsets of every block in `bytes`, a whole file in memory.
std::vector<std::int64_t> findBlocks(std::span<const std::uint8_t> bytes);

// An offset as the messages and `find` write it: «0x8CF5D5».
std::string hexOffset(std::int64_t offset);

// The question before a block found elsewhere is opened:
// «Блок глифов найден по смещению 0x…, а не 0x8CF5D5. Открыть его?».
std::string foundElsewhereQuestion(std::int64_t offset);

// The status bar's word on a document whose block is not at the fixed
// offset: «Блок глифов по смещению 0x…».
std::string elsewhereStatus(std::int64_t offset);

// What a search that found nothing says: «в файле <path> нет блока глифов: …».
std::string noBlockReason(const std::string &path);

} // namespace mirolan::engine
