// «Крупный вид»: all ten digits at the largest whole zoom the window allows,
// with the grid, the brush and its strokes on the same document as the main
// view (one history for both), and the sample line drawn with the glyphs at
// actual size and twice as large, as the device shows it.

import { $, E, Layout, engine } from './engine.js';
import { brushOnView, cellAt, gridOn, readoutText, watchStrip } from './view.js';

const dialog = $('large');
const strip = $('largeStrip');
const overlay = $('largeGrid');
const sampleText = $('sampleText');
const sample = $('sampleView');
const ColonWidth = 6;  // a colon's column in the sample, in strip pixels
const Gap = 8;  // between the sample's two lines, and around them
let zoom = 0;
let gridZoom = 0;  // the zoom the grid's canvas was drawn for

// The largest whole zoom at which the strip, the sample and the dialog's
// other rows fit the window, at least 1.
function fittingZoom() {
  const width = Math.floor((window.innerWidth - 64) / Layout.stripWidth);
  const height = Math.floor((window.innerHeight - 6 * Layout.stripHeight - 170) / Layout.stripHeight);
  return Math.max(1, Math.min(width, height));
}

function layout() {
  zoom = fittingZoom();
  const width = `${Layout.stripWidth * zoom}px`, height = `${Layout.stripHeight * zoom}px`;
  for (const canvas of [strip, overlay]) Object.assign(canvas.style, { width, height });
  $('largeBox').style.width = width;
  $('largeBox').style.height = height;
  drawLarge();
}

function drawLargeGrid() {
  const on = gridOn() && zoom >= 2;
  overlay.hidden = !on;
  if (!on || gridZoom === zoom) return;
  overlay.width = Layout.stripWidth * zoom;
  overlay.height = Layout.stripHeight * zoom;
  const at = E.call('grid_at', zoom);
  const pixels = new ImageData(overlay.width, overlay.height);
  pixels.data.set(engine.HEAPU8.subarray(at, at + pixels.data.length));
  overlay.getContext('2d').putImageData(pixels, 0, 0);
  gridZoom = zoom;
}

// The sample line: each digit its glyph's cell, a space a blank cell, a colon
// two dots in a narrow column; once at actual size and once twice as large.
function drawSampleLine() {
  const text = sampleText.value;
  let width = 0;
  for (const c of text) width += c === ':' ? ColonWidth : Layout.cellWidth;
  const line = document.createElement('canvas');
  line.width = Math.max(width, 1);
  line.height = Layout.stripHeight;
  const context = line.getContext('2d');
  context.fillStyle = '#fff';
  context.fillRect(0, 0, line.width, line.height);
  context.fillStyle = '#000';
  let x = 0;
  for (const c of text) {
    if (c >= '0' && c <= '9') {
      const digit = c.charCodeAt(0) - 48;
      context.drawImage($('OrFont'), digit * Layout.cellWidth, 0, Layout.cellWidth, Layout.stripHeight,
                        x, 0, Layout.cellWidth, Layout.stripHeight);
    } else if (c === ':') {
      context.fillRect(x + 1, Math.floor(Layout.stripHeight / 3) - 2, 4, 4);
      context.fillRect(x + 1, Math.floor((2 * Layout.stripHeight) / 3) - 2, 4, 4);
    }
    x += c === ':' ? ColonWidth : Layout.cellWidth;
  }
  sample.width = line.width * 2 + 2 * Gap;
  sample.height = Layout.stripHeight * 3 + 3 * Gap;
  const out = sample.getContext('2d');
  out.imageSmoothingEnabled = false;
  out.fillStyle = '#fff';
  out.fillRect(0, 0, sample.width, sample.height);
  out.drawImage(line, Gap, Gap);
  out.drawImage(line, Gap, 2 * Gap + Layout.stripHeight, line.width * 2, line.height * 2);
  sample.setAttribute('aria-label', `Образец «${text}» цифрами файла ${document.title}, в настоящем размере и вдвое крупнее`);
}

function drawLarge() {
  if (!dialog.open) return;
  strip.getContext('2d').drawImage($('OrFont'), 0, 0);
  drawLargeGrid();
  drawSampleLine();
  $('largeStrip').setAttribute('aria-label', `Цифры файла ${document.title} в крупном виде${
    $('largeReadout').textContent ? `, клетка ${$('largeReadout').textContent}` : ''}`);
}

watchStrip(drawLarge);

brushOnView(strip, (event) => {
  const box = strip.getBoundingClientRect();
  const z = Math.max(zoom, 1);
  return cellAt(((event.clientX - box.left) * Layout.stripWidth * z) / box.width,
                ((event.clientY - box.top) * Layout.stripHeight * z) / box.height, z);
}, {
  onHover: (cell) => {
    $('largeReadout').textContent = readoutText(cell);
    strip.setAttribute('aria-label', `Цифры файла ${document.title} в крупном виде, клетка ${readoutText(cell)}`);
  },
});

// Digits, spaces and colons only, as the device shows them.
sampleText.addEventListener('input', () => {
  const kept = sampleText.value.replace(/[^0-9 :]/g, '');
  if (kept !== sampleText.value) sampleText.value = kept;
  drawSampleLine();
});
window.addEventListener('resize', () => {
  if (dialog.open) layout();
});

// F3 and the menu's item: open, or close when open.
export function largeViewClick() {
  if (dialog.open) {
    dialog.close();
    return;
  }
  dialog.showModal();
  layout();
  strip.focus();
}
