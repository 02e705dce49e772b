#pragma once

// Drawing the ten digits in a font of the user's choice onto the scratch image.

#include <QColor>
#include <QFont>
#include <QImage>

namespace mirolan {

inline constexpr char16_t DigitsText[] = u"0123456789";

// Draws "0123456789" with the top-left of the text's cell at (0, 0) of
// `scratch`, over a white text background, in `font` and `colour`, advancing
// by whole pixels. Edges are not smoothed: a one-bit glyph holds only ink and
// background, and grey edges would show in the strip but vanish on save.
void renderDigits(QImage &scratch, const QFont &font, const QColor &colour);

} // namespace mirolan
