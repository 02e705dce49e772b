#pragma once

// «Крупный вид»: all ten digits at once, as large as the window allows, with
// the grid, the brush and the readout of the main window's zoomed view, and a
// sample line drawn with the glyphs. It edits the window's own document, so
// that every change shows in both views and one history covers both.

#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace mirolan::gui {

class TForm1;

// The strip at the largest whole zoom that fits the widget, at least 1.
class StripView : public QWidget
{
    Q_OBJECT

public:
    StripView(TForm1 *form, QWidget *parent = nullptr);

    int zoom() const;
    // The strip cell under a point of the widget; cells beyond the strip's
    // edges too, for a stroke that leaves the view.
    QPoint cellAt(QPointF position) const;
    // Where strip cell `cell` shows in the widget.
    QRect cellRect(QPoint cell) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Its description for assistive technology: what it shows and the cell
    // the keyboard's cursor is on.
    void describe(QPoint cell);

signals:
    void cellHovered(QPoint cell);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint origin() const;

    TForm1 *mForm;
};

// The sample text drawn with the strip's glyphs, once at actual size and once
// twice as large.
class SampleView : public QWidget
{
    Q_OBJECT

public:
    SampleView(TForm1 *form, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return mText; }
    // The line as the device shows it: each digit its glyph cell, a space a
    // blank cell, a colon two dots in a narrow column; `scale` times as large.
    static QImage render(const QImage &strip, const QString &text, int scale);
    static constexpr int Gap = 8;  // between the two lines, and around them

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TForm1 *mForm;
    QString mText;
};

class LargeView : public QWidget
{
    Q_OBJECT

public:
    explicit LargeView(TForm1 *form);

    StripView *stripView() const { return mStrip; }
    SampleView *sampleView() const { return mSample; }
    // The document or the grid changed: both views draw again.
    void redraw();
    // The keyboard's cursor came to `cell`: ringed and read out while the
    // strip view has the focus.
    void showKeyCell(QPoint cell);
    // Shows the window where and as large as it was last, or, the first time,
    // at the largest whole zoom that four fifths of the screen's width allow
    // (at least 4).
    void showAgain();

protected:
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Where its frame goes the first time it shows, on `screen`: clear of
    // the main window, or none; the `last` try, where it hides least.
    std::optional<QPoint> firstPlace(const QRect &screen, bool last) const;

private:
    TForm1 *mForm;
    StripView *mStrip = nullptr;
    SampleView *mSample = nullptr;
    QLabel *mReadout = nullptr;
    QLineEdit *mSampleText = nullptr;
    QByteArray mPlace;  // the geometry it was last left at
};

} // namespace mirolan::gui
