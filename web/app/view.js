// The views and the brush: the strip at actual size and zoomed, the grid
// over the zoomed view, the state shown in the menus, the tool bars and the
// status bar, and the brush's presses and drags on the zoomed view.

import { $, E, Layout, State, engine, state } from './engine.js';

// The strip's pixels go to two canvases of the strip's size: the strip at
// actual size, and the zoomed view, which the browser scales four times
// without smoothing. The grid lies over the zoomed view on a canvas of its
// own, drawn once from the engine's zoom when it is first shown (the page
// starts without it): each redraw puts only the strip's pixels, a sixteenth
// of the view's. Nothing is drawn, and no canvas's context taken, before a
// file is open: until then the editor panel is hidden.
let views = null;
function canvases() {
  views ??= { strip: $('OrFont').getContext('2d'), zoom: $('Zoom').getContext('2d') };
  return views;
}
// The strip's RGBA as the engine writes it, seen in place through an
// ImageData on the module's memory, made again only once the memory grows.
let stripPixels = null;
function stripImage() {
  const at = E.call('strip_rgba');
  const buffer = engine.HEAPU8.buffer;
  if (stripPixels?.data.buffer !== buffer || stripPixels.data.byteOffset !== at) {
    const bytes = new Uint8ClampedArray(buffer, at, Layout.stripWidth * Layout.stripHeight * 4);
    stripPixels = new ImageData(bytes, Layout.stripWidth, Layout.stripHeight);
  }
  return stripPixels;
}
let grid = false;
let gridDrawn = false;
let brush = false;

export function toggleBrush() {
  brush = !brush;
  showState();
}

export function toggleGrid() {
  grid = !grid;
  redraw();
}

function drawGrid() {
  if (gridDrawn) return;
  const overlay = $('Grid');
  overlay.width = Layout.zoomWidth;
  overlay.height = Layout.zoomHeight;
  const at = E.call('grid_rgba');
  const pixels = new ImageData(Layout.zoomWidth, Layout.zoomHeight);
  pixels.data.set(engine.HEAPU8.subarray(at, at + pixels.data.length));
  overlay.getContext('2d').putImageData(pixels, 0, 0);
  gridDrawn = true;
}

function drawStrip() {
  const { strip, zoom } = canvases();
  const pixels = stripImage();
  strip.putImageData(pixels, 0, 0);
  zoom.putImageData(pixels, 0, 0);
}

// What else shows the strip (the large view) is told after each redraw.
const stripWatchers = [];
export function watchStrip(watcher) {
  stripWatchers.push(watcher);
}

export function redraw() {
  E.call('take_dirty');
  if (state() & State.Opened) {
    drawStrip();
    for (const watcher of stripWatchers) watcher();
  }
  showState();
}

function enable(name, on) {
  for (const element of document.querySelectorAll(`[data-command="${name}"]`)) element.disabled = !on;
}
function setChecked(name, on) {
  for (const element of document.querySelectorAll(`[data-command="${name}"]`)) {
    element.setAttribute(element.closest('.toolbar') ? 'aria-pressed' : 'aria-checked', String(on));
  }
}

export function brushOn() {
  return brush;
}
export function gridOn() {
  return grid;
}

// The nudges keep their place in the layout while they do not show, so that
// nothing under the pointer moves when they come and go.
let nudgesShown = false;
function showNudges(on) {
  if (on === nudgesShown) return;
  nudgesShown = on;
  const nudges = $('driv');
  nudges.classList.toggle('concealed', !on);
  nudges.inert = !on;
}

// «Отменить: кисть»: each item names the step it would take.
function showHistoryItem(name, verb, label, on) {
  for (const element of document.querySelectorAll(`[data-command="${name}"]`)) {
    element.disabled = !on;
    element.querySelector('.label').textContent = label ? `${verb}: ${label}` : verb;
  }
}

export function showState() {
  const s = state();
  const opened = (s & State.Opened) !== 0;
  for (const name of ['N5', 'N6', 'imp2', 'exp2', 'brach', 'Rehot', 'clearall', 'font2', 'largeView']) enable(name, opened);
  showHistoryItem('undo', 'Отменить', E.text(E.call('undo_label')), opened && (s & State.CanUndo) !== 0);
  showHistoryItem('redo', 'Повторить', E.text(E.call('redo_label')), opened && (s & State.CanRedo) !== 0);
  $('Ed').hidden = !opened;
  showNudges((s & State.Nudges) !== 0);
  setChecked('brach', brush);
  setChecked('Rehot', grid);
  if (grid) drawGrid();
  $('Grid').hidden = !grid;
  const panel = $('spPanel0');
  panel.textContent = E.text(E.call('status_text'));
  panel.classList.toggle('warning', opened && (s & State.LooksLikeFirmware) === 0);
  panel.title = E.text(E.call('status_tip'));
  describeViews();
}

// ------------------------------------------------------------ the readout

// The cell the readout names: under the pointer, or the keyboard's cursor.
let readoutCell = null;

export function readoutText({ x, y }) {
  E.call('readout', x, y);
  return E.message();
}

// The strip cell under a point of a view showing each strip pixel `zoom`
// times, the point in the view's pixels from the strip's corner.
export function cellAt(x, y, zoom) {
  const [cx, cy] = new Int32Array(engine.HEAPU8.buffer, E.call('cell_at', Math.floor(x), Math.floor(y), zoom), 2);
  return { x: cx, y: cy };
}

export function showReadout(cell) {
  readoutCell = cell;
  $('spPanel1').textContent = readoutText(cell);
  describeViews();
}

