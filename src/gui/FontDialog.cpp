#include "gui/FontDialog.h"

#include "core/GlyphStrip.h"
#include "gui/FitText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

// How many screen pixels a pixel of the preview takes each way.
constexpr int PreviewScale = 2;

// The dialog's own widgets of a kind, in the order Qt's dialog makes them
// (the family's, the style's, the size's first): not those inside a combo
// box's list, which is a window of its own, and which newer Qt makes with
// the combo box.
template <typename Widget>
QList<Widget *> ownChildren(const QWidget *dialog)
{
    QList<Widget *> own;
    for (Widget *child : dialog->findChildren<Widget *>()) {
        if (child->window() == dialog)
            own.append(child);
    }
    return own;
}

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

// Whether `style` of `family` leans, italic or oblique: QFontDatabase::italic
// tells italic alone.
bool slanted(const QString &family, const QString &style)
{
    return QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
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
    auto *fit = new QPushButton(u"Подобрать размер"_s, this);
    fit->setObjectName(u"fitSize"_s);
    fit->setAutoDefault(false);
    connect(fit, &QPushButton::clicked, this, &FontDialog::fitSize);
    auto *grid = qobject_cast<QGridLayout *>(layout());
    auto *buttons = findChild<QDialogButtonBox *>();
    if (grid && buttons) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
        grid->removeWidget(buttons);
        auto *cells = new QHBoxLayout;
        cells->addWidget(mOwnCells, 1);
        cells->addWidget(fit);
        grid->addLayout(cells, row, 0, 1, grid->columnCount());
        grid->addWidget(buttons, row + 1, column, rows, columns);
    }

    // The lists, the family's, the style's and the size's, show twelve rows
    // at least, where Qt's own show about five.
    const QList<QListView *> lists = ownChildren<QListView>(this);
    const QString listNames[] = {u"familyList"_s, u"styleList"_s, u"sizeList"_s};
    for (qsizetype i = 0; i < lists.size(); ++i) {
        QListView *list = lists[i];
        if (i < 3)
            list->setObjectName(listNames[i]);
        const int row = list->fontMetrics().lineSpacing() + 4;
        list->setMinimumHeight(12 * row + 2 * list->frameWidth());
    }
    mFamilies = lists.value(0);
    // The style list as wide as the longest style of any family installed
    // («Condensed Bold Oblique»), beside its scroll bar.
    if (QListView *styles = lists.value(1)) {
        const QFontMetrics metrics = styles->fontMetrics();
        int widest = 0;
        for (const QString &family : QFontDatabase::families())
            for (const QString &style : QFontDatabase::styles(family))
                widest = std::max(widest, metrics.horizontalAdvance(style));
        const int margins =
            2 * (styles->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, styles) + 1)
            + 2 * styles->frameWidth()
            + styles->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, styles);
        styles->setMinimumWidth(std::max(styles->minimumWidth(), widest + margins + 4));
    }
    // The edits: the family's, the style's, the size's, and the preview's in
    // a group of its own.
    const QList<QLineEdit *> edits = ownChildren<QLineEdit>(this);
    mFamilyEdit = edits.value(0);
    for (QLineEdit *edit : edits) {
        if (qobject_cast<QGroupBox *>(edit->parentWidget()))
            mSample = edit;
    }
    // A family typed key by key goes to the family list's search, which takes
    // the first family the text begins; the one named exactly is taken after.
    if (mFamilyEdit && mFamilies) {
        mFamilyEdit->installEventFilter(this);
        mFamilies->installEventFilter(this);
    }

    // The sample shows the pixels the strip will get, magnified: Qt's own
    // draws the font as smoothed text in a line of its own, which neither
    // places the digits in their cells nor keeps a left bearing in view.
    mPreview = new QLabel(this);
    mPreview->setObjectName(u"digitsPreview"_s);
    mPreview->setAlignment(Qt::AlignCenter);
    mPreview->setMinimumSize(PreviewScale * StripWidth, PreviewScale * StripHeight);
    // Qt lists a family's styles as the font files come, and on a family
    // change takes the first of them where the style shown is missing, or
    // whatever a family passed on the way left.
    mStyles = lists.value(1);
    if (mFamilies && mStyles) {
        connect(mFamilies->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &FontDialog::familyChanged);
        connect(mStyles->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &FontDialog::styleChanged);
        const QFont initial = QFontDialog::currentFont();
        mStyle = QFontDatabase::styleString(initial);
        mWeight = initial.weight();
        mSlanted = initial.style() != QFont::StyleNormal;
        familyChanged();
    }

    mCut = new QLabel(this);
    mCut->setObjectName(u"cutNote"_s);
    mCut->setWordWrap(true);
    mCut->hide();
    if (mSample && mSample->parentWidget()->layout()) {
        QLayout *sample = mSample->parentWidget()->layout();
        mSample->hide();
        sample->addWidget(mPreview);
        sample->addWidget(mCut);
    }
    connect(this, &QFontDialog::currentFontChanged, this, &FontDialog::showCut);
    connect(mOwnCells, &QCheckBox::toggled, this, &FontDialog::showCut);
    connect(mColour, &QComboBox::currentIndexChanged, this, &FontDialog::showCut);
    showCut();
    nameControls();
}

