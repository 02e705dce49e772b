/*
 * Shows a text link that changes colour through its palette and hands its URL to the desktop when
 * the left button is released over it. Each resize fits the font to the label again.
 */
#include "gui/HyperLinkLabel.h"

#include "gui/FitText.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace mirolan::gui {

HyperLinkLabel::HyperLinkLabel(const QString &text, const QUrl &url, QWidget *parent)
    : QLabel(text, parent), mUrl(url), mNormal(Qt::blue)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setTextColour(mNormal);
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
    // The label keeps the mouse while a button is held, so a release can come from outside it;
    // dragging off before letting go cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The system's answer is not ours to report: a missing browser is the
    // desktop's business.
    QDesktopServices::openUrl(mUrl);
}

void HyperLinkLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fitText();
}

void HyperLinkLabel::fitText()
{
    // Starts from the unsqueezed font each time, so that a label made wider gets its letter width
    // back.
    QFont wide = font();
    wide.setStretch(QFont::AnyStretch);
    setFont(fittedFont(wide, text(), contentsRect().width()));
}

} // namespace mirolan::gui
