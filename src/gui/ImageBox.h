#pragma once

// An image component: shows a QImage at actual size and reports the mouse over
// it in image pixels.

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace mirolan::gui {

class ImageBox : public QWidget
{
    Q_OBJECT

public:
    // Shows *image, which the owner keeps alive and changes; call update()
    // after a change.
    explicit ImageBox(const QImage *image, QWidget *parent = nullptr);

signals:
    void mousePressed(Qt::MouseButton button, QPoint position, Qt::KeyboardModifiers modifiers);
    void mouseReleased(Qt::MouseButton button, QPoint position);
    void mouseMoved(QPoint position);
    void wheelTurned(QPoint angleDelta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    const QImage *mImage;
};

} // namespace mirolan::gui
