#include "core/GlyphStrip.h"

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

} // namespace

QImage newStrip() { return filledImage(StripWidth, StripHeight); }
QImage newScratch() { return filledImage(ScratchWidth, ScratchHeight); }

void blankStrip(QImage &strip) { strip.fill(Background); }

void blankScratch(QImage &scratch) { fillRect(scratch, ScratchBlankWidth, ScratchHeight, Background); }

void copyWindow(const QImage &scratch, int sx, int sy, QImage &strip)
{
    Q_ASSERT(strip.format() == PixelFormat && scratch.format() == PixelFormat);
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
