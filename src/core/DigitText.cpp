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

} // namespace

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
