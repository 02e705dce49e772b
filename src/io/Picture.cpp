#include "io/Picture.h"

#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Picture.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"
#include "png/Decode.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#ifndef MIROLAN_PICTURE_LIMIT_MB
#define MIROLAN_PICTURE_LIMIT_MB 256
#endif

namespace mirolan::io {

namespace {

// An environment variable's number as Qt reads one (qEnvironmentVariableIntValue):
// at most 13 characters, blanks around it, a sign, and C's bases: "0x" hex, a
// leading 0 octal; a number that is no int is none.
std::optional<int> environmentNumber(const char *name)
{
    const char *text = std::getenv(name);
    if (!text || std::strlen(text) > 13)
        return std::nullopt;
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char *at = text;
    while (blank(*at))
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    int base = 10;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X') && std::isxdigit(static_cast<unsigned char>(at[2]))) {
        base = 16;
        at += 2;
    } else if (at[0] == '0') {
        base = 8;
    }
    long long value = 0;
    bool digits = false;
    for (;; ++at) {
        int digit = 0;
        if (*at >= '0' && *at <= '9')
            digit = *at - '0';
        else if (*at >= 'a' && *at <= 'f')
            digit = *at - 'a' + 10;
        else if (*at >= 'A' && *at <= 'F')
            digit = *at - 'A' + 10;
        else
            break;
        if (digit >= base)
            break;
        // 13 characters hold no more than 16^11: no overflow of a long long.
        value = value * base + digit;
        digits = true;
    }
    while (blank(*at))
        ++at;
    if (!digits || *at != '\0')
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

// The limit is Qt's image readers' own, as QImageReader::allocationLimit()
// reads it: its default, or the number of megabytes in QT_IMAGEIO_MAXALLOC
// when that is one, read as the program runs.
engine::PictureOptions pictureOptions()
{
    engine::PictureOptions options;
    options.allocationLimitMb = MIROLAN_PICTURE_LIMIT_MB;
    if (const std::optional<int> limit = environmentNumber("QT_IMAGEIO_MAXALLOC"); limit && *limit >= 0)
        options.allocationLimitMb = *limit;
    options.png = [](std::span<const std::uint8_t> bytes, const std::string &path) {
        return png::decode(bytes, path, platform::libraryMessages());
    };
    return options;
}

engine::Image decoded(std::span<const std::uint8_t> bytes, const std::string &name,
                      const engine::PictureOptions &options)
{
    try {
        return engine::decodePicture(bytes, name, options);
    } catch (const std::bad_alloc &) {
        throw engine::Error(engine::Verb::LoadPicture, name, "не хватило памяти");
    }
}

} // namespace

engine::Image decodePicture(std::span<const std::uint8_t> bytes, const std::string &path)
{
    return decoded(bytes, detail::nativeName(path), pictureOptions());
}

engine::Image loadPicture(const std::string &path)
{
    const std::unique_ptr<InputFile> file = openRegularFile(path);
    const std::int64_t size = file->size();
    const engine::PictureOptions options = pictureOptions();
    const std::string name = detail::nativeName(path);

    // The first bytes tell the format and hold the headers: a file that is
    // not a picture read here, or whose header is refused, costs no more.
    const Bytes head = readAt(*file, 0, std::int64_t(engine::PictureHeadBytes));
    const auto headSize = std::int64_t(head.size());
    engine::inspectPicture(head, std::max(size, headSize), name, options);
    if (size <= headSize)
        return decoded(head, name, options);
    // What the file holds now, up to the size it had: a file that shrank
    // meanwhile is judged as it is.
    return decoded(readAt(*file, 0, size), name, options);
}

void saveStripBmp(const std::string &path, const engine::Image &strip)
{
    writeWholeFile(path, engine::encodeStripBmp(strip));
}

} // namespace mirolan::io
