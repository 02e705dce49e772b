#pragma once

// A label that is a link: blue and underlined, red with the pointing hand
// while the mouse is over it, and a click asks the system to open its URL.

#include <QLabel>
#include <QUrl>

namespace mirolan::gui {

class HyperLinkLabel : public QLabel
{
    Q_OBJECT

public:
    // Shows `text`; a click opens `url` (e.g. "http://" + text).
    HyperLinkLabel(const QString &text, const QUrl &url, QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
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
