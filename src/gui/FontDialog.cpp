#include "gui/FontDialog.h"

#include "gui/FitText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

struct NamedColour
{
    QRgb rgb;
    const char16_t *name;
};

// The sixteen colours of the standard font dialog, in its order.
const NamedColour StandardColours[] = {
    {0x000000, u"Чёрный"},       {0x800000, u"Тёмно-красный"}, {0x008000, u"Зелёный"},
    {0x808000, u"Оливковый"},    {0x000080, u"Тёмно-синий"},   {0x800080, u"Фиолетовый"},
    {0x008080, u"Сине-зелёный"}, {0x808080, u"Серый"},         {0xC0C0C0, u"Серебристый"},
    {0xFF0000, u"Красный"},      {0x00FF00, u"Ярко-зелёный"},  {0xFFFF00, u"Жёлтый"},
    {0x0000FF, u"Синий"},        {0xFF00FF, u"Фуксия"},        {0x00FFFF, u"Голубой"},
    {0xFFFFFF, u"Белый"},
};

QPixmap swatch(QRgb rgb)
{
    QPixmap square(16, 16);
    square.fill(Qt::black);
    QPixmap inner(14, 14);
    inner.fill(QColor::fromRgb(rgb));
    {
        QPainter painter(&square);
        painter.drawPixmap(1, 1, inner);
    }
    return square;
}

} // namespace

FontDialog::FontDialog(QWidget *parent) : QFontDialog(standInFont(formFont()), parent)
{
    setObjectName(u"fd"_s);
    setWindowTitle(u"Шрифт"_s);
    // Qt's own dialog, which the two choices can be added to.
    setOption(QFontDialog::DontUseNativeDialog);

    mColour = new QComboBox(this);
    mColour->setObjectName(u"colour"_s);
    for (const NamedColour &entry : StandardColours)
        mColour->addItem(swatch(entry.rgb), QString::fromUtf16(entry.name), QColor::fromRgb(entry.rgb));
    auto *colourLabel = new QLabel(u"&Цвет:"_s, this);
    colourLabel->setBuddy(mColour);

    mOwnCells = new QCheckBox(u"Каждая цифра в своей клетке"_s, this);
    mOwnCells->setObjectName(u"ownCells"_s);

    // The colour joins the effects, as in the standard dialog; the cells go
    // on a row of their own above the buttons.
    QGroupBox *effects = nullptr;
    for (QGroupBox *group : findChildren<QGroupBox *>()) {
        if (group->findChild<QCheckBox *>()) {
            effects = group;
            break;
        }
    }
    if (effects && effects->layout()) {
        auto *row = new QHBoxLayout;
        row->addWidget(colourLabel);
        row->addWidget(mColour, 1);
        if (auto *box = qobject_cast<QBoxLayout *>(effects->layout()))
            box->addLayout(row);
    }
    auto *grid = qobject_cast<QGridLayout *>(layout());
    auto *buttons = findChild<QDialogButtonBox *>();
    if (grid && buttons) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
        grid->removeWidget(buttons);
        grid->addWidget(mOwnCells, row, 0, 1, grid->columnCount());
        grid->addWidget(buttons, row + 1, column, rows, columns);
    }
}

QColor FontDialog::colour() const
{
    return mColour->currentData().value<QColor>();
}

void FontDialog::setColour(const QColor &colour)
{
    const int index = mColour->findData(colour);
    mColour->setCurrentIndex(index < 0 ? 0 : index);
}

DigitLayout FontDialog::digitLayout() const
{
    return mOwnCells->isChecked() ? DigitLayout::OwnCells : DigitLayout::Running;
}

} // namespace mirolan::gui
