#pragma once

// Drawing the ten digits in a font of the user's choice onto the scratch image.

#include "engine/DigitLayout.h"
#include "engine/Image.h"

#include <QColor>
#include <QFont>
#include <QImage>

namespace mirolan {

inline constexpr char16_t DigitsText[] = u"0123456789";

// How the ten digits are laid out along the strip: the engine's rule.
using DigitLayout = engine::DigitLayout;

// Draws "0123456789" onto `scratch` in `font` and `colour` over white, each
// digit where the engine places it for `layout`, from the ink it leaves drawn
// alone: running, the top-left of the text's line is at (0, 0) and the digits
// advance by whole pixels; in their own cells they fill the first 180 x 32
// pixels.
// Edges are not smoothed: a one-bit glyph holds only ink and background, and
// grey edges would show in the strip but vanish on save. A scratch image in
// another format than PixelFormat is refused with an Error.
void renderDigits(QImage &scratch, const QFont &font, const QColor &colour,
                  DigitLayout layout = DigitLayout::Running);

// Whether the ten digits drawn in `font` lie whole in the strip as `layout`
// places them: each in its 18 x 32 cell (OwnCells), or all within the
// 180 x 32 strip (Running); as drawn, without smoothing, pixel for pixel.
bool digitsFit(const QFont &font, DigitLayout layout);

// The largest pixel size, up to 128, at which the digits of `font` (its
// family and style; its size is not looked at) fit as `layout` places them;
// 0 when none does.
int largestFittingPixelSize(const QFont &font, DigitLayout layout);

// The same onto an engine image, through a view of its pixels.
void renderDigits(engine::Image &scratch, const QFont &font, const QColor &colour,
                  DigitLayout layout = DigitLayout::Running);

} // namespace mirolan
