#pragma once

// An image component: shows a QImage at actual size and reports the mouse over
// it in image pixels.

#include "engine/Wheel.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace mirolan::gui {

class ImageBox : public QWidget
{
    Q_OBJECT

public:
    // Shows *image, which the owner keeps alive and changes; call update()
    // after a change.
    explicit ImageBox(const QImage *image, QWidget *parent = nullptr);

    // A wheel over the image turns it by `perNotch` steps a notch, which
    // wheelScrolled reports; without, the wheel is left to the parent.
    void setWheelSteps(int perNotch);

signals:
    void mousePressed(Qt::MouseButton button, QPoint position, Qt::KeyboardModifiers modifiers);
    void mouseReleased(Qt::MouseButton button, QPoint position);
    void mouseMoved(QPoint position);
    // Whole steps, positive as the wheel turns away from the user or left.
    void wheelScrolled(int steps);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    const QImage *mImage;
    std::optional<engine::WheelSteps> mWheel;
};

} // namespace mirolan::gui
