#pragma once

// The font dialog of the window: Qt's, with the two choices it lacks, the
// colour of the digits and whether each digit goes into its own cell.

#include "core/DigitText.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFontDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QLineEdit;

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

    // «Подобрать размер»: the largest size at which the chosen font's ten
    // digits fit their cells, or the strip, as the layout chosen places them.
    void fitSize();

    // The font shown and the font chosen, at the pixel size «Подобрать
    // размер» picked while the size shown is the one it set: the dialog
    // itself counts in whole points. QFontDialog's currentFont() and
    // selectedFont() keep Qt's meaning.
    QFont currentFittedFont() const;
    QFont selectedFittedFont() const;

    // What «Пример» shows: the first 180 x 32 pixels of a blank scratch image
    // with the digits drawn as the window will draw them, in the font, colour
    // and layout chosen now.
    QImage preview() const;
    // QFontDialog's, with the font's style the one the dialog keeps through
    // later changes of the family. The window and the tests call it on the
    // FontDialog itself; QFontDialog's own has no virtual to override.
    void setCurrentFont(const QFont &font);  // NOLINT(bugprone-derived-method-shadowing-base-method)

    // A family's styles as the dialog lists them: by weight, then upright
    // before slanted, then the shorter name (the plain width) first.
    static QStringList sortedStyles(const QString &family);
    // The style a family change lands on: `wanted` where `family` has it, or
    // one of the same weight and slant, else the family's regular one
    // («Regular», «Book», «Normal», «Roman», in that order), else its
    // upright style nearest the normal weight.
    // `weight` and `slant` are the wanted style's (a weight of -1: unknown).
    static QString styleFor(const QString &family, const QString &wanted, int weight, bool slant);

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Draws the preview and says under it when the digits will be cut at a
    // cell's or the strip's edge.
    void showCut();
    // The family typed, when the list has it exactly, is the one chosen.
    void chooseTypedFamily(const QString &typed);
    // Names for assistive technology where Qt's dialog gives none.
    void nameControls();
    // After Qt has listed the styles of the family now current: sorts them
    // and chooses the style the user chose last, or the family's regular.
    void familyChanged();
    // A style chosen while the family stays, by the user or setCurrentFont.
    void styleChanged();

    QComboBox *mColour = nullptr;
    QCheckBox *mOwnCells = nullptr;
    QLabel *mCut = nullptr;
    QLineEdit *mSample = nullptr;  // Qt's own, which draws the font as text, hidden
    QLabel *mPreview = nullptr;
    QLineEdit *mFamilyEdit = nullptr;
    QListView *mFamilies = nullptr;
    QListView *mStyles = nullptr;
    QString mFamily;   // the family whose styles the list shows
    QString mStyle;    // the style the user chose last, its weight and slant
    int mWeight = -1;
    bool mSlanted = false;  // italic or oblique
    bool mChoosing = false;  // while the dialog chooses a style itself
    QString mTyped;  // the family typed so far, key by key
    QElapsedTimer mLastKey;
    int mFittedPixels = 0;  // the size picked, while the dialog shows it
    int mFittedPoints = 0;
    QRect mPlace;  // where its inside was last left, once it has been shown
    bool mPlaced = false;
};

} // namespace mirolan::gui
