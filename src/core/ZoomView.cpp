/*
 * Has the engine magnify a converted strip, then replaces the caller's image with the result.
 */
#include "core/ZoomView.h"

#include "core/GlyphStrip.h"
#include "core/ImageView.h"
#include "engine/Zoom.h"

#include <utility>

namespace mirolan {

void drawZoom(const QImage &strip, bool grid, QImage &zoom)
{
    requireStrip(strip);
    engine::Image drawn(ZoomWidth, ZoomHeight);
    engine::drawZoom(engineImage(strip), grid, drawn);
    // copy() detaches the result from `drawn`, which dies on return.
    zoom = imageView(std::as_const(drawn)).copy();
}

} // namespace mirolan
