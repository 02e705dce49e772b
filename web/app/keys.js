// The keys: the shortcuts of the menus' commands, anywhere on the page but in
// a dialog, and Esc to close a menu.

import { closeMenus, run } from './menus.js';

const keys = [
  // [ctrl, shift, key, command]
  [true, false, 'o', 'N4'],
  [true, false, 's', 'N5'],
  [false, false, 'F1', 'N9'],
  [true, false, 'z', 'undo'],
  [true, true, 'z', 'redo'],
  [true, false, 'y', 'redo'],
];
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') closeMenus();
  if (document.querySelector('dialog[open]')) return;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const ctrl = event.ctrlKey || event.metaKey;
  for (const [wantCtrl, wantShift, wantKey, command] of keys) {
    if (ctrl === wantCtrl && event.shiftKey === wantShift && !event.altKey && (key === wantKey || event.code === 'Key' + wantKey.toUpperCase())) {
      event.preventDefault();
      run(command);
      return;
    }
  }
});
