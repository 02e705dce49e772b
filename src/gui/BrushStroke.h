#pragma once

// A stroke of the brush: with Shift held, a press in a view of the strip
// starts it, and every cell the pointer crosses until the button comes up
// takes the button's colour, however fast the pointer moves. The whole stroke
// is one step of the document.

#include "engine/Document.h"

#include <QPoint>
#include <Qt>

namespace mirolan::gui {

class BrushStroke
{
public:
    explicit BrushStroke(engine::Document &document) : mDocument(document) {}

    // Starts a stroke at strip cell `cell` for the left button (ink) or the
    // right one (background); false, and no stroke, for another button.
    bool begin(Qt::MouseButton button, QPoint cell);
    // Paints every cell on the line from the last cell to `cell`.
    void moveTo(QPoint cell);
    // Ends the stroke when `button` is the one that started it.
    void end(Qt::MouseButton button);
    // Ends a stroke whatever its button: the view lost the pointer.
    void cancel();
    bool active() const { return mButton != Qt::NoButton; }

private:
    engine::Document &mDocument;
    Qt::MouseButton mButton = Qt::NoButton;
    engine::Rgb mColour = 0;
    QPoint mLast;
};

} // namespace mirolan::gui
