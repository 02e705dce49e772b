// PBM, PGM and PPM pictures, plain (numbers in text) and raw (bytes). The
// header is read by hand and held against the file: a file that ends before
// its last pixel, a pixel above the header's largest value or a value that is
// not a number is refused, never filled in.

#include "engine/PictureReaders.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace mirolan::engine::pictures {

namespace {

std::string str(std::int64_t n)
{
    return std::to_string(n);
}

bool isSpace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Past white space and comments, which run from '#' to the end of their line.
std::size_t skipBlanks(Bytes bytes, std::size_t at)
{
    while (at < bytes.size()) {
        if (isSpace(bytes[at])) {
            ++at;
        } else if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
                ++at;
        } else {
            break;
        }
    }
    return at;
}

// Where the next word (a run of anything but white space and comments) ends.
std::size_t wordEnd(Bytes bytes, std::size_t at)
{
    while (at < bytes.size() && !isSpace(bytes[at]) && bytes[at] != '#')
        ++at;
    return at;
}

std::string wordText(Bytes bytes, std::size_t from, std::size_t to)
{
    constexpr std::size_t Shown = 20;
    std::string text(reinterpret_cast<const char *>(bytes.data() + from), std::min(to - from, Shown));
    // Only printable ASCII goes into a message.
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            c = '?';
    return to - from > Shown ? text + "…" : text;
}

// The value of a word of decimal digits, or none when it is not one; values
// past `cap` are taken as cap + 1.
std::optional<std::int64_t> number(Bytes bytes, std::size_t from, std::size_t to, std::int64_t cap)
{
    if (from == to)
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (!isDigit(bytes[i]))
            return std::nullopt;
        value = std::min(value * 10 + (bytes[i] - '0'), cap + 1);
    }
    return value;
}

struct PnmHeader
{
    char type = 0;  // '1' … '6'
    std::int64_t width = 0, height = 0;
    std::int64_t maxValue = 1;
    std::size_t dataAt = 0;  // the first byte of the pixels, or of their text

    bool plain() const { return type <= '3'; }
    int channels() const { return type == '3' || type == '6' ? 3 : 1; }
    int sampleBytes() const { return maxValue > 255 ? 2 : 1; }
    const char *name() const
    {
        return type == '1' || type == '4' ? "PBM" : type == '2' || type == '5' ? "PGM" : "PPM";
    }
};

constexpr std::int64_t MaxSide = 0x7fffffff;

// The header of a file starting with `bytes`, or none when they end inside it
// and `whole` says more of the file follows.
std::optional<PnmHeader> readHeader(Bytes bytes, bool whole, const std::string &path)
{
    PnmHeader header;
    header.type = char(bytes[1]);
    const bool bitmap = header.type == '1' || header.type == '4';
    std::size_t at = 2;
    std::int64_t fields[3] = {0, 0, 1};
    const char *what[3] = {"ширина", "высота", "наибольшее значение точки"};
    const int count = bitmap ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        at = skipBlanks(bytes, at);
        const std::size_t end = wordEnd(bytes, at);
        const std::optional<std::int64_t> value = number(bytes, at, end, MaxSide);
        if (!value && at != end)
            throw pictureError(path, std::string("в заголовке ") + header.name() + " " + what[i] + " «"
                                         + wordText(bytes, at, end) + "» не число");
        // Digits up to the end may go on in the rest of the file.
        if (end == bytes.size()) {
            if (!whole)
                return std::nullopt;
            throw pictureError(path, std::string("файл обрезан: он кончается в заголовке ") + header.name());
        }
        fields[i] = value.value_or(0);  // none only where the bytes ended, above
        at = end;
    }
    header.width = fields[0];
    header.height = fields[1];
    header.maxValue = fields[2];
    if (header.width <= 0 || header.height <= 0 || header.width > MaxSide || header.height > MaxSide)
        throw pictureError(path, std::string("в заголовке ") + header.name() + " неверный размер рисунка "
                                     + str(header.width) + " × " + str(header.height));
    if (header.maxValue <= 0 || header.maxValue > 65535)
        throw pictureError(path, std::string("в заголовке ") + header.name() + " наибольшее значение точки "
                                     + (header.maxValue > 65535 ? "больше 65535" : str(header.maxValue))
                                     + ", а бывает от 1 до 65535");
    if (header.plain()) {
        header.dataAt = at;
    } else {
        // Raw pixels follow one white-space character after the last number.
        if (at < bytes.size() && !isSpace(bytes[at]))
            throw pictureError(path, std::string("в заголовке ") + header.name()
                                         + " после последнего числа нет пробела перед точками");
        header.dataAt = at + 1;
    }
    return header;
}

std::int64_t rawRowBytes(const PnmHeader &header)
{
    if (header.type == '4')
        return (header.width + 7) / 8;
    return header.width * header.channels() * header.sampleBytes();
}

void checkRawLength(const PnmHeader &header, std::int64_t length, const std::string &path)
{
    if (header.plain())
        return;  // its numbers are counted as they are read
    const std::int64_t row = rawRowBytes(header);
    const std::int64_t have = length - std::int64_t(header.dataAt);
    if (have < 0 || row > have / header.height)
        throw pictureError(path, cutReason(std::int64_t(header.dataAt) + row * header.height, length));
}

