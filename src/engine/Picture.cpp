/*
 * Tells a picture's format from its first bytes, refuses formats it can't read and pictures that
 * are too large, and passes the rest to the decoder for their format. decodePicture() first runs
 * inspectPicture() on the head of the data; that calls sniffPicture(), then the header check of
 * the format found, then compares the file's size with the limit. Decoding starts only if none of
 * these threw. The options carry the memory limit and the PNG decoder, which may be absent; PNG is
 * then refused like any other unsupported format.
 */
#include "engine/Picture.h"

#include "engine/Error.h"
#include "engine/PictureReaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace mirolan::engine {

namespace pictures {

Error pictureError(const std::string &path, std::string reason)
{
    return Error(Verb::LoadPicture, path, std::move(reason));
}

std::string cutReason(std::int64_t declared, std::int64_t actual)
{
    return "файл обрезан: по заголовку в нём " + std::to_string(declared) + " байт, а в действительности "
           + std::to_string(actual);
}

Image newPicture(int width, int height, const std::string &path)
{
    // Running out of memory, or a size the pixel vector can't hold, becomes an ordinary picture
    // error with the path in it, so a caller need handle only Error. An Error from the Image
    // constructor passes through unchanged.
    try {
        return Image(width, height);
    } catch (const std::bad_alloc &) {
        throw pictureError(path, "не хватило памяти");
    } catch (const std::length_error &) {
        throw pictureError(path, "не хватило памяти");
    }
}

namespace {

std::uint32_t be32(Bytes bytes, std::size_t at)
{
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a first byte of
    // 0x80 or more would be shifted into the sign bit. The caller makes sure that four bytes are
    // there. 00 00 02 80 reads as 640.
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16)
           | (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
}

} // namespace

void inspectPng(Bytes head, const std::string &path, const PictureOptions &options)
{
    // The signature, then IHDR first: its length 13, its name, width, height.
    constexpr std::size_t IhdrEnd = 8 + 4 + 4 + 8;
    // 24 bytes are needed: the comparison below reads bytes 8..15, and be32() reads bytes 16..23
    // without checks of its own. The signature itself isn't tested again here, as sniffPicture()
    // has matched it before inspectPicture() calls this.
    if (head.size() < IhdrEnd)
        throw pictureError(path, "файл обрезан: он кончается в заголовке PNG");
    static constexpr std::array<std::uint8_t, 8> Ihdr = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (!std::equal(Ihdr.begin(), Ihdr.end(), head.begin() + 8))
        throw pictureError(path, "в файле PNG нет заголовка IHDR на своём месте");
    const std::uint32_t width = be32(head, 16), height = be32(head, 20);
    // The upper bound also keeps the promise checkPictureSize() relies on, that both sides are
    // below 2^31.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        throw pictureError(path, "в заголовке PNG неверный размер рисунка " + std::to_string(width) + " × "
                                     + std::to_string(height));
    checkPictureSize(width, height, path, options);
}

} // namespace pictures

using namespace pictures;

std::string_view formatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Unknown:
        return {};
    case PictureFormat::Bmp:
        return "BMP";
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::Pnm:
        return "PBM/PGM/PPM";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::Svg:
        return "SVG";
    case PictureFormat::Xpm:
        return "XPM";
    case PictureFormat::Xbm:
        return "XBM";
    case PictureFormat::Ico:
        return "ICO";
    case PictureFormat::Cur:
        return "CUR";
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Tga:
        return "TGA";
    case PictureFormat::WebP:
        return "WebP";
    case PictureFormat::Tiff:
        return "TIFF";
    }
    return {};
}

