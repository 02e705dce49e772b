/*
 * Creates, fills and copies between the pixel buffers. A strip's size is checked before it is
 * written, while the scratch image may have any size, since the operations on it clip to its real
 * bounds. copyWindow() carries pixels from the scratch image to the strip.
 */
#include "engine/Image.h"

#include "engine/Error.h"
#include "engine/Layout.h"

#include <algorithm>
#include <string>

namespace mirolan::engine {

Image::Image(int width, int height, Rgb fill)
{
    // Checked before the casts below, which would turn a negative side into a huge size_t. A zero
    // side is accepted and gives an image without pixels.
    if (width < 0 || height < 0)
        throw Error::internal("изображение отрицательного размера " + std::to_string(width) + " × "
                              + std::to_string(height));
    mWidth = width;
    mHeight = height;
    mPixels.assign(std::size_t(width) * std::size_t(height), fill);
}

void Image::fill(Rgb colour)
{
    std::fill(mPixels.begin(), mPixels.end(), colour);
}

void Image::fillCorner(int width, int height, Rgb colour)
{
    // Clamping keeps each fill inside its own row; a larger width would run on into the next one.
    width = std::clamp(width, 0, mWidth);
    height = std::clamp(height, 0, mHeight);
    for (int y = 0; y < height; ++y)
        std::fill(row(y), row(y) + width, colour);
}

Image newStrip()
{
    return Image(StripWidth, StripHeight);
}

Image newScratch()
{
    return Image(ScratchWidth, ScratchHeight);
}

void requireStrip(const Image &strip)
{
    if (strip.width() != StripWidth || strip.height() != StripHeight)
        throw Error::internal("изображение " + std::to_string(strip.width()) + " × "
                              + std::to_string(strip.height()) + " вместо полосы глифов "
                              + std::to_string(StripWidth) + " × " + std::to_string(StripHeight));
}

void blankStrip(Image &strip)
{
    requireStrip(strip);
    strip.fill(Background);
}

void blankScratch(Image &scratch)
{
    scratch.fillCorner(ScratchBlankWidth, ScratchHeight, Background);
}

void copyWindow(const Image &scratch, int sx, int sy, Image &strip)
{
    requireStrip(strip);
    // The part of the window that lies on the scratch image, in strip
    // coordinates; computed in 64 bits, so no offset can overflow.
    const long long width = strip.width();
    const long long x0 = std::clamp(-static_cast<long long>(sx), 0LL, width);
    // For a scratch image 640 wide, sx = 600 gives x0 = 0 and x1 = 40, so columns 40..179 become
    // background; sx = -10 gives x0 = 10 and x1 = 180. The lower bound x0 keeps x1 from falling
    // below it.
    const long long x1 = std::clamp(static_cast<long long>(scratch.width()) - sx, x0, width);
    for (int y = 0; y < strip.height(); ++y) {
        Rgb *out = strip.row(y);
        const long long srcY = static_cast<long long>(sy) + y;
        // With x0 == x1 the window misses the image sideways. Leaving here also avoids forming a
        // source pointer outside the row.
        if (srcY < 0 || srcY >= scratch.height() || x0 == x1) {
            std::fill(out, out + width, Background);
            continue;
        }
        const Rgb *in = scratch.row(int(srcY)) + (sx + x0);
        std::fill(out, out + x0, Background);
        std::copy(in, in + (x1 - x0), out + x0);
        std::fill(out + x1, out + width, Background);
    }
}

} // namespace mirolan::engine
