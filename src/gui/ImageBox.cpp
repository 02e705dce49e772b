#include "gui/ImageBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace mirolan::gui {

ImageBox::ImageBox(const QImage *image, QWidget *parent)
    : QWidget(parent), mImage(image)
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
    emit mousePressed(event->button(), event->position().toPoint());
}

void ImageBox::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event->position().toPoint());
}

} // namespace mirolan::gui
