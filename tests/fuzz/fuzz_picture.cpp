// Picture loading: any bytes either are refused with an Error or give a
// picture in the strip's format, the same one every time they are decoded.

#include "fuzz/FuzzSupport.h"

#include "core/GlyphStrip.h"
#include "io/Error.h"
#include "io/Picture.h"

#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString path = QStringLiteral("fuzz.bmp");
    mirolan::engine::Image first;
    try {
        first = mirolan::io::decodePicture(bytes, path);
    } catch (const mirolan::Error &error) {
        if (!error.message().startsWith(QStringLiteral("Не удалось загрузить рисунок fuzz.bmp: ")))
            fuzz::fail("a refusal that does not name the picture");
        return 0;
    }
    if (first.isEmpty())
        fuzz::fail("an accepted picture without pixels");
    // Pixels left to chance would differ between two decodings of the same bytes.
    if (mirolan::io::decodePicture(bytes, path) != first)
        fuzz::fail("the same bytes decoded to two pictures");
    return 0;
}