void FontDialog::nameControls()
{
    const QList<QLineEdit *> edits = ownChildren<QLineEdit>(this);
    const QList<QListView *> lists = ownChildren<QListView>(this);
    const QString names[][2] = {
        {u"Шрифт"_s, u"Шрифты"_s}, {u"Начертание"_s, u"Начертания"_s}, {u"Размер"_s, u"Размеры в пунктах"_s}};
    for (int i = 0; i < 3; ++i) {
        if (QLineEdit *edit = edits.value(i); edit && edit != mSample)
            edit->setAccessibleName(names[i][0]);
        if (QListView *list = lists.value(i))
            list->setAccessibleName(names[i][1]);
    }
    if (QLineEdit *size = edits.value(2); size && size != mSample)
        size->setAccessibleDescription(u"Размер в пунктах"_s);
    mPreview->setAccessibleName(u"Пример"_s);
    mPreview->setAccessibleDescription(u"Цифры, какими они попадут в полосу, вдвое крупнее"_s);
    mColour->setAccessibleName(u"Цвет"_s);
    mColour->setAccessibleDescription(u"Чернилами в прошивке станет только чёрный"_s);
    mOwnCells->setAccessibleDescription(
        u"Каждая цифра посередине своей клетки 18 × 32, а не подряд, как строка текста"_s);
    if (auto *fit = findChild<QPushButton *>(u"fitSize"_s))
        fit->setAccessibleDescription(u"Самый крупный размер, при котором цифры видны целиком"_s);
}

void FontDialog::setCurrentFont(const QFont &font)
{
    mStyle = QFontDatabase::styleString(font);
    mWeight = font.weight();
    mSlanted = font.style() != QFont::StyleNormal;
    QFontDialog::setCurrentFont(font);
    familyChanged();
    // What it landed on is the style chosen.
    if (mStyles && mStyles->currentIndex().isValid())
        styleChanged();
}

QStringList FontDialog::sortedStyles(const QString &family)
{
    QStringList styles = QFontDatabase::styles(family);
    const auto key = [&](const QString &style) {
        return std::tuple(QFontDatabase::weight(family, style), slanted(family, style), style.size(), style);
    };
    std::stable_sort(styles.begin(), styles.end(),
                     [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return styles;
}

QString FontDialog::styleFor(const QString &family, const QString &wanted, int weight, bool slant)
{
    const QStringList styles = sortedStyles(family);
    if (styles.contains(wanted))
        return wanted;
    if (weight >= 0) {
        for (const QString &style : styles)
            if (QFontDatabase::weight(family, style) == weight && slanted(family, style) == slant)
                return style;
    }
    for (const QString &regular : {u"Regular"_s, u"Book"_s, u"Normal"_s, u"Roman"_s})
        if (styles.contains(regular))
            return regular;
    // The upright one nearest the normal weight; slanted ones only where
    // there is none.
    const auto distance = [&](const QString &style) {
        return std::pair(slanted(family, style),
                         std::abs(QFontDatabase::weight(family, style) - int(QFont::Normal)));
    };
    const auto nearest =
        std::min_element(styles.begin(), styles.end(),
                         [&](const QString &a, const QString &b) { return distance(a) < distance(b); });
    return nearest == styles.end() ? QString() : *nearest;
}

void FontDialog::familyChanged()
{
    const QString family = mFamilies->currentIndex().data().toString();
    auto *model = qobject_cast<QStringListModel *>(mStyles->model());
    if (family.isEmpty() || !model)
        return;
    mFamily = family;
    const QStringList styles = sortedStyles(family);
    const int row = styles.indexOf(styleFor(family, mStyle, mWeight, mSlanted));
    mChoosing = true;
    if (model->stringList() != styles)
        model->setStringList(styles);
    if (row >= 0 && mStyles->currentIndex().row() != row)
        mStyles->setCurrentIndex(model->index(row));
    mChoosing = false;
}

void FontDialog::styleChanged()
{
    // Qt's own choice as the family changes is not the user's.
    if (mChoosing || mFamilies->currentIndex().data().toString() != mFamily)
        return;
    const QString style = mStyles->currentIndex().data().toString();
    if (style.isEmpty())
        return;
    mStyle = style;
    mWeight = QFontDatabase::weight(mFamily, style);
    mSlanted = slanted(mFamily, style);
}

bool FontDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == mFamilyEdit || watched == mFamilies) && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            // Within the interval the list's own search joins keys in.
            if (!mLastKey.isValid() || mLastKey.elapsed() > QApplication::keyboardInputInterval())
                mTyped.clear();
            mTyped += text;
            mLastKey.start();
            QMetaObject::invokeMethod(this, [this, typed = mTyped] { chooseTypedFamily(typed); },
                                      Qt::QueuedConnection);
        }
    }
    return QFontDialog::eventFilter(watched, event);
}

