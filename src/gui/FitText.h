#pragma once

// The forms are laid out for "MS Sans Serif" at 8 points; the font that stands
// in for it is often wider, and a fixed-width label would cut its text.

#include <QFont>
#include <QString>

namespace mirolan::gui {

// `font`, narrowed (down to half its width at most) just enough for `text` to
// take no more than `width` pixels; `font` itself when the text fits already.
QFont fittedFont(const QFont &font, const QString &text, int width);

} // namespace mirolan::gui
