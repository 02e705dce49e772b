#include "engine/BlockSearch.h"

#include "engine/Layout.h"
#include "engine/Messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace mirolan::engine {

namespace {

// From a block's first byte to its first width byte, and to its last one.
constexpr std::size_t FirstWidth = GlyphBytes;                                   // 72
constexpr std::size_t LastWidth = GlyphBytes + (GlyphCount - 2) * GlyphStride;  // 656

// A start in the tail needs bytes from the next piece to be whole.
constexpr std::size_t TailLength = BlockLength - 1;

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
    // Each candidate's first width byte is a 0x12: memchr finds those at the
    // speed of memory, and only they are looked at further.
    std::size_t from = FirstWidth;
    const std::size_t end = std::min(bytes.size(), starts + FirstWidth);
    while (from < end) {
        const void *hit = std::memchr(bytes.data() + from, WidthByte, end - from);
        if (!hit)
            break;
        const auto width = std::size_t(static_cast<const std::uint8_t *>(hit) - bytes.data());
        if (hasBlockSignature(bytes, width - FirstWidth))
            report(start + std::int64_t(width - FirstWidth));
        from = width + 1;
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
    if (count > std::int64_t(TailLength)) {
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

std::string noBlockReason(const std::string &path)
{
    return "в файле " + displayPath(path)
           + " нет блока глифов: ни в одном месте девять байтов ширины через 73 байта не равны 0x12";
}

} // namespace mirolan::engine
