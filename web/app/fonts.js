// The font: the dialog that picks a family or a font file, its size, style
// and colour, the digits drawn in it one-bit for the engine's scratch image,
// and the nudges that move them.

import { $, E, Layout, Verb, engine } from './engine.js';
import { browserReason } from './menus.js';
import { redraw } from './view.js';

const StandardColours = [
  [0x000000, 'Чёрный'], [0x800000, 'Тёмно-красный'], [0x008000, 'Зелёный'], [0x808000, 'Оливковый'],
  [0x000080, 'Тёмно-синий'], [0x800080, 'Фиолетовый'], [0x008080, 'Сине-зелёный'], [0x808080, 'Серый'],
  [0xc0c0c0, 'Серебристый'], [0xff0000, 'Красный'], [0x00ff00, 'Ярко-зелёный'], [0xffff00, 'Жёлтый'],
  [0x0000ff, 'Синий'], [0xff00ff, 'Фуксия'], [0x00ffff, 'Голубой'], [0xffffff, 'Белый'],
];
for (const [rgb, name] of StandardColours) {
  const option = document.createElement('option');
  option.value = String(rgb);
  option.textContent = name;
  $('colour').append(option);
}

const Digits = '0123456789';
let fontFileFace = null;  // the FontFace of a font file the user picked
let fontFileFamily = '';

function fontChoice() {
  return {
    family: $('fdFamily').value.trim() || 'sans-serif',
    size: Math.max(1, Math.min(200, Math.round(Number($('fdSize').value) || 24))),
    bold: $('fdBold').checked,
    italic: $('fdItalic').checked,
    colour: Number($('colour').value),
    ownCells: $('ownCells').checked,
  };
}

function cssFont({ family, size, bold, italic }) {
  const quoted = /^(serif|sans-serif|monospace|cursive|fantasy|system-ui)$/.test(family)
    ? family : `"${family.replace(/["\\]/g, '\\$&')}"`;
  return `${italic ? 'italic ' : ''}${bold ? 'bold ' : ''}${size}px ${quoted}`;
}

// Draws `text` in black on a transparent canvas and keeps it one-bit: a
// pixel is the text's where the glyph covers at least half of it. Canvas text
// is always smoothed; the glyphs hold only ink and background.
function sharpText(text, font) {
  const measure = document.createElement('canvas').getContext('2d');
  measure.font = font;
  const metrics = measure.measureText(text);
  const ascent = Math.ceil(Math.max(metrics.fontBoundingBoxAscent ?? 0, metrics.actualBoundingBoxAscent));
  const descent = Math.ceil(Math.max(metrics.fontBoundingBoxDescent ?? 0, metrics.actualBoundingBoxDescent));
  const left = Math.ceil(Math.max(0, metrics.actualBoundingBoxLeft));
  const width = Math.max(1, left + Math.ceil(Math.max(metrics.width, metrics.actualBoundingBoxRight)) + 2);
  const height = Math.max(1, ascent + descent);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.font = font;
  context.fillStyle = '#000';
  context.textBaseline = 'alphabetic';
  context.fillText(text, left, ascent);
  const alpha = context.getImageData(0, 0, width, height).data;
  const ink = new Uint8Array(width * height);
  let minX = width, minY = height, maxX = -1, maxY = -1;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      if (alpha[(y * width + x) * 4 + 3] >= 128) {
        ink[y * width + x] = 1;
        minX = Math.min(minX, x); maxX = Math.max(maxX, x);
        minY = Math.min(minY, y); maxY = Math.max(maxY, y);
      }
    }
  }
  // Origin: where the text's baseline starts, in the canvas.
  return { width, height, ink, originX: left, originY: ascent, ascent, descent, advance: metrics.width,
           box: maxX < 0 ? null : { left: minX, top: minY, right: maxX, bottom: maxY } };
}

