/*
 * Draws a web address as a link and opens its URL through the desktop. A left click and the plain
 * activation keys both end in open(). Hovering swaps the text colour through the palette and
 * leaving puts the saved one back, while each resize fits the font to the new width again.
 */
#include "gui/HyperLinkLabel.h"

#include "gui/Accessibility.h"
#include "gui/FitText.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace mirolan::gui {

HyperLinkLabel::HyperLinkLabel(const QString &text, const QUrl &url, QWidget *parent)
    : QLabel(text, parent), mUrl(url), mNormal(Qt::blue)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setTextColour(mNormal);
    // Tab alone gives focus, so a mouse click opens the link without leaving the focus frame on
    // it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(this, QAccessible::Link);
    setAccessibleName(text);
}

void HyperLinkLabel::open()
{
    // The system's answer is not ours to report: a missing browser is the
    // desktop's business.
    QDesktopServices::openUrl(mUrl);
}

void HyperLinkLabel::setTextColour(const QColor &colour)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colour);
    setPalette(colours);
}

void HyperLinkLabel::enterEvent(QEnterEvent *event)
{
    // Restored on leaving, whatever it was.
    mNormal = palette().color(QPalette::WindowText);
    setTextColour(Qt::red);
    setCursor(Qt::PointingHandCursor);
    QLabel::enterEvent(event);
}

void HyperLinkLabel::leaveEvent(QEvent *event)
{
    setTextColour(mNormal);
    unsetCursor();
    QLabel::leaveEvent(event);
}

void HyperLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label cancels the click, so a press can be dragged off.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    open();
}

void HyperLinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keypad's Enter arrives with KeypadModifier set; other combinations, such as
        // Ctrl+Return, go on to QLabel.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            open();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void HyperLinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus shows as the style's own frame around the address.
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = contentsRect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void HyperLinkLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fitText();
}

void HyperLinkLabel::fitText()
{
    QFont wide = font();
    // Drops the earlier narrowing first: fittedFont only narrows, so a label squeezed to 80 would
    // stay at 80 after growing wider. Text changed without a resize is not refitted.
    wide.setStretch(QFont::AnyStretch);
    setFont(fittedFont(wide, text(), contentsRect().width()));
}

} // namespace mirolan::gui
