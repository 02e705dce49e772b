#pragma once

// The engine's pixel buffers as QImages, and back: the Qt side of the strip,
// the scratch image and the zoomed view.

#include "engine/Error.h"
#include "engine/Image.h"

#include <QImage>
#include <QString>

namespace mirolan {

// A QImage over the pixels of `image`, no copy: Format_RGB32 is the engine's
// layout. It stays valid while `image` lives and keeps its size; painting on
// the writable one paints the engine image. The read-only one detaches into a
// copy of its own at the first write, as QImage does over foreign data, and
// so does every QImage copied from a view before it is written: to keep the
// pixels of a moment, copy() it.
QImage imageView(engine::Image &image);
QImage imageView(const engine::Image &image);

// The pixels of `image` as an engine image, in RGB32 whatever its format.
engine::Image engineImage(const QImage &image);

// An engine error's message as the Qt front ends show it.
inline QString messageOf(const engine::Error &error)
{
    return QString::fromStdString(error.message());
}

} // namespace mirolan
