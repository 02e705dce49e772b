#pragma once

// The forms are laid out for "MS Sans Serif" at 8 points; the font that stands
// in for it is often wider, and a fixed-width label would cut its text.

#include <QFont>
#include <QString>

namespace mirolan::gui {

// "MS Sans Serif" 8 pt: the font of the two windows, TForm1 and TForm3.
QFont formFont();

// The installed font that stands in for `font`, named by its real family and
// its upright, regular style, at the same size: what a font dialog can show as
// chosen. Given a family it does not have, a font dialog would otherwise pick
// whatever family and style its lists happen to start with.
QFont standInFont(const QFont &font);

// `font`, narrowed (down to half its width at most) just enough for `text` to
// take no more than `width` pixels; `font` itself when the text fits already.
QFont fittedFont(const QFont &font, const QString &text, int width);

} // namespace mirolan::gui
