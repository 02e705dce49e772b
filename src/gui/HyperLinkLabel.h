#pragma once

// A label that is a link: blue and underlined, red with the pointing hand
// while the mouse is over it, and a click asks the system to open its URL.
// Reached with Tab, Return, Enter or Space opens it too; assistive technology
// reads it as a link and presses it.

#include <QLabel>
#include <QUrl>

namespace mirolan::gui {

class HyperLinkLabel : public QLabel
{
    Q_OBJECT

public:
    // Shows `text`; a click opens `url` (e.g. "http://" + text).
    HyperLinkLabel(const QString &text, const QUrl &url, QWidget *parent = nullptr);

public slots:
    // Asks the system to open the URL.
    void open();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setTextColour(const QColor &colour);
    // Narrows the font just enough for the whole address to show in the
    // label's fixed width, whatever font the system substitutes.
    void fitText();

    QUrl mUrl;
    QColor mNormal;
};

} // namespace mirolan::gui
