#include "png/Decode.h"

#include "engine/Error.h"
#include "engine/Picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <exception>

namespace mirolan::png {

namespace {

// Everything a read keeps lives here, outside the function libpng may jump
// out of, so that no destructor is skipped by its longjmp.
struct Read
{
    std::span<const std::uint8_t> input;
    std::size_t at = 0;
    std::FILE *words = nullptr;
    bool cut = false;
    bool outOfMemory = false;
    std::string error;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    // A palette picture's colours and their alphas (255 past the tRNS chunk).
    bool palette = false;
    int colours = 0;
    std::array<png_color, 256> colour{};
    std::array<png_byte, 256> alpha{};
    // Decoded in place: libpng writes each row into the picture's own row,
    // as RGBA bytes or one palette index a byte, made into pixels after.
    engine::Image picture;

    Read() = default;
    Read(const Read &) = delete;
    Read &operator=(const Read &) = delete;
    ~Read() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void onError(png_structp png, png_const_charp message)
{
    auto *read = static_cast<Read *>(png_get_error_ptr(png));
    read->error = message ? message : "";
    if (read->words)
        std::fprintf(read->words, "libpng error: %s\n", read->error.c_str());
    png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message)
{
    auto *read = static_cast<Read *>(png_get_error_ptr(png));
    if (read->words)
        std::fprintf(read->words, "libpng warning: %s\n", message ? message : "");
}

void readBytes(png_structp png, png_bytep into, png_size_t length)
{
    auto *read = static_cast<Read *>(png_get_io_ptr(png));
    if (read->input.size() - read->at < length) {
        read->cut = true;
        png_error(png, "the file ends before the picture does");
    }
    std::copy_n(read->input.begin() + std::ptrdiff_t(read->at), length, into);
    read->at += length;
}

png_bytep rowBytes(Read &read, png_uint_32 y)
{
    return reinterpret_cast<png_bytep>(read.picture.row(int(y)));  // NOLINT(*-reinterpret-cast)
}

// The picture libpng decodes into, or false where there is no memory for it.
// Apart from readPng, which WebAssembly's exceptions and setjmp may not
// share.
bool makePicture(Read &read) noexcept
{
    try {
        read.picture = engine::Image(int(read.width), int(read.height));
        return true;
    } catch (const std::exception &) {  // bad_alloc, or a length past what a vector holds
        read.outOfMemory = true;
        return false;
    }
}

// The whole read, as libpng wants it: false when libpng gave up.
bool readPng(Read &read)
{
    // libpng reports errors by longjmp alone; nothing with a destructor lives
    // in this frame.
    std::jmp_buf &landing = *png_set_longjmp_fn(read.png, std::longjmp, sizeof(std::jmp_buf));
    if (setjmp(landing))  // NOLINT(modernize-avoid-setjmp-longjmp)
        return false;
    png_set_read_fn(read.png, &read, readBytes);
    // A damaged chunk is an error whatever the chunk, as is what libpng would
    // otherwise only warn about.
    png_set_crc_action(read.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(read.png, 0);
    png_read_info(read.png, read.info);
    read.width = png_get_image_width(read.png, read.info);
    read.height = png_get_image_height(read.png, read.info);

    read.palette = png_get_color_type(read.png, read.info) == PNG_COLOR_TYPE_PALETTE;
    std::size_t pixelBytes = 4;
    if (read.palette) {
        // The indices as they are, one a byte, looked up here: libpng's own
        // expansion takes an index past the palette for black.
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(read.png, read.info, &colours, &count) == 0 || count <= 0 || count > 256)
            png_error(read.png, "palette picture without a palette");
        read.colours = count;
        std::copy_n(colours, count, read.colour.begin());
        read.alpha.fill(255);
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(read.png, read.info, &alphas, &alphaCount, nullptr) != 0 && alphas)
            std::copy_n(alphas, std::clamp(alphaCount, 0, 256), read.alpha.begin());
        png_set_packing(read.png);
#ifdef PNG_READ_CHECK_FOR_INVALID_INDEX_SUPPORTED
        // Newer releases of libpng check the indices as well, in words of
        // their own and not at every depth: the check here is the one that
        // speaks, the same with every libpng.
        png_set_check_for_invalid_index(read.png, 0);
#endif
        pixelBytes = 1;
    } else {
        // Every other kind to 8-bit RGBA: grey levels expanded, a tRNS chunk
        // made into alpha, opaque kinds filled, 16-bit channels scaled by
        // libpng, whose scaling is round(v * 255 / 65535), the engine's
        // sampleToByte of every other format, for each of the 65536 values.
        png_set_expand(read.png);
        png_set_scale_16(read.png);
        png_set_gray_to_rgb(read.png);
        png_set_filler(read.png, 0xff, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(read.png);
    png_read_update_info(read.png, read.info);
    if (png_get_rowbytes(read.png, read.info) != std::size_t(read.width) * pixelBytes)
        png_error(read.png, "unexpected row size");

    if (!makePicture(read))
        return false;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < read.height; ++y)
            png_read_row(read.png, rowBytes(read, y), nullptr);
    // Up to the end chunk, every CRC on the way checked.
    png_read_end(read.png, read.info);
    return true;
}

std::string reasonOf(const Read &read)
{
    if (read.cut)
        return "файл обрезан: он кончается раньше конца рисунка PNG";
    if (read.outOfMemory)
        return "не хватило памяти";
    const std::string &e = read.error;
    if (e.find("CRC") != std::string::npos)
        return "файл PNG повреждён: контрольная сумма блока не сходится (libpng: " + e + ")";
    return "файл PNG повреждён (libpng: " + e + ")";
}

// The bytes libpng left in each row made into pixels, in place: RGBA from the
// left, each pixel's four bytes where the pixel goes; indices from the right,
// each pixel written where only indices already read lay.
void makePixels(Read &read, const std::string &path)
{
    engine::Image &picture = read.picture;
    for (int y = 0; y < picture.height(); ++y) {
        engine::Rgb *out = picture.row(y);
        const png_byte *in = rowBytes(read, png_uint_32(y));
        if (read.palette) {
            for (int x = picture.width() - 1; x >= 0; --x) {
                const int index = in[x];
                if (index >= read.colours)
                    throw engine::Error(engine::Verb::LoadPicture, path,
                                        "у точки (" + std::to_string(x) + ", " + std::to_string(y)
                                            + ") рисунка PNG цвет " + std::to_string(index)
                                            + " вне палитры из " + std::to_string(read.colours));
                const png_color &c = read.colour[std::size_t(index)];
                out[x] = engine::overBackground(c.red, c.green, c.blue, read.alpha[std::size_t(index)]);
            }
        } else {
            for (int x = 0; x < picture.width(); ++x, in += 4)
                out[x] = engine::overBackground(in[0], in[1], in[2], in[3]);
        }
    }
}

} // namespace

engine::Image decode(std::span<const std::uint8_t> bytes, const std::string &path, std::FILE *words)
{
    Read read;
    read.input = bytes;
    read.words = words;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, onError, onWarning);
    if (read.png)
        read.info = png_create_info_struct(read.png);
    if (!read.png || !read.info)
        throw engine::Error(engine::Verb::LoadPicture, path, "не хватило памяти");
    if (!readPng(read))
        throw engine::Error(engine::Verb::LoadPicture, path, reasonOf(read));
    makePixels(read, path);
    return std::move(read.picture);
}

} // namespace mirolan::png
