#include "core/DigitText.h"

#include "core/GlyphStrip.h"

#include <QFontMetrics>
#include <QPainter>

namespace mirolan {

void renderDigits(QImage &scratch, const QFont &font, const QColor &colour)
{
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
    // The text call places the top of the text's cell, not the baseline, at y = 0.
    painter.drawText(QPoint(0, metrics.ascent()), QString::fromUtf16(DigitsText));
}

} // namespace mirolan
