#pragma once

// The program's own pictures, built into it as PNGs, read without Qt's image
// readers: those load every image plugin installed to ask each whether it
// knows the format, whatever the format, and the SVG plugin with its library
// is one of them. The editor starts, and runs, without an SVG library.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace mirolan::gui {

// The built-in PNG `resource` (":/icons/…"); an empty pixmap if it is missing.
QPixmap builtInPicture(const QString &resource);

// The icon of a built-in PNG and of its "@2x" twin for dense screens, where
// there is one.
QIcon builtInIcon(const QString &resource);

// Installs a style that is the application's own in every way, except that
// the standard icons the windows need while they start (a tool bar's
// extension button) are drawn from the style's pixmaps instead of its files,
// so that no image reader is asked. Called once, before the first window.
void useStyleWithoutImageReaders();

} // namespace mirolan::gui
