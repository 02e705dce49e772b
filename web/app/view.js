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

export function redraw() {
  E.call('take_dirty');
  if (state() & State.Opened) drawStrip();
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

export function showState() {
  const s = state();
  const opened = (s & State.Opened) !== 0;
  for (const name of ['N5', 'N6', 'imp2', 'exp2', 'brach', 'Rehot', 'clearall', 'font2']) enable(name, opened);
  $('Ed').hidden = !opened;
  $('driv').hidden = (s & State.Nudges) === 0;
  setChecked('brach', brush);
  setChecked('Rehot', grid);
  if (grid) drawGrid();
  $('Grid').hidden = !grid;
  const panel = $('spPanel0');
  panel.textContent = E.text(E.call('status_text'));
  panel.classList.toggle('warning', opened && (s & State.LooksLikeFirmware) === 0);
  panel.title = panel.textContent;
}

let stroke = null;

// The point of the zoomed view under the pointer, in the view's own pixels.
function zoomPoint(event) {
  const box = $('Zoom').getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - box.left) * Layout.zoomWidth / box.width),
    y: Math.floor((event.clientY - box.top) * Layout.zoomHeight / box.height),
  };
}

// After a press or a drag: the pixels, and the nudges the brush hides.
// Timed for the benchmarks (and the browser's performance tools).
// Only the rectangle the brush painted goes to the canvases.
function drawStroke() {
  const started = performance.now();
  const [left, top, right, bottom] = new Int32Array(engine.HEAPU8.buffer, E.call('take_dirty'), 4);
  if (right >= left) {
    const pixels = stripImage();
    const width = right - left + 1, height = bottom - top + 1;
    const { strip, zoom } = canvases();
    strip.putImageData(pixels, 0, 0, left, top, width, height);
    zoom.putImageData(pixels, 0, 0, left, top, width, height);
  }
  if (!$('driv').hidden) $('driv').hidden = (state() & State.Nudges) === 0;
  performance.measure('mirolan-stroke-redraw', { start: started });
}

$('Zoom').addEventListener('pointerdown', (event) => {
  if (!brush || !(state() & State.Opened)) return;
  event.preventDefault();
  const { x, y } = zoomPoint(event);
  // Left ink, right background; the middle button paints nothing.
  const colour = event.button === 0 ? 1 : event.button === 2 ? 2 : 0;
  E.call('press', x, y, colour);
  stroke = { pointer: event.pointerId };
  $('Zoom').setPointerCapture(event.pointerId);
  drawStroke();
});
$('Zoom').addEventListener('pointermove', (event) => {
  const { x, y } = zoomPoint(event);
  const inside = x >= 0 && y >= 0 && x < Layout.zoomWidth && y < Layout.zoomHeight;
  if (inside) {
    const f = Layout.zoomFactor;
    $('spPanel1').textContent = `X:${Math.floor(x / f) + 1};Y:${Math.floor(y / f) + 1}`;
  }
  if (stroke && stroke.pointer === event.pointerId && E.call('drag', x, y)) drawStroke();
});
const endStroke = (event) => {
  if (!stroke || stroke.pointer !== event.pointerId) return;
  stroke = null;
  E.call('release');
  showState();
};
$('Zoom').addEventListener('pointerup', endStroke);
$('Zoom').addEventListener('pointercancel', endStroke);
$('Zoom').addEventListener('contextmenu', (event) => event.preventDefault());
$('Zoom').addEventListener('auxclick', (event) => event.preventDefault());
