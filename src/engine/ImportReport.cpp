/*
 * Finds which glyphs differ between two states and words the result. The changedDigits overloads
 * compare stored bytes or strip pixels, and both go through the glyphs from 0 up, which gives the
 * ascending order that shortText needs to find its runs.
 */
#include "engine/ImportReport.h"

#include <algorithm>

namespace mirolan::engine {

namespace {

constexpr std::string_view NoInk = "в рисунке нет чёрных пикселей";

// The bitmap bytes of glyph k in a block, as far as the block reaches.
std::span<const Byte> glyphBitmap(std::span<const Byte> block, int k)
{
    // Clamping `start` keeps subspan valid for a short block: of 100 bytes, glyph 1 gets the 27
    // from byte 73 on and glyph 2 an empty span.
    const std::size_t start = std::min(std::size_t(k) * GlyphStride, block.size());
    return block.subspan(start, std::min(GlyphBytes, block.size() - start));
}

} // namespace

std::string ImportReport::text() const
{
    std::string text = digits.empty() ? "глифы не изменились" : "изменены глифы цифр ";
    for (std::size_t i = 0; i < digits.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(digits[i]);
    if (!pictureHasInk)
        text += "; " + std::string(NoInk);
    return text;
}

std::string ImportReport::shortText() const
{
    // Missing ink hides the list of digits here, while text() gives both.
    if (!pictureHasInk)
        return "Импорт: " + std::string(NoInk);
    if (digits.empty())
        return "Импорт: глифы не изменились";
    std::string text = "Импорт: изменены глифы цифр ";
    for (std::size_t i = 0; i < digits.size();) {
        // `end` stops one past the run that begins at i: for 0, 1, 2, 3, 7 the first pass ends at
        // 4 and writes 0–3, the second writes 7.
        std::size_t end = i + 1;
        while (end < digits.size() && digits[end] == digits[end - 1] + 1)
            ++end;
        text += (i == 0 ? "" : ", ") + std::to_string(digits[i]);
        // Two in a row stay a list; three or more are a range.
        if (end - i == 2)
            text += ", " + std::to_string(digits[i + 1]);
        else if (end - i > 2)
            text += "–" + std::to_string(digits[end - 1]);
        i = end;
    }
    return text;
}

std::vector<int> changedDigits(std::span<const Byte> before, std::span<const Byte> after)
{
    std::vector<int> digits;
    for (int k = 0; k < GlyphCount; ++k) {
        const auto was = glyphBitmap(before, k);
        const auto is = glyphBitmap(after, k);
        // This form of std::equal compares the lengths too, so a glyph cut short in just one block
        // counts as changed.
        if (!std::equal(was.begin(), was.end(), is.begin(), is.end()))
            digits.push_back(k);
    }
    return digits;
}

std::vector<int> changedDigits(const Image &before, const Image &after)
{
    // Checked first, since pixel() does no bounds check of its own.
    requireStrip(before);
    requireStrip(after);
    std::vector<int> digits;
    for (int k = 0; k < GlyphCount; ++k) {
        bool changed = false;
        // The first difference ends both loops. Two colours that are not black count as equal.
        for (int y = 0; y < StripHeight && !changed; ++y)
            for (int x = k * CellWidth; x < (k + 1) * CellWidth && !changed; ++x)
                changed = isInk(before.pixel(x, y)) != isInk(after.pixel(x, y));
        if (changed)
            digits.push_back(k);
    }
    return digits;
}

bool hasInk(const Image &picture)
{
    const Rgb *pixels = picture.data();
    // Rows have no padding, so the pixels are one run; an empty picture gives false.
    return std::any_of(pixels, pixels + std::size_t(picture.width()) * std::size_t(picture.height()), isInk);
}

} // namespace mirolan::engine
