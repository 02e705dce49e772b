/*
 * Converts between engine images and QImages: imageView wraps the engine's memory without copying,
 * while engineImage always produces separate pixels.
 */
#include "core/ImageView.h"

#include <algorithm>

namespace mirolan {

namespace {

qsizetype rowBytes(const engine::Image &image)
{
    // Engine rows are passed as tightly packed: 180 pixels of 4 bytes make 720 bytes.
    return qsizetype(image.width()) * qsizetype(sizeof(engine::Rgb));
}

} // namespace

QImage imageView(engine::Image &image)
{
    if (image.isEmpty())
        return {};
    return QImage(reinterpret_cast<uchar *>(image.data()), image.width(), image.height(), rowBytes(image),
                  QImage::Format_RGB32);
}

QImage imageView(const engine::Image &image)
{
    if (image.isEmpty())
        return {};
    return QImage(reinterpret_cast<const uchar *>(image.data()), image.width(), image.height(),
                  rowBytes(image), QImage::Format_RGB32);
}

engine::Image engineImage(const QImage &image)
{
    // An image already in RGB32 is shared here, not copied.
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image
                                                              : image.convertToFormat(QImage::Format_RGB32);
    engine::Image out(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        // Copied row by row because a QImage's scan lines may be longer than its width;
        // constScanLine avoids a detach.
        const auto *line = reinterpret_cast<const engine::Rgb *>(rgb.constScanLine(y));
        std::copy(line, line + rgb.width(), out.row(y));
    }
    return out;
}

} // namespace mirolan
