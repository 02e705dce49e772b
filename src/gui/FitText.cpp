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
    // The upright face of normal weight; of several ("Book", "Condensed"),
    // the plainest, whose name says least.
    QString regular;
    for (const QString &style : QFontDatabase::styles(family)) {
        const QFont face = QFontDatabase::font(family, style, font.pointSize());
        if (face.style() == QFont::StyleNormal && face.weight() == QFont::Normal
            && (regular.isEmpty() || style.size() < regular.size()))
            regular = style;
    }
    if (!regular.isEmpty())
        standIn.setStyleName(regular);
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
