#include "core/DigitText.h"

#include "core/GlyphStrip.h"
#include "core/ImageView.h"
#include "engine/Layout.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace mirolan {

namespace {

void renderInCells(QPainter &painter, const QFontMetrics &metrics)
{
    QRect ink[engine::GlyphCount];
    int top = INT_MAX, bottom = INT_MIN;
    for (int k = 0; k < engine::GlyphCount; ++k) {
        ink[k] = metrics.tightBoundingRect(QString(QChar(DigitsText[k])));
        top = std::min(top, ink[k].top());
        bottom = std::max(bottom, ink[k].bottom());
    }
    // One baseline for all ten: their ink, from the highest top to the lowest
    // bottom, centred between the strip's top and bottom rows.
    const int baseline = (StripHeight - (bottom - top + 1)) / 2 - top;
    for (int k = 0; k < engine::GlyphCount; ++k) {
        const QRect cell(k * CellWidth, 0, CellWidth, StripHeight);
        painter.setClipRect(cell);
        painter.fillRect(cell, painter.background());
        const int x = cell.left() + (CellWidth - ink[k].width()) / 2 - ink[k].left();
        painter.drawText(QPoint(x, baseline), QString(QChar(DigitsText[k])));
    }
    painter.setClipping(false);
}

// `font` as the digits are drawn in it: edges not smoothed, whole-pixel
// advances, as a system text call places glyphs.
QFont sharpened(const QFont &font)
{
    QFont sharp = font;
    sharp.setStyleStrategy(QFont::StyleStrategy(sharp.styleStrategy() | QFont::NoAntialias));
    sharp.setHintingPreference(QFont::PreferFullHinting);
    return sharp;
}

// The ink of `text` drawn in `sharp` with its baseline's left end at (0, 0).
QRect inkOf(const QFont &sharp, const QString &text)
{
    // Measured on an image, as the scratch image draws: a size in points
    // comes out as many pixels there as in the strip.
    const QImage probe(1, 1, QImage::Format_RGB32);
    const QFontMetrics metrics(sharp, &probe);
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
    return ink.translated(-margin, -margin - metrics.ascent());
}

} // namespace

bool digitsFit(const QFont &font, DigitLayout layout)
{
    const QFont sharp = sharpened(font);
    if (layout == DigitLayout::Running) {
        // The top of the text's cell at the strip's top, as drawn.
        const QImage probe(1, 1, QImage::Format_RGB32);
        const int ascent = QFontMetrics(sharp, &probe).ascent();
        const QRect ink = inkOf(sharp, QString::fromUtf16(DigitsText)).translated(0, ascent);
        return QRect(0, 0, StripWidth, StripHeight).contains(ink);
    }
    int top = INT_MAX, bottom = INT_MIN;
    for (int k = 0; k < engine::GlyphCount; ++k) {
        const QRect ink = inkOf(sharp, QString(QChar(DigitsText[k])));
        if (ink.isEmpty())
            continue;
        if (ink.width() > CellWidth)
            return false;
        top = std::min(top, ink.top());
        bottom = std::max(bottom, ink.bottom());
    }
    return bottom < top || bottom - top + 1 <= StripHeight;
}

int largestFittingPixelSize(const QFont &font, DigitLayout layout)
{
    QFont sized = font;
    for (int size = 128; size > 0; --size) {
        sized.setPixelSize(size);
        // Far too tall for the strip is not worth drawing.
        if (QFontMetrics(sharpened(sized)).tightBoundingRect(QStringLiteral("0")).height() > 2 * StripHeight)
            continue;
        if (digitsFit(sized, layout))
            return size;
    }
    return 0;
}

void renderDigits(QImage &scratch, const QFont &font, const QColor &colour, DigitLayout layout)
{
    requireFormat(scratch);
    QFont sharp = font;
    sharp.setStyleStrategy(QFont::StyleStrategy(sharp.styleStrategy() | QFont::NoAntialias));
    // Whole-pixel advances, as a system text call places glyphs: a font whose
    // digits are 18 pixels wide then puts each digit in its own cell instead of
    // drifting left by a fraction of a pixel per digit.
    sharp.setHintingPreference(QFont::PreferFullHinting);

    QPainter painter(&scratch);
    painter.setFont(sharp);
    painter.setPen(colour);
    painter.setBackground(QColor::fromRgb(Background));
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QFontMetrics metrics(sharp, &scratch);
    if (layout == DigitLayout::OwnCells) {
        renderInCells(painter, metrics);
        return;
    }
    // The text call places the top of the text's cell, not the baseline, at y = 0.
    painter.drawText(QPoint(0, metrics.ascent()), QString::fromUtf16(DigitsText));
}

void renderDigits(engine::Image &scratch, const QFont &font, const QColor &colour, DigitLayout layout)
{
    QImage view = imageView(scratch);
    renderDigits(view, font, colour, layout);
}

} // namespace mirolan
