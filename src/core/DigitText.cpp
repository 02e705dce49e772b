#include "core/DigitText.h"

#include "core/GlyphStrip.h"
#include "core/ImageView.h"
#include "engine/Layout.h"

#include <QFontMetrics>
#include <QPainter>

namespace mirolan {

namespace {

// `font` as the digits are drawn in it: edges not smoothed, whole-pixel
// advances, as a system text call places glyphs: a font whose digits are 18
// pixels wide then puts each digit in its own cell instead of drifting left
// by a fraction of a pixel per digit.
QFont sharpened(const QFont &font)
{
    QFont sharp = font;
    sharp.setStyleStrategy(QFont::StyleStrategy(sharp.styleStrategy() | QFont::NoAntialias));
    sharp.setHintingPreference(QFont::PreferFullHinting);
    return sharp;
}

QString digit(int k)
{
    return QString(QChar(DigitsText[k]));
}

// The ink of `text` drawn in `sharp` with its baseline's left end at (0, 0),
// as drawn: the font's own idea of the box may be a pixel off what it inks
// without smoothing.
engine::InkBox inkOf(const QFont &sharp, const QFontMetrics &metrics, const QString &text)
{
    const int margin = metrics.height() + 4;
    QImage canvas(metrics.horizontalAdvance(text) + 2 * margin, metrics.height() + 2 * margin,
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setFont(sharp);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(margin, margin + metrics.ascent()), text);
    }
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if (row[x] == 0xff000000u)
                ink |= QRect(x, y, 1, 1);
    }
    if (ink.isEmpty())
        return {};
    ink.translate(-margin, -margin - metrics.ascent());
    return {ink.left(), ink.top(), ink.right(), ink.bottom()};
}

// What the engine needs of `sharp` to place the digits: measured on an
// image, as the scratch image draws, so that a size in points comes out as
// many pixels there as in the strip.
engine::DigitMetrics measure(const QFont &sharp)
{
    const QImage probe(1, 1, QImage::Format_RGB32);
    const QFontMetrics metrics(sharp, &probe);
    engine::DigitMetrics measured;
    measured.ascent = metrics.ascent();
    for (int k = 0; k < engine::GlyphCount; ++k) {
        measured.ink[k] = inkOf(sharp, metrics, digit(k));
        measured.advance[k] = metrics.horizontalAdvance(digit(k));
    }
    return measured;
}

} // namespace

bool digitsFit(const QFont &font, DigitLayout layout)
{
    const engine::DigitMetrics metrics = measure(sharpened(font));
    return engine::digitsFit(metrics, engine::placeDigits(layout, metrics));
}

int largestFittingPixelSize(const QFont &font, DigitLayout layout)
{
    QFont sized = font;
    return engine::largestFittingSize([&](int size) {
        sized.setPixelSize(size);
        // Far too tall for the strip is not worth measuring digit by digit.
        if (QFontMetrics(sharpened(sized)).tightBoundingRect(QStringLiteral("0")).height() > 2 * StripHeight)
            return false;
        return digitsFit(sized, layout);
    });
}

void renderDigits(QImage &scratch, const QFont &font, const QColor &colour, DigitLayout layout)
{
    requireFormat(scratch);
    const QFont sharp = sharpened(font);
    const engine::DigitMetrics metrics = measure(sharp);
    const engine::DigitPlaces places = engine::placeDigits(layout, metrics);

    QPainter painter(&scratch);
    painter.setFont(sharp);
    painter.setPen(colour);
    painter.setBackground(QColor::fromRgb(Background));
    painter.setBackgroundMode(Qt::OpaqueMode);
    for (int k = 0; k < engine::GlyphCount; ++k) {
        const engine::DigitPlace &at = places[k];
        const QRect clip(QPoint(at.clipLeft, at.clipTop), QPoint(at.clipRight, at.clipBottom));
        painter.setClipRect(clip);
        // In its own cell a digit has the whole cell's background, not only
        // its line's.
        if (layout == DigitLayout::OwnCells)
            painter.fillRect(clip, painter.background());
        painter.drawText(QPoint(at.x, at.y), digit(k));
    }
}

void renderDigits(engine::Image &scratch, const QFont &font, const QColor &colour, DigitLayout layout)
{
    QImage view = imageView(scratch);
    renderDigits(view, font, colour, layout);
}

} // namespace mirolan
