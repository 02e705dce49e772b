// Picture loading: any bytes either are refused with an Error or give a
// picture in the strip's format, the same one every time they are decoded.
// An accepted BMP without run-length coding, or PBM/PGM/PPM, is what Qt's own
// reader makes of the same bytes, wherever that reader takes them too (but
// for a comment ended by a carriage return alone, which Qt runs on); an
// accepted PNG cut anywhere before the end of its end chunk is refused.

#include "fuzz/FuzzSupport.h"

#include "core/ImageView.h"
#include "engine/Picture.h"
#include "io/Picture.h"
#include "support/PlainIo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cctype>
#include <cstddef>
#include <cstdint>

namespace {

using mirolan::engine::Image;
using mirolan::engine::PictureFormat;

bool refused(QByteArrayView bytes)
{
    try {
        mirolan::io::decodePicture(fixtures::bytesOf(bytes), "cut.png");
    } catch (const mirolan::engine::Error &) {
        return true;
    }
    return false;
}

// Whether a comment of a PBM/PGM/PPM ends at a carriage return that no
// newline follows: the format ends it there, Qt's reader only at a newline,
// and reads the rest of that line as part of the comment.
bool endsCommentAtCarriageReturn(QByteArrayView bytes)
{
    for (qsizetype at = bytes.indexOf('#'); at >= 0; at = bytes.indexOf('#', at + 1)) {
        while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
            ++at;
        if (at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] != '\n')
            return true;
    }
    return false;
}

// The picture Qt's reader of `format` decodes, laid on the background as
// import lays it; null where Qt refuses it.
QImage decodedByQt(QByteArrayView bytes, const char *format, bool bmp32)
{
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull() || !image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    image = image.convertToFormat(QImage::Format_ARGB32);
    bool covered = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered = covered || qAlpha(image.pixel(x, y)) != 0;
    QImage shown(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            shown.setPixel(x, y,
                           bmp32 && !covered
                               ? (p | 0xff000000u)
                               : mirolan::engine::overBackground(qRed(p), qGreen(p), qBlue(p), qAlpha(p)));
        }
    }
    return shown;
}

// The largest value a PGM's or PPM's header declares, or -1.
int pnmLargestValue(QByteArrayView bytes)
{
    qsizetype at = 2;
    int value = -1;
    for (int field = 0; field < 3; ++field) {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
                    ++at;
            } else if (std::isspace(static_cast<unsigned char>(bytes[at])) != 0) {
                ++at;
            } else {
                break;
            }
        }
        value = 0;
        const qsizetype start = at;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && value < 70000)
            value = value * 10 + (bytes[at++] - '0');
        if (at == start)
            return -1;
    }
    return value;
}

bool sameAs(const Image &ours, const QImage &theirs)
{
    if (ours.width() != theirs.width() || ours.height() != theirs.height())
        return false;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            if (ours.pixel(x, y) != theirs.pixel(x, y))
                return false;
    return true;
}

void compareWithOtherReaders(QByteArrayView bytes, const Image &ours)
{
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                                            std::size_t(bytes.size()));
    const PictureFormat format =
        mirolan::engine::sniffPicture(raw.first(std::min<std::size_t>(raw.size(), 64)));
    if (format == PictureFormat::Bmp) {
        const bool os2 = raw[14] == 12;
        const int bits = os2 ? raw[24] : raw[28];
        const int compression = os2 ? 0 : raw[30];
        // Qt's reader leaves what a run-length stream skips to chance, and
        // moves a bit field to the top of its byte where the engine scales
        // it to 255.
        if (compression == 1 || compression == 2 || compression == 3 || bits == 16)
            return;
        const QImage theirs = decodedByQt(bytes, "bmp", bits == 32);
        if (!theirs.isNull() && !sameAs(ours, theirs))
            fuzz::fail("a BMP decoded otherwise than Qt's reader decodes it");
    } else if (format == PictureFormat::Pnm) {
        if (endsCommentAtCarriageReturn(bytes))
            return;
        const char type = char(raw[1]);
        // Plain PBM digits may run together, which Qt's reader takes for one
        // number; samples of a largest value other than 255 Qt scales by
        // another rule than the engine's.
        if (type == '1' || (type != '4' && pnmLargestValue(bytes) != 255))
            return;
        const char *name = type == '1' || type == '4' ? "pbm" : type == '2' || type == '5' ? "pgm" : "ppm";
        const QImage theirs = decodedByQt(bytes, name, false);
        if (!theirs.isNull() && !sameAs(ours, theirs))
            fuzz::fail("a PBM/PGM/PPM decoded otherwise than Qt's reader decodes it");
    } else if (format == PictureFormat::Png) {
        const qsizetype end = bytes.toByteArray().lastIndexOf("IEND") + 8;
        if (end < 8)
            fuzz::fail("a PNG accepted without its end chunk");
        for (const qsizetype cut : {end - 1, end / 2, qsizetype(33)}) {
            if (cut > 0 && cut < end && !refused(bytes.first(cut)))
                fuzz::fail("a PNG accepted cut before its end");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString path = QStringLiteral("fuzz.bmp");
    Image first;
    try {
        first = mirolan::io::decodePicture(fixtures::bytesOf(bytes), fixtures::local(path));
    } catch (const mirolan::engine::Error &error) {
        if (!mirolan::messageOf(error).startsWith(QStringLiteral("Не удалось загрузить рисунок fuzz.bmp: ")))
            fuzz::fail("a refusal that does not name the picture");
        return 0;
    }
    if (first.isEmpty())
        fuzz::fail("an accepted picture without pixels");
    // Pixels left to chance would differ between two decodings of the same bytes.
    if (mirolan::io::decodePicture(fixtures::bytesOf(bytes), fixtures::local(path)) != first)
        fuzz::fail("the same bytes decoded to two pictures");
    compareWithOtherReaders(bytes, first);
    return 0;
}
