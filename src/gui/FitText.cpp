#include "gui/FitText.h"

#include <QFontMetrics>

namespace mirolan::gui {

QFont fittedFont(const QFont &font, const QString &text, int width)
{
    QFont narrowed = font;
    // Resolving a narrowed font costs a font lookup: only when it is needed.
    for (int stretch = 98; stretch >= 50 && QFontMetrics(narrowed).horizontalAdvance(text) > width;
         stretch -= 2)
        narrowed.setStretch(stretch);
    return narrowed;
}

} // namespace mirolan::gui
