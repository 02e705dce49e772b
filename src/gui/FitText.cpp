#include "gui/FitText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

QFont formFont()
{
    return QFont(u"MS Sans Serif"_s, 8);
}

QFont standInFont(const QFont &font)
{
    const QString family = QFontInfo(font).family();
    QFont standIn(family, font.pointSize());
    // The regular face among the family's styles, if it names one as such;
    // "Book", "Regular", "Roman" and "Medium" all serve.
    for (const QString &style : QFontDatabase::styles(family)) {
        if (!QFontDatabase::italic(family, style) && QFontDatabase::weight(family, style) == QFont::Normal) {
            standIn.setStyleName(style);
            break;
        }
    }
    return standIn;
}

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