namespace {

bool startsWith(Bytes bytes, std::string_view prefix)
{
    // The size is compared first, so memcmp never reads past the end of a short head.
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

bool isSpace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Text formats may start with a byte-order mark, blank lines and comments.
Bytes pastTextPreamble(Bytes bytes)
{
    if (startsWith(bytes, "\xef\xbb\xbf"))
        bytes = bytes.subspan(3);
    for (;;) {
        while (!bytes.empty() && isSpace(bytes[0]))
            bytes = bytes.subspan(1);
        // An XPM file opens with a comment that is its signature, so that one must stay in place
        // for sniffPicture() to find.
        if (!startsWith(bytes, "/*") || startsWith(bytes, "/* XPM"))
            return bytes;
        const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        const std::size_t end = text.find("*/", 2);
        if (end == std::string_view::npos)
            return bytes;
        bytes = bytes.subspan(end + 2);
    }
}

// A Truevision TGA has no signature at its start; its header's fields are few
// and narrow enough to be told apart from other data.
bool looksLikeTga(Bytes b)
{
    // The highest byte read below is b[17], so this check covers all the indexing that follows.
    if (b.size() < 18)
        return false;
    const int colourMapType = b[1], imageType = b[2], depth = b[16];
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9
                           || imageType == 10 || imageType == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const int mapDepth = b[7];
    // The depth of colour map entries counts only when a map is declared; without one the byte may
    // hold anything.
    const bool mapOk =
        colourMapType == 0
        || (colourMapType == 1 && (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32));
    // Both sides are stored low byte first: 80 02 reads as 0x80 | (0x02 << 8) = 640.
    const int width = b[12] | (b[13] << 8), height = b[14] | (b[15] << 8);
    return knownType && knownDepth && mapOk && width > 0 && height > 0 && (b[17] & 0xc0) == 0;
}

} // namespace

PictureFormat sniffPicture(std::span<const std::uint8_t> head)
{
    if (startsWith(head, "BM"))
        return PictureFormat::Bmp;
    if (startsWith(head, "\x89PNG\r\n\x1a\n"))
        return PictureFormat::Png;
    // The byte after the digit must be a space or a comment sign, so that text which merely begins
    // with "P1" isn't taken for a picture.
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6'
        && (isSpace(head[2]) || head[2] == '#'))
        return PictureFormat::Pnm;
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return PictureFormat::Gif;
    if (startsWith(head, "\xff\xd8\xff"))
        return PictureFormat::Jpeg;
    if (startsWith(head, "II*\0") || startsWith(head, "MM\0*"))
        return PictureFormat::Tiff;
    if (startsWith(head, "RIFF") && head.size() >= 12 && std::memcmp(head.data() + 8, "WEBP", 4) == 0)
        return PictureFormat::WebP;
    // The image count in bytes 4 and 5 must not be zero. This also lets through to the TGA test a
    // header that begins 00 00 02 00 00 00, which otherwise would be taken for a cursor.
    if (head.size() >= 6 && head[0] == 0 && head[1] == 0 && head[3] == 0 && (head[4] | head[5]) != 0) {
        if (head[2] == 1)
            return PictureFormat::Ico;
        if (head[2] == 2)
            return PictureFormat::Cur;
    }
    // A compressed SVG drawing.
    if (startsWith(head, "\x1f\x8b"))
        return PictureFormat::Svg;
    // The preamble is skipped only in this view; the TGA test below still gets the untouched head,
    // because its fields lie at fixed offsets.
    const Bytes text = pastTextPreamble(head);
    if (startsWith(text, "/* XPM") || startsWith(text, "! XPM2"))
        return PictureFormat::Xpm;
    if (startsWith(text, "#define"))
        return PictureFormat::Xbm;
    if (startsWith(text, "<"))
        return PictureFormat::Svg;
    // Comes last because it rests on plausible field values and not on a signature, so a format
    // with a firmer mark is recognised first.
    if (looksLikeTga(head))
        return PictureFormat::Tga;
    return PictureFormat::Unknown;
}

