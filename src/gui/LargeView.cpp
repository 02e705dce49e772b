#include "gui/LargeView.h"

#include "core/GlyphStrip.h"
#include "engine/Zoom.h"
#include "gui/Accessibility.h"
#include "gui/KeyBrush.h"
#include "gui/Placement.h"
#include "gui/Unit1.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

// Leaves one blank pixel on each side of a dot four pixels wide.
constexpr int ColonWidth = 6;  // a colon's column in the sample, in strip pixels

} // namespace

StripView::StripView(TForm1 *form, QWidget *parent) : QWidget(parent), mForm(form)
{
    setObjectName(u"largeStrip"_s);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Takes the focus from the sample field when clicked, so that Ctrl+Z
    // then undoes a step of the document, not the field's typing; and with
    // Tab, for the keyboard's brush.
    form->keyBrush()->watch(this, [this](QPoint at) { return cellAt(at); },
                            [this](QPoint cell) { return cellRect(cell); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleRole(this, QAccessible::Canvas);
    setAccessibleName(u"Цифры крупно"_s);
    describe(form->keyBrush()->cell());
}

void StripView::describe(QPoint cell)
{
    setAccessibleDescription(
        u"Все десять цифр в самом крупном увеличении окна; курсор на клетке %1; стрелки двигают курсор, пробел закрашивает, Delete стирает"_s
            .arg(cellReadout(cell)));
}

int StripView::zoom() const
{
    // With a strip of 180 by 32, a widget of 800 by 200 gives min(4, 6) = 4, and the spare 80 by
    // 72 pixels become margins of 40 and 36.
    return std::max(1, std::min(width() / StripWidth, height() / StripHeight));
}

QPoint StripView::origin() const
{
    // Centred in what the widget has beyond the zoomed strip.
    const int z = zoom();
    return {(width() - StripWidth * z) / 2, (height() - StripHeight * z) / 2};
}

QPoint StripView::cellAt(QPointF position) const
{
    const QPoint at = position.toPoint() - origin();
    const engine::Cell cell = engine::cellAt(at.x(), at.y(), zoom());
    return {cell.x, cell.y};
}

QRect StripView::cellRect(QPoint cell) const
{
    const int z = zoom();
    return {origin() + cell * z, QSize(z, z)};
}

QSize StripView::sizeHint() const
{
    return {StripWidth * 4, StripHeight * 4};
}

QSize StripView::minimumSizeHint() const
{
    return {StripWidth, StripHeight};
}

void StripView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int z = zoom();
    const QPoint at = origin();
    const QRect area(at, QSize(StripWidth * z, StripHeight * z));
    painter.drawImage(area, mForm->strip());
    if (!mForm->gridShown() || z < 2)
        return;
    // The engine's grid: on each pixel's last row, then on its last column.
    for (int y = 0; y < StripHeight; ++y)
        painter.fillRect(at.x(), at.y() + (y + 1) * z - 1, area.width(), 1,
                         QColor::fromRgb(engine::GridRowColour));
    for (int x = 0; x < StripWidth; ++x)
        painter.fillRect(at.x() + (x + 1) * z - 1, at.y(), 1, area.height(),
                         QColor::fromRgb(engine::gridColumnColour(x)));
}

void StripView::mousePressEvent(QMouseEvent *event)
{
    mForm->brushPress(event->button(), cellAt(event->position()), event->modifiers());
}

void StripView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint cell = cellAt(event->position());
    // The readout hears only of cells on the strip and keeps the last one otherwise; the brush
    // hears of every move, so that a stroke can go on past the edge.
    if (rect().contains(event->position().toPoint()) && QRect(0, 0, StripWidth, StripHeight).contains(cell))
        emit cellHovered(cell);
    mForm->brushMove(cell);
}

void StripView::mouseReleaseEvent(QMouseEvent *event)
{
    mForm->brushRelease(event->button());
}

SampleView::SampleView(TForm1 *form, QWidget *parent) : QWidget(parent), mForm(form)
{
    setObjectName(u"sampleView"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(u"Строка образца"_s);
    setAccessibleDescription(
        u"Образец, нарисованный цифрами прошивки, в настоящем размере и вдвое крупнее"_s);
}

void SampleView::setText(const QString &text)
{
    mText = text;
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QImage SampleView::render(const QImage &strip, const QString &text, int scale)
{
    int width = 0;
    for (const QChar c : text)
        width += c == u':' ? ColonWidth : CellWidth;
    // An empty text still gets a column one pixel wide, since a painter cannot open on a null
    // image.
    QImage line(std::max(width, 1), StripHeight, QImage::Format_RGB32);
    line.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is scaled or returned.
        QPainter painter(&line);
        int x = 0;
        for (const QChar c : text) {
            if (c.isDigit()) {
                const int digit = c.digitValue();
                painter.drawImage(x, 0, strip, digit * CellWidth, 0, CellWidth, StripHeight);
            } else if (c == u':') {
                // Two dots, a third and two thirds of the way down.
                painter.fillRect(x + 1, StripHeight / 3 - 2, 4, 4, Qt::black);
                // In a strip 32 high the dots take rows 8 to 11 and 19 to 22. A space matches
                // neither branch and stays white.
                painter.fillRect(x + 1, 2 * StripHeight / 3 - 2, 4, 4, Qt::black);
            }
            x += c == u':' ? ColonWidth : CellWidth;
        }
    }
    // Scaled without smoothing, so that each pixel becomes a sharp square block.
    return scale == 1 ? line : line.scaled(line.size() * scale);
}

QSize SampleView::sizeHint() const
{
    const QImage twice = render(mForm->strip(), mText, 2);
    // One line at single height and one at double make three strip heights, with a gap above,
    // between and below.
    return {twice.width() + 2 * Gap, StripHeight * 3 + 3 * Gap};
}

void SampleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QImage strip = mForm->strip();
    painter.drawImage(Gap, Gap, render(strip, mText, 1));
    painter.drawImage(Gap, 2 * Gap + StripHeight, render(strip, mText, 2));
}

