#include "engine/Codec.h"

#include <algorithm>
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

} // namespace

void requireBlock(std::span<const Byte> block)
{
    if (block.size() != BlockLength)
        throw Error::internal("в блоке глифов " + std::to_string(block.size()) + " байт вместо "
                              + std::to_string(BlockLength));
}

std::optional<Error> shortImageError(std::int64_t size, std::string_view path)
{
    if (size >= FontBlockEnd)
        return std::nullopt;
    return refusal(Verb::Open, path,
                   "файл слишком короткий для блока глифов: " + std::to_string(size)
                       + " байт, нужно не меньше " + std::to_string(FontBlockEnd));
}

std::optional<Error> unpatchableImageError(std::int64_t size, std::string_view path)
{
    if (size >= FontBlockOffset)
        return std::nullopt;
    return refusal(Verb::Write, path,
                   "файл слишком короткий: " + std::to_string(size) + " байт, блок глифов начинается с байта "
                       + std::to_string(FontBlockOffset));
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

    const Byte *record = block.data();
    for (int k = 0; k < GlyphCount; ++k, record += GlyphStride) {
        const int x0 = k * CellWidth;
        for (int p = 0; p < PageCount; ++p) {
            for (int n = 0; n < PageRows; ++n) {
                Rgb *line = strip.row(p * PageRows + n) + x0;
                const unsigned bit = 1u << n;
                for (int c = 0; c < CellWidth; ++c) {
                    if (record[p * CellWidth + c] & bit)
                        line[c] = Ink;
                }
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
    const int x0 = (n - 1) * CellWidth;
    for (int p = 0; p < PageCount; ++p) {
        for (int r = 0; r < PageRows; ++r) {
            const Byte bit = Byte(1u << r);
            const Rgb *line = strip.row(p * PageRows + r) + x0;
            for (int c = 0; c < CellWidth; ++c) {
                if (isInk(line[c]))
                    code[std::size_t(p * CellWidth + c)] |= bit;
            }
        }
    }
    return code;
}

Block encodeBlock(const Image &strip)
{
    requireStrip(strip);
    Block block{};
    auto out = block.begin();
    for (int n = 1; n <= GlyphCount; ++n) {
        const GlyphCode code = glyphCode(strip, n);
        out = std::copy(code.begin(), code.end(), out);
        if (n < GlyphCount)
            *out++ = WidthByte;
    }
    return block;
}

void patchBlock(std::vector<Byte> &image, std::span<const Byte> block)
{
    requireBlock(block);
    image.resize(std::size_t(patchedSize(std::int64_t(image.size()))));
    std::copy(block.begin(), block.end(), image.begin() + FontBlockOffset);
}

std::int64_t patchedSize(std::int64_t size)
{
    if (std::optional<Error> refused = unpatchableImageError(size))
        throw std::move(*refused);
    return std::max(size, FontBlockEnd);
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
