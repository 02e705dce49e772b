// The keys: the shortcuts of the menus' commands, anywhere on the page but in
// a dialog (the large view takes those of the history and its own); the
// keyboard's cursor in the zoomed view; and the menus' own keys.

import { $, Layout } from './engine.js';
import { closeMenus, openMenu, run } from './menus.js';
import { cursorBy, endKeyStroke, paintCursor } from './view.js';

const keys = [
  // [ctrl, shift, key, command]
  [true, false, 'o', 'N4'],
  [true, false, 's', 'N5'],
  [false, false, 'F1', 'N9'],
  [false, false, 'F3', 'largeView'],
  [true, false, 'z', 'undo'],
  [true, true, 'z', 'redo'],
  [true, false, 'y', 'redo'],
];
// What the large view, a dialog of the page, lets through.
const inLargeView = new Set(['undo', 'redo', 'largeView']);

document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && document.querySelector('.menu.open')) {
    event.preventDefault();
    closeMenus({ focusTitle: true });
    return;
  }
  const dialog = document.querySelector('dialog[open]');
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const ctrl = event.ctrlKey || event.metaKey;
  for (const [wantCtrl, wantShift, wantKey, command] of keys) {
    if (ctrl === wantCtrl && event.shiftKey === wantShift && !event.altKey && (key === wantKey || event.code === 'Key' + wantKey.toUpperCase())) {
      if (dialog && !(dialog.id === 'large' && inLargeView.has(command))) return;
      // Typing in the sample line undoes its own typing.
      if (dialog && event.target.matches?.('input') && command !== 'largeView') return;
      event.preventDefault();
      run(command);
      return;
    }
  }
});

// The zoomed view's cursor: the arrows move it a cell, Home and PageUp a
// glyph to the left, End and PageDown a glyph to the right; Shift with an
// arrow paints ink on the way, one step for a run of presses; Space inks the
// cell and Delete clears it, one step each.
const moves = {
  ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1],
};
$('Zoom').addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const glyph = Layout.cellWidth;
  let handled = true;
  if (moves[event.key]) {
    const [dx, dy] = moves[event.key];
    cursorBy(dx, dy, event.shiftKey);
  } else if (event.key === 'Home' || event.key === 'PageUp') {
    cursorBy(-glyph, 0, false);
  } else if (event.key === 'End' || event.key === 'PageDown') {
    cursorBy(glyph, 0, false);
  } else if (event.key === ' ') {
    paintCursor(1);
  } else if (event.key === 'Delete') {
    paintCursor(2);
  } else {
    handled = false;
  }
  if (handled) event.preventDefault();
});
$('Zoom').addEventListener('keyup', (event) => {
  if (event.key === 'Shift') endKeyStroke();
});

// The menus: ArrowDown on a menu's title opens it at its first item; in a
// menu the arrows move through its items and to the next menu, Home and End
// to its first and last item; Esc closes it (above) and gives the focus back
// to its title, as Tab closes it.
function items(menu) {
  return [...menu.querySelectorAll('.menu-items button')].filter((item) => !item.disabled);
}
for (const title of document.querySelectorAll('.menu-title')) {
  title.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const menu = title.parentElement;
      openMenu(menu);
      const list = items(menu);
      list[event.key === 'ArrowDown' ? 0 : list.length - 1]?.focus();
    } else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
      event.preventDefault();
      const titles = [...document.querySelectorAll('.menu-title')];
      const next = titles[(titles.indexOf(title) + (event.key === 'ArrowRight' ? 1 : titles.length - 1)) % titles.length];
      if (document.querySelector('.menu.open')) openMenu(next.parentElement);
      next.focus();
    }
  });
}
for (const list of document.querySelectorAll('.menu-items')) {
  list.addEventListener('keydown', (event) => {
    const menu = list.parentElement;
    const all = items(menu);
    const at = all.indexOf(document.activeElement);
    const focus = (index) => all[(index + all.length) % all.length]?.focus();
    if (event.key === 'ArrowDown') focus(at + 1);
    else if (event.key === 'ArrowUp') focus(at - 1);
    else if (event.key === 'Home') focus(0);
    else if (event.key === 'End') focus(all.length - 1);
    else if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
      const titles = [...document.querySelectorAll('.menu-title')];
      const title = menu.querySelector('.menu-title');
      const next = titles[(titles.indexOf(title) + (event.key === 'ArrowRight' ? 1 : titles.length - 1)) % titles.length];
      openMenu(next.parentElement);
      items(next.parentElement)[0]?.focus();
    } else if (event.key === 'Tab') {
      closeMenus();
      return;
    } else return;
    event.preventDefault();
  });
}
