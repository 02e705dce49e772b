#include "engine/BlockSearch.h"
#include "engine/Layout.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

using namespace mirolan::engine;

namespace {

// `size` bytes of a busy pattern that holds no 0x12, with a block of the
// firmware's signature written at each of `at`.
std::vector<std::uint8_t> fileWithBlocks(std::size_t size, const std::vector<std::size_t> &at)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto value = std::uint8_t((i * 131 + i / 7) & 0xff);
        bytes[i] = value == WidthByte ? 0x13 : value;
    }
    for (const std::size_t start : at) {
        for (int k = 0; k + 1 < GlyphCount; ++k)
            bytes[start + std::size_t(k) * GlyphStride + GlyphBytes] = WidthByte;
    }
    return bytes;
}

// What a BlockFinder fed `bytes` in pieces of `piece` bytes finds.
std::vector<std::int64_t> foundInPieces(std::span<const std::uint8_t> bytes, std::size_t piece)
{
    BlockFinder finder;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        finder.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    CHECK(finder.position() == std::int64_t(bytes.size()));
    return finder.found();
}

std::vector<std::int64_t> offsets(const std::vector<std::size_t> &at)
{
    return {at.begin(), at.end()};
}

} // namespace

TEST_CASE("blocks are found wherever they lie, however the file is cut into pieces")
{
    constexpr std::size_t MiB = 1 << 20;
    struct Row
    {
        const char *name;
        std::size_t size;
        std::vector<std::size_t> at;
    };
    const Row rows[] = {
        {"none", 3 * MiB, {}},
        {"at the start", 2 * MiB, {0}},
        {"moved by one byte", std::size_t(FontBlockEnd) + 4096, {std::size_t(FontBlockOffset) + 1}},
        {"moved by 1 MiB", 2 * MiB + 10000, {1 * MiB + 5000}},
        {"the last 729 bytes of the file", 1 * MiB, {1 * MiB - BlockLength}},
        {"two in one file", 3 * MiB, {4000, 2 * MiB + 17}},
        {"two overlapping", 1 * MiB, {5000, 5000 + GlyphStride}},
        {"too short for one", BlockLength - 1, {}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        // Fewer bytes than a block at the end hold none.
        const std::vector<std::uint8_t> bytes = fileWithBlocks(row.size, row.at);
        CHECK(findBlocks(bytes) == offsets(row.at));
        for (const std::size_t piece : {std::size_t(1) << 16, std::size_t(4096), BlockLength, BlockLength - 1,
                                        std::size_t(100), std::size_t(1000) * 1000}) {
            CAPTURE(piece);
            CHECK(foundInPieces(bytes, piece) == offsets(row.at));
        }
    }
}

TEST_CASE("a block cut short by the end of the file, or with one width byte wrong, is no block")
{
    std::vector<std::uint8_t> bytes = fileWithBlocks(100000, {50000});
    CHECK(hasBlockSignature(bytes, 50000));
    for (int k = 0; k + 1 < GlyphCount; ++k) {
        CAPTURE(k);
        std::vector<std::uint8_t> wrong = bytes;
        wrong[50000 + std::size_t(k) * GlyphStride + GlyphBytes] = 0x13;
        CHECK(findBlocks(wrong).empty());
    }
    // Its ninth width byte is the file's last but 72: the block would end past the file.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 50000 + BlockLength - 1);
    CHECK(findBlocks(cut).empty());
    CHECK(foundInPieces(cut, 333).empty());
}

TEST_CASE("a hole passed over finds what feeding its zeros finds")
{
    // A block whose first bitmap bytes are zeros at a hole's end, one that
    // ends in zeros at another's start, and holes shorter than a block.
    const std::vector<std::uint8_t> data = fileWithBlocks(20000, {19000 - BlockLength + 2, 3000});
    struct Row
    {
        const char *name;
        std::int64_t hole;
        std::size_t cut;  // where in the data the hole goes
    };
    const Row rows[] = {{"long, then a block beginning in it", 1 << 20, 3000 + 40},
                        {"a page", 4096, 3000 + 10},
                        {"shorter than a block", 300, 3000 + 10},
                        {"of one byte", 1, 19000 - 2},
                        {"after a block's last byte", 5000, 19000 + 1}};
    for (const Row &row : rows) {
        CAPTURE(row.name);
        std::vector<std::uint8_t> whole(data.begin(), data.begin() + std::ptrdiff_t(row.cut));
        whole.resize(whole.size() + std::size_t(row.hole), 0);
        whole.insert(whole.end(), data.begin() + std::ptrdiff_t(row.cut), data.end());
        BlockFinder skipping;
        skipping.feed(std::span(data).first(row.cut));
        skipping.skipZeros(row.hole);
        skipping.feed(std::span(data).subspan(row.cut));
        CHECK(skipping.position() == std::int64_t(whole.size()));
        CHECK(skipping.found() == findBlocks(whole));
    }
}

TEST_CASE("a file of width bytes is no firmware: the search stops counting")
{
    const std::vector<std::uint8_t> bytes(100000, WidthByte);
    BlockFinder finder;
    finder.feed(bytes);
    CHECK(finder.found().size() == MaxBlocksFound);
    CHECK(finder.tooMany());
    CHECK(finder.found().front() == 0);
}
