/*
 * Renders a strip as text in one pass over its pixels.
 */
#include "engine/ShowText.h"

#include "engine/Layout.h"

namespace mirolan::engine {

std::string showText(const Image &strip)
{
    requireStrip(strip);
    // Prefilled with line ends: the outer loop's ++out skips one after each row, leaving it in
    // place.
    std::string text(std::size_t(StripHeight) * (StripWidth + 1), '\n');
    char *out = text.data();
    for (int y = 0; y < StripHeight; ++y, ++out) {
        const Rgb *line = strip.row(y);
        for (int x = 0; x < StripWidth; ++x)
            *out++ = isInk(line[x]) ? '#' : '.';
    }
    return text;
}

} // namespace mirolan::engine
