#pragma once

// The readers behind decodePicture, one file each: what they judge from a
// file's first bytes, and their decoding of a whole file. For the engine's
// own sources only.

#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Picture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mirolan::engine::pictures {

using Bytes = std::span<const std::uint8_t>;

// «Не удалось загрузить рисунок <path>: <reason>».
Error pictureError(const std::string &path, std::string reason);

// «файл обрезан: по заголовку в нём D байт, а в действительности A».
std::string cutReason(std::int64_t declared, std::int64_t actual);

// An Image of width x height, or «не хватило памяти».
Image newPicture(int width, int height, const std::string &path);

// The headers of a BMP, from its first bytes `head` and the file's size:
// refused when they are cut, lie about the file or are of a kind not read.
void inspectBmp(Bytes head, std::int64_t fileSize, const std::string &path, const PictureOptions &options);
Image decodeBmp(Bytes file, const std::string &path, const PictureOptions &options);

// The header of a PBM, PGM or PPM file, where `head` holds it whole.
void inspectPnm(Bytes head, std::int64_t fileSize, const std::string &path, const PictureOptions &options);
Image decodePnm(Bytes file, const std::string &path, const PictureOptions &options);

// Little-endian numbers written into `out` at `at`.
void putLe16(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value);
void putLe32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value);

// The size a PNG's IHDR declares, judged against the limit.
void inspectPng(Bytes head, const std::string &path, const PictureOptions &options);

} // namespace mirolan::engine::pictures
