#pragma once

// What assistive technology is told about the window's own controls where
// Qt's accessibility does not say it: the views of the strip as pictures, the
// zoomed views as surfaces the keyboard paints on, the large view as a
// window, the About box's addresses as links, and a checkable command of a
// menu as a check box with its state.

#include <QAccessible>

class QAction;
class QWidget;

namespace mirolan::gui {

// Installs, once for the program, the factory of the interfaces below. It
// must come before assistive technology or a test first asks about the
// widgets: Qt keeps the first interface it made for each.
void installAccessibility();

// `widget` is reported in `role`. A picture, QAccessible::Graphic (a view of
// the strip) or QAccessible::Canvas (a view the brush paints in), has no
// children: what lies over it, the keyboard's cursor ring, is part of it. A
// link, QAccessible::Link, is pressed through its slot open().
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Tells assistive technology that `action`, a checkable command, turned on or
// off, for its menu item; its toolbar button tells it of itself.
void announceChecked(QAction *action);

} // namespace mirolan::gui
