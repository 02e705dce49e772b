// The page's start: the commands by name, and the first drawing of the state.

import { $, E } from './engine.js';
import { N4Click, N5Click, N6Click, exp2Click, imp2Click } from './files.js';
import { font2Click } from './fonts.js';
import './keys.js';
import { largeViewClick } from './large.js';
import { commands } from './menus.js';
import { redraw, toggleBrush, toggleGrid } from './view.js';

Object.assign(commands, {
  N4: N4Click,
  N5: N5Click,
  N6: N6Click,
  imp2: imp2Click,
  exp2: exp2Click,
  brach: toggleBrush,
  Rehot: toggleGrid,
  clearall() { E.call('clear'); redraw(); },
  font2: font2Click,
  largeView: largeViewClick,
  N9() { $('help').showModal(); },
  N10() { $('about').showModal(); $('Button1').focus(); },
  undo() { if (E.call('undo')) redraw(); },
  redo() { if (E.call('redo')) redraw(); },
});

redraw();
requestAnimationFrame(() => {
  performance.mark('mirolan-ready');
  document.body.dataset.ready = 'true';
});
