#pragma once

// The program's own pictures, built into it as the pixels the build rendered
// from its drawings (:/icons/<name>.rgba), shown without decoding anything:
// neither Qt's image readers, which load every image plugin installed to ask
// each whether it knows the format, the SVG plugin with its library among
// them, nor a PNG decoder runs for them while the editor starts. The PNGs of
// the same pixels (:/icons/<name>.png) stay beside them as their reference.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace mirolan::gui {

// The built-in picture `name` (":/icons/…", without the extension); an empty
// pixmap if it is missing or damaged.
QPixmap builtInPicture(const QString &name);

// The icon of a built-in picture and of its "@2x" twin for dense screens,
// where there is one.
QIcon builtInIcon(const QString &name);

// Installs a style that is the application's own in every way, except that
// the standard icons the windows need while they start (a tool bar's
// extension button) are drawn from the style's pixmaps instead of its files,
// so that no image reader is asked. Called once, before the first window.
void useStyleWithoutImageReaders();

} // namespace mirolan::gui