// The digits as the scratch image takes them: RGBA of the scratch's size,
// transparent where the text did not paint, background over the text's
// box and its colour where it has ink.
function renderDigits(choice) {
  const w = Layout.scratchWidth, h = Layout.scratchHeight;
  const out = new Uint8Array(w * h * 4);
  const colour = [(choice.colour >> 16) & 0xff, (choice.colour >> 8) & 0xff, choice.colour & 0xff];
  const put = (x, y, ink) => {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const at = (y * w + x) * 4;
    const [r, g, b] = ink ? colour : [255, 255, 255];
    out[at] = r; out[at + 1] = g; out[at + 2] = b; out[at + 3] = 255;
  };
  // Each digit measured alone, placed where the engine puts it, its ink cut
  // at the columns the engine gives it.
  const digits = [...Digits].map((d) => sharpText(d, cssFont(choice)));
  const measured = new Int32Array(engine.HEAPU8.buffer, E.call('digit_metrics'), digits.length * 5 + 1);
  digits.forEach((d, k) => {
    const box = d.box ?? { left: 0, top: 0, right: -1, bottom: -1 };
    measured.set([box.left - d.originX, box.top - d.originY, box.right - d.originX, box.bottom - d.originY,
                  Math.round(d.advance)], k * 5);
  });
  measured[digits.length * 5] = Math.max(...digits.map((d) => d.ascent));
  const placed = new Int32Array(engine.HEAPU8.buffer, E.call('place_digits', choice.ownCells ? 1 : 0),
                                digits.length * 6).slice();
  digits.forEach((d, k) => {
    const [x, y, clipLeft, clipTop, clipRight, clipBottom] = placed.subarray(k * 6, k * 6 + 6);
    const inside = (cx, cy) => cx >= clipLeft && cx <= clipRight && cy >= clipTop && cy <= clipBottom;
    // The background: the whole cell in its own cell, the text's line running.
    if (choice.ownCells) {
      for (let cy = clipTop; cy <= clipBottom; ++cy) for (let cx = clipLeft; cx <= clipRight; ++cx) put(cx, cy, false);
    } else {
      const advance = Math.round(d.advance);
      for (let cy = y - d.ascent; cy < y + d.descent; ++cy) {
        for (let cx = x; cx < x + advance; ++cx) if (inside(cx, cy)) put(cx, cy, false);
      }
    }
    if (!d.box) return;
    for (let iy = d.box.top; iy <= d.box.bottom; ++iy) {
      for (let ix = d.box.left; ix <= d.box.right; ++ix) {
        const cx = x + ix - d.originX, cy = y + iy - d.originY;
        if (d.ink[iy * d.width + ix] && inside(cx, cy)) put(cx, cy, true);
      }
    }
  });
  return out;
}

// Whether the browser has the family: a family it has not draws the
// fallback's text, as wide as the fallback's own, whichever the fallback.
const GenericFamilies = /^(serif|sans-serif|monospace|cursive|fantasy|system-ui)$/;
function familyInstalled(family) {
  if (GenericFamilies.test(family) || family === fontFileFamily) return true;
  const context = document.createElement('canvas').getContext('2d');
  const width = (font) => {
    context.font = font;
    return context.measureText('0123456789 mmmmmmmmmmlli WWW@#').width;
  };
  const quoted = `"${family.replace(/["\\]/g, '\\$&')}"`;
  return ['monospace', 'serif', 'sans-serif'].some((fallback) => width(`72px ${quoted}, ${fallback}`) !== width(`72px ${fallback}`));
}

// The family's warning under the sample, or none; true when there is none.
function checkFamily() {
  const { family } = fontChoice();
  const known = familyInstalled(family);
  const warning = $('fdFamilyWarning');
  warning.hidden = known;
  warning.textContent = known ? '' : `Шрифт «${family}» не установлен: цифры нарисует другой шрифт. Выберите шрифт из списка системы или файл шрифта.`;
  return known;
}