Rgb pixelOf(const PnmHeader &header, const std::int64_t *values)
{
    const auto level = [&header](std::int64_t value) {
        return sampleToByte(std::uint32_t(value), std::uint32_t(header.maxValue));
    };
    switch (header.type) {
    case '1':
    case '4':
        return values[0] != 0 ? Ink : Background;
    case '2':
    case '5': {
        const int grey = level(values[0]);
        return rgb(grey, grey, grey);
    }
    default:
        return rgb(level(values[0]), level(values[1]), level(values[2]));
    }
}

std::string valueTooLarge(const PnmHeader &header, int x, int y, std::int64_t value)
{
    return std::string("у точки (") + str(x) + ", " + str(y) + ") " + header.name() + " значение "
           + str(value) + " больше наибольшего " + str(header.maxValue) + " по заголовку";
}

// A plain PBM's pixels are single characters "0" or "1", with or without
// blanks between them: "101" is three pixels.
Image decodePlainBitmap(Bytes file, const PnmHeader &header, const std::string &path)
{
    const int width = int(header.width), height = int(header.height);
    Image picture = newPicture(width, height, path);
    const std::int64_t total = header.width * header.height;
    std::size_t at = header.dataAt;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            at = skipBlanks(file, at);
            if (at == file.size())
                throw pictureError(path, "файл обрезан: в нём " + str(std::int64_t(y) * width + x)
                                             + " значений точек из " + str(total));
            if (file[at] != '0' && file[at] != '1')
                throw pictureError(path, "у точки (" + str(x) + ", " + str(y) + ") PBM значение «"
                                             + wordText(file, at, wordEnd(file, at)) + "» — не 0 и не 1");
            picture.setPixel(x, y, file[at] == '1' ? Ink : Background);
            ++at;
        }
    }
    // A file cut short would end right after a pixel: the last one must be
    // followed by a blank, as the last number of any plain file.
    if (at == file.size())
        throw pictureError(path, "файл обрезан: он кончается в значении точки (" + str(width - 1) + ", "
                                     + str(height - 1) + "), без пробела или конца строки после него");
    if (!isSpace(file[at]) && file[at] != '#')
        throw pictureError(path, "после последней точки PBM стоит «" + wordText(file, at, wordEnd(file, at))
                                     + "», а не пробел или конец строки");
    return picture;
}

Image decodePlain(Bytes file, const PnmHeader &header, const std::string &path)
{
    if (header.type == '1')
        return decodePlainBitmap(file, header, path);
    const int width = int(header.width), height = int(header.height), channels = header.channels();
    Image picture = newPicture(width, height, path);
    const std::int64_t total = header.width * header.height * channels;
    std::int64_t read = 0;
    std::size_t at = header.dataAt;
    std::int64_t values[3] = {};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c, ++read) {
                at = skipBlanks(file, at);
                if (at == file.size())
                    throw pictureError(path, "файл обрезан: в нём " + str(read) + " значений точек из "
                                                 + str(total));
                const std::size_t end = wordEnd(file, at);
                const std::optional<std::int64_t> value = number(file, at, end, header.maxValue);
                if (!value)
                    throw pictureError(path, "у точки (" + str(x) + ", " + str(y) + ") " + header.name()
                                                 + " значение «" + wordText(file, at, end) + "» — не число");
                if (*value > header.maxValue)
                    throw pictureError(path, valueTooLarge(header, x, y, *value));
                // A number that runs to the end of the file may have been cut
                // short there: the last one must be followed by a blank.
                if (end == file.size())
                    throw pictureError(path, "файл обрезан: он кончается в значении точки (" + str(x) + ", "
                                                 + str(y) + "), без пробела или конца строки после него");
                values[c] = *value;
                at = end;
            }
            picture.setPixel(x, y, pixelOf(header, values));
        }
    }
    return picture;
}

Image decodeRaw(Bytes file, const PnmHeader &header, const std::string &path)
{
    const int width = int(header.width), height = int(header.height), channels = header.channels();
    const int sample = header.sampleBytes();
    const std::int64_t stride = rawRowBytes(header);
    Image picture = newPicture(width, height, path);
    std::int64_t values[3] = {};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *in = file.data() + header.dataAt + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < width; ++x) {
            if (header.type == '4') {
                values[0] = (in[x / 8] >> (7 - x % 8)) & 1;
            } else {
                for (int c = 0; c < channels; ++c) {
                    const std::uint8_t *s =
                        in + (std::size_t(x) * std::size_t(channels) + std::size_t(c)) * std::size_t(sample);
                    values[c] = sample == 2 ? (s[0] << 8) | s[1] : s[0];
                    if (values[c] > header.maxValue)
                        throw pictureError(path, valueTooLarge(header, x, y, values[c]));
                }
            }
            picture.setPixel(x, y, pixelOf(header, values));
        }
    }
    return picture;
}

} // namespace

void inspectPnm(Bytes head, std::int64_t fileSize, const std::string &path, const PictureOptions &options)
{
    const std::optional<PnmHeader> header =
        readHeader(head, std::cmp_greater_equal(head.size(), fileSize), path);
    if (!header)
        return;  // a header longer than the first bytes: judged when the file is decoded
    checkPictureSize(header->width, header->height, path, options);
    checkRawLength(*header, fileSize, path);
}

Image decodePnm(Bytes file, const std::string &path, const PictureOptions &options)
{
    const PnmHeader header = *readHeader(file, true, path);
    checkPictureSize(header.width, header.height, path, options);
    checkRawLength(header, std::int64_t(file.size()), path);
    return header.plain() ? decodePlain(file, header, path) : decodeRaw(file, header, path);
}

} // namespace mirolan::engine::pictures
