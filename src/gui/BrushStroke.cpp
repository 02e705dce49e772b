#include "gui/BrushStroke.h"

#include <cstdlib>

namespace mirolan::gui {

bool BrushStroke::begin(Qt::MouseButton button, QPoint cell)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return false;
    cancel();
    mButton = button;
    mColour = button == Qt::LeftButton ? engine::Ink : engine::Background;
    mDocument.beginStroke();
    mDocument.paintCell(cell.x(), cell.y(), mColour);
    mLast = cell;
    return true;
}

void BrushStroke::moveTo(QPoint cell)
{
    if (!active() || cell == mLast)
        return;
    // Every cell of the line between the two, one step at a time along the
    // longer side (Bresenham): a pointer that jumps leaves no gap.
    const int dx = std::abs(cell.x() - mLast.x()), sx = mLast.x() < cell.x() ? 1 : -1;
    const int dy = -std::abs(cell.y() - mLast.y()), sy = mLast.y() < cell.y() ? 1 : -1;
    int error = dx + dy;
    QPoint at = mLast;
    while (at != cell) {
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.rx() += sx;
        }
        if (twice <= dx) {
            error += dx;
            at.ry() += sy;
        }
        mDocument.paintCell(at.x(), at.y(), mColour);
    }
    mLast = cell;
}

void BrushStroke::end(Qt::MouseButton button)
{
    if (button == mButton)
        cancel();
}

void BrushStroke::cancel()
{
    if (!active())
        return;
    mButton = Qt::NoButton;
    mDocument.endStroke();
}

} // namespace mirolan::gui