function drawSample() {
  checkFamily();
  const canvas = $('fdSample');
  const context = canvas.getContext('2d');
  const choice = fontChoice();
  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  const rgba = renderDigits(choice);
  const image = context.createImageData(canvas.width, canvas.height);
  for (let y = 0; y < Math.min(canvas.height, Layout.scratchHeight); ++y) {
    for (let x = 0; x < Math.min(canvas.width, Layout.scratchWidth); ++x) {
      const from = (y * Layout.scratchWidth + x) * 4, to = (y * canvas.width + x) * 4;
      const painted = rgba[from + 3] !== 0;
      for (let c = 0; c < 3; ++c) image.data[to + c] = painted ? rgba[from + c] : 255;
      image.data[to + 3] = 255;
    }
  }
  context.putImageData(image, 0, 0);
}

async function loadFontFile(file) {
  $('fdError').hidden = true;
  try {
    const face = new FontFace(`Mirolan file ${file.name}`, await file.arrayBuffer());
    await face.load();
    if (fontFileFace) document.fonts.delete(fontFileFace);
    document.fonts.add(face);
    fontFileFace = face;
    fontFileFamily = face.family;
    $('fdFamily').value = face.family;
  } catch (error) {
    $('fdError').textContent = E.fileMessage(Verb.Open, file.name, error?.name === 'SyntaxError' || error?.name === 'NetworkError'
      ? 'это не файл шрифта' : browserReason(error));
    $('fdError').hidden = false;
  }
  drawSample();
}

// The browser's own file input names its button in the browser's language:
// the dialog's button, in Russian, stands for it.
$('fdFileButton').addEventListener('click', () => $('fdFile').click());
$('fdFile').addEventListener('change', () => {
  const file = $('fdFile').files?.[0];
  if (!file) return;
  $('fdFileName').textContent = file.name;
  loadFontFile(file);
});
for (const id of ['fdFamily', 'fdSize', 'fdBold', 'fdItalic', 'colour', 'ownCells']) {
  $(id).addEventListener('input', drawSample);
}
// The families installed on the system, where the browser offers them.
if (typeof window.queryLocalFonts === 'function') {
  $('fdLocal').addEventListener('click', async () => {
    try {
      const families = new Set((await window.queryLocalFonts()).map((font) => font.family));
      $('fdFamilies').replaceChildren(...[...families].sort().map((family) => {
        const option = document.createElement('option');
        option.value = family;
        return option;
      }));
      $('fdFamily').focus();
      if (typeof $('fdFamily').showPicker === 'function') $('fdFamily').showPicker();
    } catch (error) {
      $('fdError').textContent = browserReason(error);
      $('fdError').hidden = false;
    }
  });
} else {
  $('fdLocal').hidden = true;
}

// OK keeps the dialog open while the family is not installed.
$('fd').querySelector('form').addEventListener('submit', (event) => {
  if (event.submitter?.value !== 'ok' || checkFamily()) return;
  event.preventDefault();
  $('fdFamily').focus();
});

export function font2Click() {
  const dialog = $('fd');
  $('fdError').hidden = true;
  return new Promise((resolve) => {
    dialog.returnValue = '';
    dialog.addEventListener('close', async () => {
      if (dialog.returnValue === 'ok' && checkFamily()) {
        const choice = fontChoice();
        await document.fonts.load(cssFont(choice), Digits).catch(() => {});
        const rgba = renderDigits(choice);
        const pointer = E.call('scratch_input');
        engine.HEAPU8.set(rgba, pointer);
        E.call('font');
        redraw();
      }
      resolve();
    }, { once: true });
    dialog.showModal();
    drawSample();
    $('fdFamily').focus();
  });
}

function nudge(dx, dy) {
  E.call('nudge', dx, dy);
  redraw();
}
$('Yup').addEventListener('click', () => nudge(0, 1));
$('Ydown').addEventListener('click', () => nudge(0, -1));
$('Xlift').addEventListener('click', () => nudge(1, 0));
$('Xrigt').addEventListener('click', () => nudge(-1, 0));
