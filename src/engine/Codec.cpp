#include "engine/Codec.h"

#include <algorithm>
#include <array>
#include <string>

namespace mirolan::engine {

namespace {

// Record byte 18p + c holds column c of page p; bit n is row 8p + n.
constexpr int PageCount = StripHeight / PageRows;
static_assert(PageCount * CellWidth == GlyphBytes);
static_assert(GlyphCount * GlyphBytes + (GlyphCount - 1) == BlockLength);

Error refusal(Verb verb, std::string_view path, std::string reason)
{
    if (path.empty())
        return Error(std::move(reason));
    return Error(verb, std::string(path), std::move(reason));
}

// The bytes of page p for the Count strip columns from x0, bit n from row
// 8p + n: row after row, each pixel's bit added to its column's byte, a loop
// the compiler runs over several columns at once.
template <int Count>
std::array<Byte, Count> encodePage(const Image &strip, int p, int x0)
{
    std::array<unsigned, Count> bits{};
    for (int n = 0; n < PageRows; ++n) {
        const Rgb *in = strip.row(p * PageRows + n) + x0;
        for (int x = 0; x < Count; ++x)
            bits[std::size_t(x)] |= unsigned(isInk(in[x])) << n;
    }
    std::array<Byte, Count> out;
    std::copy(bits.begin(), bits.end(), out.begin());
    return out;
}

} // namespace

void requireBlock(std::span<const Byte> block)
{
    if (block.size() != BlockLength)
        throw Error::internal("в блоке глифов " + std::to_string(block.size()) + " байт вместо "
                              + std::to_string(BlockLength));
}

std::optional<Error> shortImageError(std::int64_t size, std::string_view path, std::int64_t offset)
{
    const std::int64_t end = offset + std::int64_t(BlockLength);
    if (size >= end)
        return std::nullopt;
    return refusal(Verb::Open, path,
                   "файл слишком короткий для блока глифов: " + std::to_string(size)
                       + " байт, нужно не меньше " + std::to_string(end));
}

std::optional<Error> unpatchableImageError(std::int64_t size, std::string_view path, std::int64_t offset)
{
    if (size >= offset)
        return std::nullopt;
    return refusal(Verb::Write, path,
                   "файл слишком короткий: " + std::to_string(size) + " байт, блок глифов начинается с байта "
                       + std::to_string(offset));
}

void decodeImage(std::span<const Byte> image, Image &strip)
{
    if (std::optional<Error> refused = shortImageError(std::int64_t(image.size())))
        throw std::move(*refused);
    decodeBlock(image.subspan(std::size_t(FontBlockOffset), BlockLength), strip);
}

void decodeBlock(std::span<const Byte> block, Image &strip)
{
    requireBlock(block);
    requireStrip(strip);

    // A page of every glyph at once, gathered from the records, then drawn
    // along the strip's rows: a loop the compiler runs over several columns
    // at once, each pixel kept or made ink by its bit.
    for (int p = 0; p < PageCount; ++p) {
        std::array<unsigned, StripWidth> page;
        for (int k = 0; k < GlyphCount; ++k)
            std::copy_n(block.data() + std::size_t(k) * GlyphStride + std::size_t(p * CellWidth), CellWidth,
                        page.begin() + k * CellWidth);
        for (int n = 0; n < PageRows; ++n) {
            Rgb *line = strip.row(p * PageRows + n);
            for (int x = 0; x < StripWidth; ++x) {
                const Rgb ink = Rgb(0) - ((page[std::size_t(x)] >> n) & 1U);
                line[x] = (line[x] & ~ink) | (Ink & ink);
            }
        }
    }
}

GlyphCode glyphCode(const Image &strip, int n)
{
    if (n < 1 || n > GlyphCount)
        throw Error::internal("глифа " + std::to_string(n) + " нет, глифы нумеруются от 1 до "
                              + std::to_string(GlyphCount));
    requireStrip(strip);

    GlyphCode code{};
    for (int p = 0; p < PageCount; ++p) {
        const auto page = encodePage<CellWidth>(strip, p, (n - 1) * CellWidth);
        std::copy(page.begin(), page.end(), code.begin() + p * CellWidth);
    }
    return code;
}

Block encodeBlock(const Image &strip)
{
    requireStrip(strip);
    Block block{};
    // A page of every glyph at once, along the strip's rows, then each
    // glyph's part of it into its record.
    for (int p = 0; p < PageCount; ++p) {
        const auto page = encodePage<StripWidth>(strip, p, 0);
        for (int k = 0; k < GlyphCount; ++k)
            std::copy_n(page.data() + k * CellWidth, CellWidth,
                        block.data() + std::size_t(k) * GlyphStride + std::size_t(p * CellWidth));
    }
    for (int k = 0; k + 1 < GlyphCount; ++k)
        block[std::size_t(k) * GlyphStride + GlyphBytes] = WidthByte;
    return block;
}

void patchBlock(std::vector<Byte> &image, std::span<const Byte> block, std::int64_t offset)
{
    requireBlock(block);
    image.resize(std::size_t(patchedSize(std::int64_t(image.size()), offset)));
    std::copy(block.begin(), block.end(), image.begin() + offset);
}

std::int64_t patchedSize(std::int64_t size, std::int64_t offset)
{
    if (std::optional<Error> refused = unpatchableImageError(size, {}, offset))
        throw std::move(*refused);
    return std::max(size, offset + std::int64_t(BlockLength));
}

std::uint64_t binToInt(std::string_view text)
{
    if (!text.empty() && (text.back() == 'B' || text.back() == 'b'))
        text.remove_suffix(1);
    std::uint64_t value = 0;
    for (const char ch : text) {
        if (ch != '0' && ch != '1')
            return 0;
        value = 2 * value + (ch == '1' ? 1 : 0);
    }
    return value;
}

} // namespace mirolan::engine
