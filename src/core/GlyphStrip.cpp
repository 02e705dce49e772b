#include "core/GlyphStrip.h"

#include "core/Error.h"

#include <algorithm>

namespace mirolan {

namespace {

QImage filledImage(int width, int height)
{
    QImage image(width, height, PixelFormat);
    image.fill(Background);
    return image;
}

void fillRect(QImage &image, int width, int height, QRgb colour)
{
    width = std::min(width, image.width());
    height = std::min(height, image.height());
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + width, colour);
    }
}

[[noreturn]] void refuseImage(const QImage &image, const QString &expected)
{
    throw Error(QStringLiteral("Внутренняя ошибка: изображение %1 × %2 (формат %3) вместо %4")
                    .arg(image.width())
                    .arg(image.height())
                    .arg(int(image.format()))
                    .arg(expected));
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
    fillRect(scratch, ScratchBlankWidth, ScratchHeight, Background);
}

void copyWindow(const QImage &scratch, int sx, int sy, QImage &strip)
{
    requireStrip(strip);
    requireFormat(scratch);
    // The part of the window that lies on the scratch image, in strip coordinates.
    const int x0 = std::clamp(-sx, 0, strip.width());
    const int x1 = std::clamp(scratch.width() - sx, x0, strip.width());
    for (int y = 0; y < strip.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(strip.scanLine(y));
        const int srcY = sy + y;
        if (srcY < 0 || srcY >= scratch.height() || x0 == x1) {
            std::fill(out, out + strip.width(), Background);
            continue;
        }
        const auto *in = reinterpret_cast<const QRgb *>(scratch.constScanLine(srcY)) + (sx + x0);
        std::fill(out, out + x0, Background);
        std::copy(in, in + (x1 - x0), out + x0);
        std::fill(out + x1, out + strip.width(), Background);
    }
}

QString readoutText(QPoint zoom)
{
    const QPoint cell = zoomToCell(zoom);
    return QStringLiteral("X:%1;Y:%2").arg(cell.x() + 1).arg(cell.y() + 1);
}

} // namespace mirolan
