#pragma once

// Fixtures of the engine's tests, made here: no firmware of a real device
// exists to test with.

#include "engine/Codec.h"
#include "engine/Image.h"
#include "engine/Layout.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace fixtures {

using mirolan::engine::Byte;

// A firmware image that holds the block and a tail after it.
inline constexpr std::size_t FirmwareSize = std::size_t(mirolan::engine::FontBlockEnd) + 4096;

// A firmware image of `size` bytes, every byte telling its place.
inline std::vector<Byte> firmwareImage(std::size_t size = FirmwareSize)
{
    std::vector<Byte> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = Byte((i * 131 + (i >> 9)) & 0xff);
    return image;
}

inline std::size_t recordByte(int glyph, std::size_t byte)
{
    return std::size_t(mirolan::engine::FontBlockOffset) + std::size_t(glyph) * mirolan::engine::GlyphStride
           + byte;
}

// Random bitmaps in the ten records, different for each seed; the width
// bytes are left as they were.
inline void fillRandomGlyphs(std::vector<Byte> &image, unsigned seed)
{
    std::mt19937 random(seed);
    for (int k = 0; k < mirolan::engine::GlyphCount; ++k)
        for (std::size_t b = 0; b < mirolan::engine::GlyphBytes; ++b)
            image[recordByte(k, b)] = Byte(random() & 0xff);
}

// The glyph block of an image.
inline mirolan::engine::Block blockOf(const std::vector<Byte> &image)
{
    mirolan::engine::Block block{};
    std::copy_n(image.begin() + mirolan::engine::FontBlockOffset, block.size(), block.begin());
    return block;
}

// A strip of ink and of colours near ink that are not, different for each seed.
inline mirolan::engine::Image randomStrip(unsigned seed)
{
    using namespace mirolan::engine;
    std::mt19937 random(seed);
    Image strip = newStrip();
    for (int y = 0; y < StripHeight; ++y)
        for (int x = 0; x < StripWidth; ++x)
            strip.setPixel(x, y,
                           random() % 3 == 0 ? Ink : rgb(int(random() % 2), 0, int(random() % 2) * 200));
    return strip;
}

} // namespace fixtures
