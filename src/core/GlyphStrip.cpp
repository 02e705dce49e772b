#include "core/GlyphStrip.h"

#include "core/Error.h"
#include "core/ImageView.h"
#include "engine/Zoom.h"

#include <algorithm>

namespace mirolan {

namespace {

QImage filledImage(int width, int height)
{
    QImage image(width, height, PixelFormat);
    image.fill(Background);
    return image;
}

[[noreturn]] void refuseImage(const QImage &image, const QString &expected)
{
    throw Error(QStringLiteral("Внутренняя ошибка: изображение %1 × %2 (формат %3) вместо %4")
                    .arg(image.width())
                    .arg(image.height())
                    .arg(int(image.format()))
                    .arg(expected));
}

// Puts the pixels of `from` back into `image`, of the same size and format.
void copyBack(const engine::Image &from, QImage &image)
{
    for (int y = 0; y < from.height(); ++y)
        std::copy(from.row(y), from.row(y) + from.width(), reinterpret_cast<QRgb *>(image.scanLine(y)));
}

} // namespace

void requireStrip(const QImage &strip)
{
    if (strip.width() != StripWidth || strip.height() != StripHeight || strip.format() != PixelFormat)
        refuseImage(strip,
                    QStringLiteral("полосы глифов %1 × %2 в формате RGB32").arg(StripWidth).arg(StripHeight));
}

void requireFormat(const QImage &image)
{
    if (image.format() != PixelFormat)
        refuseImage(image, QStringLiteral("изображения в формате RGB32"));
}

QImage newStrip()
{
    return filledImage(StripWidth, StripHeight);
}
QImage newScratch()
{
    return filledImage(ScratchWidth, ScratchHeight);
}

void blankStrip(QImage &strip)
{
    requireStrip(strip);
    strip.fill(Background);
}

void blankScratch(QImage &scratch)
{
    requireFormat(scratch);
    engine::Image blanked = engineImage(scratch);
    engine::blankScratch(blanked);
    copyBack(blanked, scratch);
}

void copyWindow(const QImage &scratch, int sx, int sy, QImage &strip)
{
    requireStrip(strip);
    requireFormat(scratch);
    engine::Image window = engine::newStrip();
    engine::copyWindow(engineImage(scratch), sx, sy, window);
    copyBack(window, strip);
}

QString readoutText(QPoint zoom)
{
    return QString::fromStdString(engine::readoutText(zoom.x(), zoom.y()));
}

} // namespace mirolan
