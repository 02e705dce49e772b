#pragma once

// Pictures exchanged with other drawing programs: BMP, PNG and PBM/PGM/PPM,
// told by their bytes; every other format is refused before it is decoded.

#include "engine/Image.h"

#include <cstdint>
#include <span>
#include <string>

namespace mirolan::io {

// The picture as an engine image in the strip's pixel format, every pixel of
// it from the file.
// Its first bytes are read and judged before the rest: a format other than
// BMP, PNG and PBM/PGM/PPM («формат SVG не поддерживается (подходят BMP, PNG,
// PBM/PGM/PPM)»), headers that are cut or lie, a declared size or a file
// larger than the engine's limit (engine::PictureLimitMb, the same in every
// front end) are refused at once, in constant memory; then the whole file is
// decoded by the engine (BMP, PBM/PGM/PPM) or libpng (PNG). Anything but a
// regular file is refused before a byte of it is read. Every refusal is an engine::Error
// «Не удалось загрузить рисунок <path>: <reason>».
engine::Image loadPicture(const std::string &path);

// loadPicture of a file's bytes, `path` naming it in errors.
engine::Image decodePicture(std::span<const std::uint8_t> bytes, const std::string &path);

// Writes the strip as a 24-bit BMP, replacing the file whole or not at all.
void saveStripBmp(const std::string &path, const engine::Image &strip);

} // namespace mirolan::io
