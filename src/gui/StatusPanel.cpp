/*
 * Keeps the identity's text and tip aside while a report takes their place, so that endReport can
 * restore them unaided.
 */
#include "gui/StatusPanel.h"

#include "gui/FitText.h"

namespace mirolan::gui {

StatusPanel::StatusPanel(const QString &text, int width) : mIdentityText(text)
{
    setFixedWidth(width);
    setText(text);
}

void StatusPanel::showIdentity(const QString &text, const QString &tip)
{
    mIdentityText = text;
    mIdentityTip = tip;
    mReportShown = false;
    display(text, tip);
}

void StatusPanel::showReport(const QString &text, const QString &tip)
{
    mReportShown = true;
    display(text, mIdentityTip.isEmpty() ? tip : tip + u'\n' + mIdentityTip);
}

void StatusPanel::endReport()
{
    // Called on every document change, so the fitting is skipped when no report shows.
    if (!mReportShown)
        return;
    mReportShown = false;
    display(mIdentityText, mIdentityTip);
}

void StatusPanel::display(const QString &text, const QString &tip)
{
    // setFixedWidth makes the maximum the panel's width even before layout.
    const int room = maximumWidth() - 2 * frameWidth() - 2;
    // Starting from the window's font keeps one text's narrowing out of the next.
    setFont(fittedFont(window()->font(), text, room));
    setText(text);
    setToolTip(tip);
}

} // namespace mirolan::gui