LargeView::LargeView(TForm1 *form) : QWidget(form, Qt::Window), mForm(form)
{
    // Its role first: setting the title may already make the window's
    // interface for assistive technology, in the role it has then.
    setAccessibleRole(this, QAccessible::Window);
    setObjectName(u"largeWindow"_s);
    setWindowTitle(u"Крупный вид"_s);
    setAccessibleName(u"Крупный вид"_s);

    mStrip = new StripView(form, this);
    mReadout = new QLabel(this);
    mReadout->setObjectName(u"largeReadout"_s);
    mReadout->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    mReadout->setMinimumWidth(mReadout->fontMetrics().horizontalAdvance(u"X:180;Y:32"_s) + 12);
    mReadout->setAlignment(Qt::AlignCenter);
    connect(mStrip, &StripView::cellHovered, mReadout,
            [this](QPoint cell) { mReadout->setText(cellReadout(cell)); });

    mSampleText = new QLineEdit(u"0123456789"_s, this);
    mSampleText->setObjectName(u"sample"_s);
    mSampleText->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9 :]*"_s), mSampleText));
    auto *label = new QLabel(u"&Образец:"_s, this);
    label->setBuddy(mSampleText);
    mSample = new SampleView(form, this);
    mSample->setText(mSampleText->text());
    connect(mSampleText, &QLineEdit::textChanged, mSample, &SampleView::setText);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(mSampleText, 1);
    row->addWidget(mReadout);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mStrip, 1);
    layout->addLayout(row);
    layout->addWidget(mSample);
    mStrip->setFocus();
}

void LargeView::keyPressEvent(QKeyEvent *event)
{
    // Escape closes it, as a tool window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LargeView::showKeyCell(QPoint cell)
{
    mStrip->describe(cell);
    if (mStrip->hasFocus())
        mReadout->setText(readoutText(cell * ZoomFactor));
}

void LargeView::redraw()
{
    mStrip->update();
    mSample->update();
}

std::optional<QPoint> LargeView::firstPlace(const QRect &screen, bool last) const
{
    // As a tool window is placed: beside the main window, or below or above
    // it, whole on the screen and clear of it, the frame taken to be the main
    // window's. Where none of those is clear, the last try takes the one that
    // leaves the main window's menu bar and strip in sight and covers least
    // of the rest.
    const QRect main = mForm->frameGeometry();
    QRect keep = main;
    int bottom = mForm->menuBar()->mapToGlobal(QPoint(0, mForm->menuBar()->height() - 1)).y();
    if (const auto *strip = mForm->findChild<QWidget *>(u"OrFont"_s); strip && strip->isVisible())
        bottom = std::max(bottom, strip->mapToGlobal(QPoint(0, strip->height() - 1)).y());
    keep.setBottom(bottom);
    constexpr int Gap = 8;
    const ToolPlace place = toolPlace(size().grownBy(frameOf(mForm)), main, keep, screen, Gap);
    if (!place.clear && !last)
        return std::nullopt;
    return place.frame.topLeft();
}

void LargeView::showAgain()
{
    if (mPlace.isEmpty() || !restoreGeometry(mPlace)) {
        // The largest whole zoom, at least 4, that four fifths of the
        // screen's width allow and at which the window fits beside, below or
        // above the main window.
        const QScreen *screen = mForm->screen() ? mForm->screen() : QGuiApplication::primaryScreen();
        const int room = screen ? screen->availableGeometry().width() * 4 / 5 : StripWidth * 4;
        std::optional<QPoint> place;
        for (int z = std::max(4, room / StripWidth); z >= 4 && !place; --z) {
            mStrip->setMinimumSize(StripWidth * z, StripHeight * z);
            adjustSize();
            if (screen)
                place = firstPlace(screen->availableGeometry(), z == 4);
        }
        mStrip->setMinimumSize(mStrip->minimumSizeHint());
        if (place) {
            move(*place);
            keepWholeOnceFramed(this);
        }
    }
    show();
    raise();
    activateWindow();
}

void LargeView::hideEvent(QHideEvent *event)
{
    // Saved on each hide, closing included, for the next showAgain.
    mPlace = saveGeometry();
    QWidget::hideEvent(event);
}

} // namespace mirolan::gui
