#pragma once

// Plain pixel buffers: the strip, the scratch image, the zoomed view. Pixels
// are 32-bit 0xffRRGGBB words, row after row with no padding, the layout of
// QImage::Format_RGB32 and, byte-swapped, of a canvas's ImageData, so a front
// end shows a buffer without converting it.

#include <cstdint>
#include <vector>

namespace mirolan::engine {

using Rgb = std::uint32_t;

constexpr Rgb rgb(int r, int g, int b) noexcept
{
    return 0xff000000u | (Rgb(r & 0xff) << 16) | (Rgb(g & 0xff) << 8) | Rgb(b & 0xff);
}

inline constexpr Rgb Ink = rgb(0, 0, 0);
inline constexpr Rgb Background = rgb(255, 255, 255);

// Only pure black is ink; every other colour reads as background.
constexpr bool isInk(Rgb pixel) noexcept
{
    return (pixel & 0x00ffffffu) == 0;
}

class Image
{
public:
    Image() = default;
    // width x height pixels of `fill`; a negative size is refused with an Error.
    Image(int width, int height, Rgb fill = Background);

    int width() const noexcept { return mWidth; }
    int height() const noexcept { return mHeight; }
    bool isEmpty() const noexcept { return mPixels.empty(); }

    Rgb *row(int y) noexcept { return mPixels.data() + std::size_t(y) * std::size_t(mWidth); }
    const Rgb *row(int y) const noexcept { return mPixels.data() + std::size_t(y) * std::size_t(mWidth); }
    Rgb *data() noexcept { return mPixels.data(); }
    const Rgb *data() const noexcept { return mPixels.data(); }
    std::size_t byteSize() const noexcept { return mPixels.size() * sizeof(Rgb); }

    // The pixel at (x, y); the caller keeps inside the image.
    Rgb pixel(int x, int y) const noexcept { return row(y)[x]; }
    void setPixel(int x, int y, Rgb colour) noexcept { row(y)[x] = colour; }
    bool contains(int x, int y) const noexcept { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }

    void fill(Rgb colour);
    // Fills the part of the rectangle from (0, 0) that lies on the image.
    void fillCorner(int width, int height, Rgb colour);

    bool operator==(const Image &) const = default;

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<Rgb> mPixels;
};

Image newStrip();    // 180 x 32, all background
Image newScratch();  // 640 x 64, all background

// The contract of every function that takes a strip: 180 x 32. A wrong image is
// a programming error, refused with an Error before any pixel is touched.
void requireStrip(const Image &strip);

// Clear's blanking: the whole strip; of the scratch image the columns 0..459 of
// rows 0..63, as far as the image reaches.
void blankStrip(Image &strip);
void blankScratch(Image &scratch);

// Replaces every strip pixel with the scratch pixel at (sx + x, sy + y); where
// that lies outside the scratch image the pixel becomes background.
void copyWindow(const Image &scratch, int sx, int sy, Image &strip);

} // namespace mirolan::engine
