#pragma once

// PNG pictures through libpng, with every check it has made fatal: the CRC of
// every chunk, ancillary ones too, the zlib stream's own checksum, the image
// data's length, palette indices, and the end chunk. Plain C++ on libpng, so
// that a front end without Qt reads PNG the same way.

#include "engine/Image.h"

#include <cstdint>
#include <span>
#include <string>

namespace mirolan::io {

// The picture of a whole PNG file, transparency laid over the background
// (engine::overBackground), or an engine::Error with Verb::LoadPicture naming
// `path`: «файл обрезан: …» for one that ends before its end chunk, the
// reason libpng gives (in Russian where it is a known one) for the rest.
engine::Image decodePng(std::span<const std::uint8_t> bytes, const std::string &path);

// The same picture with its transparency kept: pixels 0xAARRGGBB, not
// premultiplied. For the program's own pictures, its icons.
engine::Image decodePngWithAlpha(std::span<const std::uint8_t> bytes, const std::string &path);

} // namespace mirolan::io
