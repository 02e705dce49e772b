#include "engine/BlockSearch.h"

#include "engine/Layout.h"
#include "engine/Messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

namespace mirolan::engine {

namespace {

// From a block's first byte to its first width byte, and to its last one.
constexpr std::size_t FirstWidth = GlyphBytes;                                   // 72
constexpr std::size_t LastWidth = GlyphBytes + (GlyphCount - 2) * GlyphStride;  // 656

// A start in the tail needs bytes from the next piece to be whole.
constexpr std::size_t TailLength = BlockLength - 1;

// The places looked at together.
constexpr std::size_t Run = 256;

// Whether any of the Run places has 0x12 in both `first` and `second`.
#if defined(__GNUC__)
// In lanes of 16 bytes that GCC and clang compare at once, on every
// processor (SSE2, NEON, WebAssembly's SIMD or, without any, bytes in turn).
bool anyPair(const std::uint8_t *first, const std::uint8_t *second)
{
    using Lanes = std::uint8_t __attribute__((vector_size(16)));
    constexpr Lanes Width = {WidthByte, WidthByte, WidthByte, WidthByte, WidthByte, WidthByte,
                             WidthByte, WidthByte, WidthByte, WidthByte, WidthByte, WidthByte,
                             WidthByte, WidthByte, WidthByte, WidthByte};
    Lanes pairs{};
    for (std::size_t i = 0; i < Run; i += sizeof(Lanes)) {
        Lanes a;
        Lanes b;
        std::memcpy(&a, first + i, sizeof a);
        std::memcpy(&b, second + i, sizeof b);
        pairs |= Lanes((a == Width) & (b == Width));
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &pairs, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}
#else
bool anyPair(const std::uint8_t *first, const std::uint8_t *second)
{
    bool pairs = false;
    for (std::size_t i = 0; i < Run; ++i)
        pairs |= first[i] == WidthByte && second[i] == WidthByte;
    return pairs;
}
#endif

} // namespace

bool hasBlockSignature(std::span<const std::uint8_t> bytes, std::size_t at)
{
    if (at > bytes.size() || bytes.size() - at < BlockLength)
        return false;
    for (std::size_t width = at + FirstWidth; width <= at + LastWidth; width += GlyphStride) {
        if (bytes[width] != WidthByte)
            return false;
    }
    return true;
}

void BlockFinder::report(std::int64_t offset)
{
    if (mFound.size() < MaxBlocksFound)
        mFound.push_back(offset);
    else
        mTooMany = true;
}

void BlockFinder::search(std::span<const std::uint8_t> bytes, std::int64_t start, std::size_t starts)
{
    // A whole block starts at most BlockLength bytes before the end.
    if (bytes.size() < BlockLength)
        return;
    const std::size_t last = std::min(starts, bytes.size() - BlockLength + 1);
    const std::uint8_t *first = bytes.data() + FirstWidth;
    const std::uint8_t *second = first + GlyphStride;
    // The places are looked at a run at a time: a run where no place has
    // 0x12 in both of its first two width bytes (of random bytes, one place
    // in 65,536 has) is passed over after a few vector compares; only the
    // rest is looked at place by place.
    for (std::size_t at = 0; at < last; at += Run) {
        const std::size_t count = std::min(Run, last - at);
        if (count == Run && !anyPair(first + at, second + at))
            continue;
        for (std::size_t i = at; i < at + count; ++i) {
            if (hasBlockSignature(bytes, i))
                report(start + std::int64_t(i));
        }
    }
}

void BlockFinder::feed(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    const std::int64_t tailStart = mPosition - std::int64_t(mTail.size());
    // The blocks that start in the tail and end in these bytes, from a copy
    // of the seam alone.
    if (!mTail.empty()) {
        std::array<std::uint8_t, 2 * TailLength> seam{};
        const std::size_t taken = std::min(bytes.size(), TailLength);
        std::copy(mTail.begin(), mTail.end(), seam.begin());
        std::copy_n(bytes.begin(), taken, seam.begin() + std::ptrdiff_t(mTail.size()));
        search(std::span(seam.data(), mTail.size() + taken), tailStart, mTail.size());
    }
    // The blocks that start in these bytes and end in them.
    search(bytes, mPosition, bytes.size());
    mPosition += std::int64_t(bytes.size());

    // What the next piece may complete.
    if (bytes.size() >= TailLength) {
        mTail.assign(bytes.end() - std::ptrdiff_t(TailLength), bytes.end());
    } else {
        mTail.insert(mTail.end(), bytes.begin(), bytes.end());
        if (mTail.size() > TailLength)
            mTail.erase(mTail.begin(), mTail.end() - std::ptrdiff_t(TailLength));
    }
}

void BlockFinder::skipZeros(std::int64_t count)
{
    static constexpr std::array<std::uint8_t, TailLength> Zeros{};
    if (count <= 0)
        return;
    // The zeros at the hole's start may end blocks begun before it; those in
    // its middle neither end nor begin one that has a width byte; those at
    // its end may begin one.
    const auto first = std::size_t(std::min<std::int64_t>(count, TailLength));
    feed(std::span(Zeros.data(), first));
    count -= std::int64_t(first);
    if (std::cmp_greater(count, TailLength)) {
        // The tail is all zeros now, and stays so over the hole's middle.
        mPosition += count - std::int64_t(TailLength);
        count = TailLength;
    }
    feed(std::span(Zeros.data(), std::size_t(count)));
}

std::vector<std::int64_t> findBlocks(std::span<const std::uint8_t> bytes)
{
    BlockFinder finder;
    finder.feed(bytes);
    return finder.found();
}

std::string hexOffset(std::int64_t offset)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(offset));
    return text;
}

std::string foundElsewhereQuestion(std::int64_t offset)
{
    return "Блок глифов найден по смещению " + hexOffset(offset) + ", а не " + hexOffset(FontBlockOffset)
           + ". Открыть его?";
}

std::string elsewhereStatus(std::int64_t offset)
{
    return "Блок глифов по смещению " + hexOffset(offset);
}

std::string noBlockReason(const std::string &path)
{
    return "в файле " + displayPath(path)
           + " нет блока глифов: ни в одном месте девять байтов ширины через 73 байта не равны 0x12";
}

} // namespace mirolan::engine