QFont FontDialog::currentFittedFont() const
{
    QFont font = QFontDialog::currentFont();
    if (mFittedPixels > 0 && qRound(font.pointSizeF()) == mFittedPoints)
        font.setPixelSize(mFittedPixels);
    return font;
}

QFont FontDialog::selectedFittedFont() const
{
    QFont font = QFontDialog::selectedFont();
    if (mFittedPixels > 0 && qRound(font.pointSizeF()) == mFittedPoints)
        font.setPixelSize(mFittedPixels);
    return font;
}

void FontDialog::chooseTypedFamily(const QString &typed)
{
    QAbstractItemModel *families = mFamilies->model();
    for (int row = 0; row < families->rowCount(); ++row) {
        const QModelIndex index = families->index(row, 0);
        if (index.data().toString().compare(typed, Qt::CaseInsensitive) != 0)
            continue;
        if (mFamilies->currentIndex() != index)
            mFamilies->setCurrentIndex(index);
        return;
    }
}

void FontDialog::fitSize()
{
    QFont font = currentFittedFont();
    const int pixels = largestFittingPixelSize(font, digitLayout());
    if (pixels <= 0)
        return;
    // The dialog counts in whole points; the scratch image has 96 dots an
    // inch. It shows the nearest, and the window draws at the pixels.
    font.setPointSizeF(pixels * 72.0 / 96.0);
    // The style shown, by its name: the font alone may name another of the
    // same weight and slant.
    if (mStyles && mStyles->currentIndex().isValid())
        font.setStyleName(mStyles->currentIndex().data().toString());
    setCurrentFont(font);
    mFittedPixels = pixels;
    mFittedPoints = qRound(QFontDialog::currentFont().pointSizeF());
    showCut();
}

void FontDialog::showCut()
{
    if (!mCut)
        return;
    // A size changed by hand is no longer the one picked.
    if (mFittedPixels > 0 && qRound(QFontDialog::currentFont().pointSizeF()) != mFittedPoints)
        mFittedPixels = 0;
    const DigitLayout layout = digitLayout();
    const bool fits = digitsFit(currentFittedFont(), layout);
    mCut->setText(layout == DigitLayout::OwnCells
                      ? u"Цифры этого размера не помещаются в клетки 18 × 32: их края будут обрезаны."_s
                      : u"Цифры этого размера выходят за полосу 180 × 32: в неё попадёт только часть."_s);
    mCut->setVisible(!fits);
    const QImage shown = preview();
    mPreview->setPixmap(QPixmap::fromImage(
        shown.scaled(shown.size() * PreviewScale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

QImage FontDialog::preview() const
{
    QImage scratch = newScratch();
    renderDigits(scratch, currentFittedFont(), colour(), digitLayout());
    return scratch.copy(0, 0, StripWidth, StripHeight);
}

void FontDialog::setVisible(bool visible)
{
    // Shown again where it was left. Its inside is put back where it was,
    // which the window manager frames as it was: a place given as the
    // frame's would depend on the frame Qt believes the window has as it
    // shows, which may be none yet, and land it a title bar lower.
    if (!visible && isVisible()) {
        mPlace = geometry();
        mPlaced = true;
    }
    if (visible && mPlaced)
        setGeometry(mPlace);
    QFontDialog::setVisible(visible);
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
