#pragma once

// PNG pictures through libpng, with every check it has made fatal: the CRC of
// every chunk, ancillary ones too, the zlib stream's own checksum, the image
// data's length and the end chunk; and the palette index of every pixel,
// which libpng leaves unchecked. Plain C++ on libpng and the engine, so that
// every front end, the page too, reads PNG with the same code.

#include "engine/Image.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace mirolan::png {

// The picture of a whole PNG file, transparency laid over the background
// (engine::overBackground), decoded straight into the image it returns; or an
// engine::Error with Verb::LoadPicture naming `path`: «файл обрезан: …» for
// one that ends before its end chunk, the pixel for an index past the
// palette, the reason libpng gives (in Russian where it is a known one) for
// the rest. libpng's own words go to `words`, or nowhere when it is null.
engine::Image decode(std::span<const std::uint8_t> bytes, const std::string &path,
                     std::FILE *words = nullptr);

} // namespace mirolan::png
