#pragma once

// Pictures exchanged with other drawing programs. Import takes only formats
// whose every pixel can be shown to come from the file: BMP and PBM/PGM/PPM,
// read here by hand, and PNG, which a front end decodes with a library that
// checks the file's CRCs and end. Every other format is refused by its bytes,
// whatever the file is called, before anything of it is decoded.

#include "engine/Error.h"
#include "engine/Image.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirolan::engine {

enum class PictureFormat {
    Unknown,
    Bmp,
    Png,
    Pnm,  // PBM, PGM or PPM, plain or raw
    Gif,
    Svg,  // an SVG drawing or another XML document
    Xpm,
    Xbm,
    Ico,
    Cur,
    Jpeg,
    Tga,
    WebP,
    Tiff,
};

// "BMP", "PNG", "PBM/PGM/PPM", "SVG" and so on; empty for Unknown.
std::string_view formatName(PictureFormat format);

// The format the first bytes of a file show, never its name. PictureHeadBytes
// are enough to tell it and to judge the headers of every accepted format.
inline constexpr std::size_t PictureHeadBytes = 4096;
PictureFormat sniffPicture(std::span<const std::uint8_t> head);

// The one limit of every front end: a picture whose pixels would take more than
// this many megabytes at four bytes a pixel (from 5,793 × 5,793 on) is refused,
// and so is a picture file larger than it. The scratch image holds the whole
// picture and the history keeps it with its import step, so that a few of them
// still fit in a browser tab's memory beside the file they came from.
inline constexpr std::int64_t PictureLimitMb = 128;

// A sample of 0..max as a byte, max from 1 to 2^32 - 1: round(value * 255 / max),
// halves up. The one conversion of every format's samples to 8 bits, colour and
// alpha alike: BMP bit fields of any width, PGM and PPM of any largest value,
// PNG of 16 bits (and of 1, 2 or 4, which it gives the same values as libpng's
// expansion).
constexpr int sampleToByte(std::uint32_t value, std::uint32_t max) noexcept
{
    return int((std::uint64_t(value) * 510 + max) / (std::uint64_t(max) * 2));
}

// A PNG decoder of the front end: the picture of a whole file, every pixel
// straight from it, transparency already laid over the background
// (overBackground), or an Error with Verb::LoadPicture.
using PngDecoder = std::function<Image(std::span<const std::uint8_t> bytes, const std::string &path)>;

struct PictureOptions
{
    // The most a picture may take in memory at four bytes a pixel, and the
    // most a picture file may hold; 0 or less for no limit. Front ends keep
    // PictureLimitMb, so that they agree.
    std::int64_t allocationLimitMb = PictureLimitMb;
    // Without one, PNG is refused as a format not read here.
    PngDecoder png;
};

// «формат SVG не поддерживается (подходят BMP, PNG, PBM/PGM/PPM)», PNG left out
// of the list without a decoder.
std::string unsupportedFormatReason(PictureFormat format, const PictureOptions &options);

// What can be judged before the whole file is read, from its first bytes
// (PictureHeadBytes or the whole file, if shorter) and its size: a format not
// read here, headers that are cut or refused, a declared size over the limit,
// a file larger than the limit. Each is refused with an Error
// «Не удалось загрузить рисунок <path>: <reason>»; otherwise the format.
PictureFormat inspectPicture(std::span<const std::uint8_t> head, std::int64_t fileSize,
                             const std::string &path, const PictureOptions &options);

// The picture of a whole file, in RGB32 0xffRRGGBB, every pixel of it from the
// file, or an Error with Verb::LoadPicture naming `path` and the reason.
// inspectPicture's judgements are made again here.
Image decodePicture(std::span<const std::uint8_t> bytes, const std::string &path,
                    const PictureOptions &options);

// The refusal of a picture of width x height pixels over the limit, if it is:
// «рисунок W × H точек слишком велик, в памяти он занял бы больше L МБ».
void checkPictureSize(std::int64_t width, std::int64_t height, const std::string &path,
                      const PictureOptions &options);

// A pixel of straight (not premultiplied) colour and coverage `alpha`, as it
// shows on the strip's white background: fully transparent is background,
// whatever colour the file keeps behind it.
constexpr Rgb overBackground(int red, int green, int blue, int alpha) noexcept
{
    const auto over = [alpha](int colour) { return (colour * alpha + 255 * (255 - alpha) + 127) / 255; };
    return rgb(over(red), over(green), over(blue));
}

// The strip as a 24-bit BMP, bottom-up, at 96 dpi: the bytes of export.
std::vector<std::uint8_t> encodeStripBmp(const Image &strip);

} // namespace mirolan::engine
