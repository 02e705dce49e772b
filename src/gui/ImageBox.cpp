#include "gui/ImageBox.h"

#include <QMetaMethod>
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
    // Left to the parent when nobody listens, as a plain widget does.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ImageBox::wheelTurned))) {
        event->ignore();
        return;
    }
    emit wheelTurned(event->angleDelta());
    event->accept();
}

} // namespace mirolan::gui