// The views' text alternative: the file and the cell the readout names.
function describeViews() {
  const name = document.title;
  const at = readoutCell ? `, клетка ${readoutText(readoutCell)}` : '';
  $('OrFont').setAttribute('aria-label', `Цифры файла ${name}`);
  $('Zoom').setAttribute('aria-label', `Цифры файла ${name} крупно${at}`);
}

// -------------------------------------------------------------- the brush

// After a press or a drag: the pixels, and the nudges the brush hides.
// Timed for the benchmarks (and the browser's performance tools).
// Only the rectangle the brush painted goes to the canvases.
export function drawStroke() {
  const started = performance.now();
  const [left, top, right, bottom] = new Int32Array(engine.HEAPU8.buffer, E.call('take_dirty'), 4);
  if (right >= left) {
    const pixels = stripImage();
    const width = right - left + 1, height = bottom - top + 1;
    const { strip, zoom } = canvases();
    strip.putImageData(pixels, 0, 0, left, top, width, height);
    zoom.putImageData(pixels, 0, 0, left, top, width, height);
    for (const watcher of stripWatchers) watcher();
  }
  if (nudgesShown && !(state() & State.Nudges)) showNudges(false);
  performance.measure('mirolan-stroke-redraw', { start: started });
}

// The brush as a view's pointer drives it. A press paints the cell under the
// pointer; only a press with Shift begins a stroke, which the drag carries on
// through every cell it crosses. `cellOf` gives the strip cell under a
// pointer event, beyond the strip's edges too.
export function brushOnView(view, cellOf, { onPress = () => {}, onHover = () => {} } = {}) {
  let stroke = null;
  view.addEventListener('pointerdown', (event) => {
    if (!(state() & State.Opened)) return;
    const cell = cellOf(event);
    onPress(cell);
    if (!brush) return;
    event.preventDefault();
    view.focus({ preventScroll: true });
    // Left ink, right background; the middle button paints nothing.
    const colour = event.button === 0 ? 1 : event.button === 2 ? 2 : 0;
    E.call('press', cell.x * Layout.zoomFactor, cell.y * Layout.zoomFactor, colour);
    stroke = { pointer: event.pointerId, drags: event.shiftKey };
    view.setPointerCapture(event.pointerId);
    drawStroke();
    if (!stroke.drags) endStroke(event);
  });
  view.addEventListener('pointermove', (event) => {
    const cell = cellOf(event);
    if (cell.x >= 0 && cell.y >= 0 && cell.x < Layout.stripWidth && cell.y < Layout.stripHeight) onHover(cell);
    if (stroke?.drags && stroke.pointer === event.pointerId
        && E.call('drag', cell.x * Layout.zoomFactor, cell.y * Layout.zoomFactor)) drawStroke();
  });
  const endStroke = (event) => {
    if (!stroke || stroke.pointer !== event.pointerId) return;
    stroke = null;
    E.call('release');
    showState();
  };
  view.addEventListener('pointerup', endStroke);
  view.addEventListener('pointercancel', endStroke);
  view.addEventListener('contextmenu', (event) => event.preventDefault());
  view.addEventListener('auxclick', (event) => event.preventDefault());
}

// The cell of the zoomed view under the pointer.
function zoomCell(event) {
  const box = $('Zoom').getBoundingClientRect();
  return cellAt((event.clientX - box.left) * Layout.zoomWidth / box.width,
                (event.clientY - box.top) * Layout.zoomHeight / box.height, Layout.zoomFactor);
}

brushOnView($('Zoom'), zoomCell, { onPress: (cell) => moveCursor(cell), onHover: showReadout });

// ------------------------------------------------------ the keyboard's cursor

// The cell the keyboard paints, shown while the zoomed view has the focus.
const cursor = { x: 0, y: 0 };
let keyStroke = false;  // a run of Shift+arrow presses, one step

function clamp(value, low, high) {
  return Math.max(low, Math.min(high, value));
}

function placeCursor() {
  const box = $('cursor');
  const f = Layout.zoomFactor;
  box.style.left = `${cursor.x * f}px`;
  box.style.top = `${cursor.y * f}px`;
  // In a narrow window, the view scrolls to keep the cursor in sight.
  if (!box.hidden) box.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

function moveCursor({ x, y }) {
  cursor.x = clamp(x, 0, Layout.stripWidth - 1);
  cursor.y = clamp(y, 0, Layout.stripHeight - 1);
  placeCursor();
  showReadout({ ...cursor });
}

// One step of the brush at the cursor: 1 ink, 2 background.
function paintAtCursor(colour) {
  E.call('press', cursor.x * Layout.zoomFactor, cursor.y * Layout.zoomFactor, colour);
  drawStroke();
  E.call('release');
  showState();
}

export function endKeyStroke() {
  if (!keyStroke) return;
  keyStroke = false;
  E.call('release');
  showState();
}

// The cursor moved by (dx, dy), painting ink on its way with `paint`: the
// cell it leaves and each one it reaches, one step for the whole run.
export function cursorBy(dx, dy, paint) {
  if (!paint) endKeyStroke();
  if (paint && !keyStroke && brush) {
    E.call('press', cursor.x * Layout.zoomFactor, cursor.y * Layout.zoomFactor, 1);
    keyStroke = true;
    drawStroke();
  }
  moveCursor({ x: cursor.x + dx, y: cursor.y + dy });
  if (keyStroke && E.call('drag', cursor.x * Layout.zoomFactor, cursor.y * Layout.zoomFactor)) drawStroke();
}

export function paintCursor(colour) {
  endKeyStroke();
  if (brush) paintAtCursor(colour);
}

$('Zoom').addEventListener('focus', () => {
  placeCursor();
  $('cursor').hidden = false;
  showReadout({ ...cursor });
});
$('Zoom').addEventListener('blur', () => {
  $('cursor').hidden = true;
  endKeyStroke();
});
