#include "gui/ImageBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace mirolan::gui {

ImageBox::ImageBox(const QImage *image, QWidget *parent) : QWidget(parent), mImage(image)
{
    // The image covers the whole box; nothing behind it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    if (mImage && !mImage->isNull())
        painter.drawImage(event->rect().topLeft(), *mImage, event->rect());
}

void ImageBox::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event->button(), event->position().toPoint(), event->modifiers());
}

void ImageBox::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleased(event->button(), event->position().toPoint());
}

void ImageBox::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event->position().toPoint());
}

void ImageBox::wheelEvent(QWheelEvent *event)
{
    // Left to the parent where the image does not scroll, as a plain widget
    // does.
    if (!mWheel) {
        event->ignore();
        return;
    }
    const int steps = mWheel->turn(event->angleDelta().x(), event->angleDelta().y());
    event->accept();
    if (steps != 0)
        emit wheelScrolled(steps);
}

void ImageBox::setWheelSteps(int perNotch)
{
    mWheel.emplace(perNotch);
}

} // namespace mirolan::gui
