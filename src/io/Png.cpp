#include "io/Png.h"

#include "engine/Error.h"
#include "engine/Picture.h"
#include "io/Platform.h"
#include "io/PngLibrary.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

namespace mirolan::io {

namespace {

// libpng, loaded by the first read that needs it: decoded() has made sure it
// is there before any other call.
const detail::PngLibrary &libpng()
{
    return *platform::pngLibrary();
}

// Everything a read keeps lives here, outside the function libpng may jump
// out of, so that no destructor is skipped by its longjmp.
struct PngRead
{
    std::span<const std::uint8_t> input;
    std::size_t at = 0;
    bool cut = false;
    bool outOfMemory = false;
    std::string error;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> pixels;  // RGBA, row after row
    std::vector<png_bytep> rows;

    PngRead() = default;
    PngRead(const PngRead &) = delete;
    PngRead &operator=(const PngRead &) = delete;
    ~PngRead() { libpng().destroyReadStruct(&png, info ? &info : nullptr, nullptr); }
};

// libpng's own words go to standard error, as its default handlers send them
// (mirolan-cli keeps them quiet unless asked: platform::libraryMessages); the
// reason of the refusal is ours.
void onError(png_structp png, png_const_charp message)
{
    auto *read = static_cast<PngRead *>(libpng().getErrorPtr(png));
    read->error = message ? message : "";
    if (std::FILE *words = platform::libraryMessages())
        std::fprintf(words, "libpng error: %s\n", read->error.c_str());
    libpng().longJump(png, 1);
}

void onWarning(png_structp, png_const_charp message)
{
    if (std::FILE *words = platform::libraryMessages())
        std::fprintf(words, "libpng warning: %s\n", message ? message : "");
}

void readBytes(png_structp png, png_bytep into, png_size_t length)
{
    auto *read = static_cast<PngRead *>(libpng().getIoPtr(png));
    if (read->input.size() - read->at < length) {
        read->cut = true;
        libpng().error(png, "the file ends before the picture does");
    }
    std::copy_n(read->input.begin() + std::ptrdiff_t(read->at), length, into);
    read->at += length;
}

// The whole read, as libpng wants it: false when libpng gave up.
bool readPng(PngRead &read)
{
    // libpng reports errors by longjmp alone; nothing with a destructor lives
    // in this frame.
    std::jmp_buf &landing = *libpng().setLongJumpFn(read.png, std::longjmp, sizeof(std::jmp_buf));
    if (setjmp(landing))  // NOLINT(modernize-avoid-setjmp-longjmp)
        return false;
    libpng().setReadFn(read.png, &read, readBytes);
    // A damaged chunk is an error whatever the chunk, as is what libpng would
    // otherwise only warn about.
    libpng().setCrcAction(read.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    libpng().setBenignErrors(read.png, 0);
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    libpng().setCheckForInvalidIndex(read.png, 1);
#endif
    libpng().readInfo(read.png, read.info);
    read.width = libpng().getImageWidth(read.png, read.info);
    read.height = libpng().getImageHeight(read.png, read.info);

    // Every kind to 8-bit RGBA: palettes and grey levels expanded, a tRNS
    // chunk made into alpha, 16-bit channels rounded, opaque kinds filled.
    libpng().setExpand(read.png);
    libpng().setScale16(read.png);
    libpng().setGrayToRgb(read.png);
    libpng().setFiller(read.png, 0xff, PNG_FILLER_AFTER);
    libpng().setInterlaceHandling(read.png);
    libpng().readUpdateInfo(read.png, read.info);
    if (libpng().getRowbytes(read.png, read.info) != std::size_t(read.width) * 4)
        libpng().error(read.png, "unexpected row size");

    try {
        read.pixels.resize(std::size_t(read.width) * std::size_t(read.height) * 4);
        read.rows.resize(read.height);
    } catch (const std::bad_alloc &) {
        read.outOfMemory = true;
        return false;
    }
    for (png_uint_32 y = 0; y < read.height; ++y)
        read.rows[y] = read.pixels.data() + std::size_t(y) * std::size_t(read.width) * 4;
    libpng().readImage(read.png, read.rows.data());
    // Up to the end chunk, every CRC on the way checked.
    libpng().readEnd(read.png, read.info);
    return true;
}

std::string reasonOf(const PngRead &read)
{
    if (read.cut)
        return "файл обрезан: он кончается раньше конца рисунка PNG";
    if (read.outOfMemory)
        return "не хватило памяти";
    const std::string &e = read.error;
    if (e.find("CRC") != std::string::npos)
        return "файл PNG повреждён: контрольная сумма блока не сходится (libpng: " + e + ")";
    if (e.find("palette index") != std::string::npos)
        return "у точки рисунка PNG цвет вне палитры (libpng: " + e + ")";
    return "файл PNG повреждён (libpng: " + e + ")";
}

} // namespace

namespace {

engine::Image decoded(std::span<const std::uint8_t> bytes, const std::string &path, bool keepAlpha)
{
    if (!platform::pngLibrary())
        throw engine::Error(engine::Verb::LoadPicture, path,
                            "не удалось загрузить библиотеку libpng16.so.16, которая читает PNG");
    PngRead read;
    read.input = bytes;
    read.png = libpng().createReadStruct(PNG_LIBPNG_VER_STRING, &read, onError, onWarning);
    if (read.png)
        read.info = libpng().createInfoStruct(read.png);
    if (!read.png || !read.info)
        throw engine::Error(engine::Verb::LoadPicture, path, "не хватило памяти");
    if (!readPng(read))
        throw engine::Error(engine::Verb::LoadPicture, path, reasonOf(read));

    engine::Image picture;
    try {
        picture = engine::Image(int(read.width), int(read.height));
    } catch (const std::bad_alloc &) {
        throw engine::Error(engine::Verb::LoadPicture, path, "не хватило памяти");
    }
    const png_byte *in = read.pixels.data();
    for (int y = 0; y < picture.height(); ++y) {
        engine::Rgb *out = picture.row(y);
        for (int x = 0; x < picture.width(); ++x, in += 4) {
            out[x] = keepAlpha ? (engine::Rgb(in[3]) << 24) | (engine::Rgb(in[0]) << 16)
                                     | (engine::Rgb(in[1]) << 8) | in[2]
                               : engine::overBackground(in[0], in[1], in[2], in[3]);
        }
    }
    return picture;
}

} // namespace

engine::Image decodePng(std::span<const std::uint8_t> bytes, const std::string &path)
{
    return decoded(bytes, path, false);
}

engine::Image decodePngWithAlpha(std::span<const std::uint8_t> bytes, const std::string &path)
{
    return decoded(bytes, path, true);
}

} // namespace mirolan::io
