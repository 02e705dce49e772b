#pragma once

// The font dialog of the window: Qt's, with the two choices it lacks, the
// colour of the digits and whether each digit goes into its own cell.

#include "core/DigitText.h"

#include <QColor>
#include <QFontDialog>

class QCheckBox;
class QComboBox;

namespace mirolan::gui {

class FontDialog : public QFontDialog
{
    Q_OBJECT

public:
    // Opens on the font that stands in for "MS Sans Serif" 8 pt, regular,
    // in black, the digits running as one line of text.
    explicit FontDialog(QWidget *parent = nullptr);

    // One of the sixteen standard colours; only black is ink in the firmware.
    QColor colour() const;
    void setColour(const QColor &colour);
    DigitLayout digitLayout() const;

private:
    QComboBox *mColour = nullptr;
    QCheckBox *mOwnCells = nullptr;
};

} // namespace mirolan::gui
