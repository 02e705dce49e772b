#pragma once

// The status bar's first panel: what the file opened is (the C2 firmware, a
// block found elsewhere, or why it does not look like the firmware), and for a
// while what an import did to the glyphs, until the next change of the
// document. Its width is fixed; a text that would not fit is narrowed, and the
// whole of it is in the tip.

#include <QLabel>
#include <QString>

namespace mirolan::gui {

class StatusPanel : public QLabel
{
public:
    StatusPanel(const QString &text, int width);

    // What the file opened is: shown at once, ending any report.
    void showIdentity(const QString &text, const QString &tip);
    // A report shown in its place until endReport, the identity's tip under
    // the report's own.
    void showReport(const QString &text, const QString &tip);
    // Back to the identity, where a report shows.
    void endReport();

private:
    // In the window's font, narrowed where the text needs it.
    void display(const QString &text, const QString &tip);

    QString mIdentityText, mIdentityTip;
    bool mReportShown = false;
};

} // namespace mirolan::gui
