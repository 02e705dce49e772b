#include "core/GlyphStrip.h"

#include "engine/Error.h"
#include "engine/Zoom.h"

#include <string>

namespace mirolan {

namespace {

QImage filledImage(int width, int height)
{
    QImage image(width, height, PixelFormat);
    // A newly sized QImage has uninitialised pixels, so the fill is what makes it blank.
    image.fill(Background);
    return image;
}

} // namespace

void requireFormat(const QImage &image)
{
    // Only the format decides; the size merely goes into the message.
    if (image.format() != PixelFormat)
        throw engine::Error::internal(
            "изображение " + std::to_string(image.width()) + " × " + std::to_string(image.height())
            + " (формат " + std::to_string(int(image.format())) + ") вместо изображения в формате RGB32");
}

QImage newStrip()
{
    return filledImage(StripWidth, StripHeight);
}

QImage newScratch()
{
    return filledImage(ScratchWidth, ScratchHeight);
}

QString readoutText(QPoint zoom)
{
    return QString::fromStdString(engine::readoutText(zoom.x(), zoom.y()));
}

QString cellReadout(QPoint cell)
{
    return QString::fromStdString(engine::readoutText(engine::Cell{cell.x(), cell.y()}));
}

} // namespace mirolan