std::string unsupportedFormatReason(PictureFormat format, const PictureOptions &options)
{
    // The list of accepted formats follows the options: PNG is offered only when a decoder for it
    // was supplied.
    const std::string accepted = options.png ? "BMP, PNG, PBM/PGM/PPM" : "BMP, PBM/PGM/PPM";
    if (format == PictureFormat::Unknown)
        return "это не рисунок или его формат не поддерживается (подходят " + accepted + ")";
    return "формат " + std::string(formatName(format)) + " не поддерживается (подходят " + accepted + ")";
}

void checkPictureSize(std::int64_t width, std::int64_t height, const std::string &path,
                      const PictureOptions &options)
{
    const std::int64_t limitMb = options.allocationLimitMb;
    // Both sides are below 2^31, so their product fits; the bytes it takes
    // might not, so the limit is divided instead.
    const std::int64_t pixels = width * height;
    // A pixel takes 4 bytes, so a limit of 256 MB allows 67,108,864 pixels: 8192 × 8192 just
    // passes and 8193 × 8192 is refused. Without a positive limit, only a picture whose bytes
    // size_t can't count is over, which can happen where size_t has 32 bits.
    const bool over = limitMb > 0 ? pixels > limitMb * 1024 * 1024 / 4
                                  : std::uint64_t(pixels) > SIZE_MAX / sizeof(Rgb);
    if (over)
        throw pictureError(path, "рисунок " + std::to_string(width) + " × " + std::to_string(height)
                                     + " точек слишком велик, в памяти он занял бы больше "
                                     + std::to_string(limitMb) + " МБ");
}

PictureFormat inspectPicture(std::span<const std::uint8_t> head, std::int64_t fileSize,
                             const std::string &path, const PictureOptions &options)
{
    // `head` is only the start of the file, while `fileSize` is the length of the whole; the two
    // must not be mixed up when checking for a cut file.
    const PictureFormat format = sniffPicture(head);
    switch (format) {
    case PictureFormat::Bmp:
        inspectBmp(head, fileSize, path, options);
        break;
    case PictureFormat::Pnm:
        inspectPnm(head, fileSize, path, options);
        break;
    case PictureFormat::Png:
        if (options.png) {
            inspectPng(head, path, options);
            break;
        }
        // A PNG without a decoder ends in the same refusal as the formats that are recognised but
        // not read.
        [[fallthrough]];
    default:
        throw pictureError(path, unsupportedFormatReason(format, options));
    }
    // However small the picture it declares, a file over the limit would be
    // read whole into memory first.
    const std::int64_t limitMb = options.allocationLimitMb;
    // A file of exactly the limit still passes. The test comes after the format checks, so a large
    // file of an unsupported format is refused for its format.
    if (limitMb > 0 && fileSize > limitMb * 1024 * 1024)
        throw pictureError(path, "файл в " + std::to_string(fileSize)
                                     + " байт слишком велик для рисунка, можно не больше "
                                     + std::to_string(limitMb) + " МБ");
    return format;
}

Image decodePicture(std::span<const std::uint8_t> bytes, const std::string &path,
                    const PictureOptions &options)
{
    // Inspects no more than the first PictureHeadBytes but passes the full length as the file
    // size. It throws on refusal, so the switch below sees only formats that were accepted.
    const PictureFormat format = inspectPicture(bytes.first(std::min(bytes.size(), PictureHeadBytes)),
                                                std::int64_t(bytes.size()), path, options);
    switch (format) {
    case PictureFormat::Bmp:
        return decodeBmp(bytes, path, options);
    case PictureFormat::Pnm:
        return decodePnm(bytes, path, options);
    case PictureFormat::Png:
        // The decoder is known to be present: inspectPicture() throws for a PNG when options.png
        // is not set.
        return options.png(bytes, path);
    default:
        // Reached only if inspectPicture() starts to accept a format that has no case here; a new
        // format has to be added to both switches.
        throw Error::internal("рисунок формата, который не читается");
    }
}

} // namespace mirolan::engine
