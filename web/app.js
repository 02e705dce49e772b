// The editor in a page. Every rule of the glyphs is the engine's, compiled to
// WebAssembly (mirolan-engine.js); this module only reads and writes files the
// browser hands it, draws the engine's buffers on canvases, and asks the
// user. Nothing leaves the machine: no request is made after the page loads.

// The engine's script is deferred as this module is, and runs before it.
const engine = await createMirolanEngine();

const $ = (id) => document.getElementById(id);
const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

// The engine's functions, with bytes and strings carried across its memory.
const E = {
  call(name, ...args) {
    return engine['_web_' + name](...args);
  },
  text(pointer) {
    if (!pointer) return '';
    const heap = engine.HEAPU8;
    let end = pointer;
    while (heap[end] !== 0) ++end;
    return fromUtf8.decode(heap.subarray(pointer, end));
  },
  bytes(pointer, length) {
    return engine.HEAPU8.slice(pointer, pointer + length);
  },
  // Calls `name` with `inputs` (byte arrays and strings) copied into the
  // engine, then frees them. Returns what the function returned.
  withInputs(name, inputs, ...rest) {
    const pointers = [];
    const args = [];
    try {
      for (const input of inputs) {
        const bytes = typeof input === 'string' ? utf8.encode(input + '\0') : input;
        const pointer = engine._malloc(Math.max(bytes.length, 1));
        if (!pointer) throw new Error('Недостаточно памяти');
        pointers.push(pointer);
        engine.HEAPU8.set(bytes, pointer);
        args.push(pointer);
        if (typeof input !== 'string') args.push(bytes.length);
      }
      return E.call(name, ...args, ...rest);
    } finally {
      for (const pointer of pointers) engine._free(pointer);
    }
  },
  message() {
    return E.text(E.call('message'));
  },
  // A message about a file in the engine's one shape.
  fileMessage(verb, name, reason) {
    E.withInputs('compose', [name, reason], verb);
    return E.message();
  },
};

const Layout = {
  offset: E.call('block_offset'),
  length: E.call('block_length'),
  stripWidth: E.call('strip_width'),
  stripHeight: E.call('strip_height'),
  zoomWidth: E.call('zoom_width'),
  zoomHeight: E.call('zoom_height'),
  zoomFactor: E.call('zoom_factor'),
  scratchWidth: E.call('scratch_width'),
  scratchHeight: E.call('scratch_height'),
  cellWidth: E.call('cell_width'),
};
Layout.end = Layout.offset + Layout.length;

const Verb = { Open: 1, Read: 2, Write: 3, LoadPicture: 4, WritePicture: 5 };
const State = { CanUndo: 1, CanRedo: 2, Unsaved: 4, Nudges: 8, Opened: 16, LooksLikeFirmware: 32 };
const Title = 'Mirolan v1.0';

// ---------------------------------------------------------------- questions

// A modal box with the message and the buttons given, [label, value] pairs;
// resolves to the value of the button pressed, or to `escape` when the box
// is closed with Esc.
function ask(text, buttons, { caption = Title, defaultValue, escape = null } = {}) {
  const dialog = $('message');
  dialog.querySelector('.caption').textContent = caption;
  dialog.querySelector('.text').textContent = text;
  const row = dialog.querySelector('.buttons');
  row.replaceChildren();
  for (const [label, value] of buttons) {
    const button = document.createElement('button');
    button.value = value;
    button.textContent = label;
    row.append(button);
  }
  return new Promise((resolve) => {
    dialog.returnValue = '';
    dialog.addEventListener(
      'close',
      () => resolve(dialog.returnValue === '' ? escape : dialog.returnValue),
      { once: true },
    );
    dialog.showModal();
    const preferred = [...row.children].find((b) => b.value === defaultValue);
    (preferred ?? row.firstChild).focus();
  });
}

function showError(text) {
  return ask(text, [['OK', 'ok']], { defaultValue: 'ok' });
}

// Runs a command; whatever it throws is shown, as the editor shows its errors.
async function guarded(command) {
  try {
    await command();
    return true;
  } catch (error) {
    if (error?.name === 'AbortError') return false;  // a picker the user closed
    await showError(error instanceof Refusal ? error.message : unexpected(error));
    return false;
  }
}

class Refusal extends Error {}

function unexpected(error) {
  if (error instanceof RangeError || error?.name === 'QuotaExceededError') return 'Недостаточно памяти';
  return error?.message ? String(error.message) : 'Неизвестная ошибка';
}

// The Russian reason of a failed file operation of the browser.
function browserReason(error) {
  switch (error?.name) {
    case 'NotFoundError': return 'файл не найден';
    case 'NotReadableError': return 'файл не читается: его изменили, переместили или удалили после выбора';
    case 'NotAllowedError':
    case 'SecurityError': return 'нет доступа';
    case 'QuotaExceededError': return 'на диске нет места';
    case 'NoModificationAllowedError': return 'файл открыт только для чтения';
    case 'InvalidStateError': return 'файл изменился, пока его записывали';
    default: return error?.message ? String(error.message) : 'неизвестная ошибка';
  }
}

function refuse(verb, name, error) {
  if (error instanceof Refusal) return error;
  return new Refusal(E.fileMessage(verb, name, browserReason(error)));
}

// --------------------------------------------------------------- the views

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

function redraw() {
  E.call('take_dirty');
  if (state() & State.Opened) drawStrip();
  showState();
}

function state() {
  return E.call('state');
}

const commands = {};
function enable(name, on) {
  for (const element of document.querySelectorAll(`[data-command="${name}"]`)) element.disabled = !on;
}
function setChecked(name, on) {
  for (const element of document.querySelectorAll(`[data-command="${name}"]`)) {
    element.setAttribute(element.closest('.toolbar') ? 'aria-pressed' : 'aria-checked', String(on));
  }
}

function showState() {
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

// ------------------------------------------------------------- the firmware

// The file being edited: the browser's File (a snapshot of it when read),
// and where the browser lets the page write, its handle.
let current = null;

const hasFilePickers = typeof window.showOpenFilePicker === 'function';
const firmwareTypes = [{ description: 'Прошивка', accept: { 'application/octet-stream': ['.bin'] } }];

async function openFirmware(file, handle = null) {
  const started = performance.now();
  let block;
  try {
    // The size and the glyph block, nothing else: a firmware of any size
    // opens in the same time.
    block = new Uint8Array(await file.slice(Layout.offset, Layout.end).arrayBuffer());
  } catch (error) {
    throw refuse(Verb.Read, file.name, error);
  }
  if (E.withInputs('open', [block, file.name], file.size) !== 0) throw new Refusal(E.message());
  current = { file, handle, name: file.name, size: file.size, identityAsked: false };
  document.title = file.name;
  redraw();
  // For the benchmarks (and the browser's own performance tools).
  performance.measure('mirolan-open', { start: started });
}

async function N4Click() {
  if (!(await saveChangesFirst())) return;
  if (hasFilePickers) {
    const [handle] = await window.showOpenFilePicker({ types: firmwareTypes, excludeAcceptAllOption: false });
    let file;
    try {
      file = await handle.getFile();
    } catch (error) {
      throw refuse(Verb.Open, handle.name, error);
    }
    await openFirmware(file, handle);
    return;
  }
  const file = await choose($('OD'));
  if (file) await openFirmware(file);
}

// The file picked in an <input type=file>, or null when the user cancels.
function choose(input) {
  return new Promise((resolve) => {
    input.value = '';
    const done = () => resolve(input.files?.[0] ?? null);
    input.addEventListener('change', done, { once: true });
    input.addEventListener('cancel', () => resolve(null), { once: true });
    input.click();
  });
}

function blockBytes() {
  return E.bytes(E.call('block'), Layout.length);
}

// Asked once for a file that does not look like the firmware, before the
// first write into it; «Нет» is the default.
async function identityAllows(name) {
  if (state() & State.LooksLikeFirmware || current.identityAsked) return true;
  const question = E.withInputs('identity_question', [name]) === 0 ? E.message() : '';
  const answer = await ask(question, [['Да', 'yes'], ['Нет', 'no']], { defaultValue: 'no', escape: 'no' });
  if (answer !== 'yes') return false;
  current.identityAsked = true;
  return true;
}

// Reads the written file back and checks it as the editor checks a copy:
// the same length, the block decoding to the strip, the width bytes 0x12.
async function checkWritten(handle, name, expectedSize) {
  let file, block;
  try {
    file = await handle.getFile();
    block = new Uint8Array(await file.slice(Layout.offset, Layout.end).arrayBuffer());
  } catch (error) {
    throw refuse(Verb.Write, name, error);
  }
  if (E.withInputs('check_written', [block, name], file.size, expectedSize) !== 0) throw new Refusal(E.message());
  return file;
}

async function writeInPlace() {
  const { handle, name } = current;
  try {
    if ((await handle.queryPermission({ mode: 'readwrite' })) !== 'granted'
        && (await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
      throw Object.assign(new Error(), { name: 'NotAllowedError' });
    }
    // The browser writes into a copy of the file and puts it in the file's
    // place only when closed: the head and the tail stay as they are, and a
    // failure leaves the file as it was.
    const writable = await handle.createWritable({ keepExistingData: true });
    try {
      await writable.write({ type: 'write', position: Layout.offset, data: blockBytes() });
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    await writable.close();
  } catch (error) {
    throw refuse(Verb.Write, name, error);
  }
  current.file = await checkWritten(handle, name, current.size);
}

// The patched firmware as a Blob of the untouched head, the new block and the
// untouched tail: the browser copies none of the file to make it.
function patchedBlob() {
  const { file } = current;
  return new Blob([file.slice(0, Layout.offset), blockBytes(), file.slice(Layout.end)],
                  { type: 'application/octet-stream' });
}

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

function withSuffix(name, suffix) {
  return name.toLowerCase().endsWith('.' + suffix) ? name : `${name}.${suffix}`;
}

// Save into the file opened: in place where the browser allows writing it,
// else a download of the patched copy under the same name.
async function SaveFile() {
  if (!(await identityAllows(current.name))) return false;
  if (current.handle && typeof current.handle.createWritable === 'function') {
    await writeInPlace();
  } else {
    download(patchedBlob(), current.name);
  }
  E.call('saved');
  document.title = current.name;
  showState();
  return true;
}

async function N5Click() {
  const answer = await ask(`Сохранить в ${current.name}`, [['Да', 'yes'], ['Нет', 'no']],
                           { caption: 'Сохранить', defaultValue: 'yes', escape: 'no' });
  if (answer === 'yes') await SaveFile();
}

async function N6Click() {
  const name = withSuffix(current.name, 'bin');
  if (typeof window.showSaveFilePicker !== 'function') {
    if (!(await identityAllows(name))) return;
    download(patchedBlob(), name);
    return;
  }
  const handle = await window.showSaveFilePicker({ suggestedName: name, types: firmwareTypes });
  if (!(await identityAllows(handle.name))) return;
  const same = current.handle ? await current.handle.isSameEntry(handle) : false;
  if (same) {
    await writeInPlace();
    E.call('saved');
    showState();
    return;
  }
  try {
    const writable = await handle.createWritable();
    try {
      await writable.write(patchedBlob());
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    await writable.close();
  } catch (error) {
    throw refuse(Verb.Write, handle.name, error);
  }
  await checkWritten(handle, handle.name, current.size);
  document.title = handle.name;
}

// «Сохранить изменения в …?» before edits would be lost: true when the page
// may go on (saved, or the user does not want them), false to stay.
async function saveChangesFirst() {
  if (!(state() & State.Unsaved)) return true;
  const answer = await ask(`Сохранить изменения в ${current.name}?`,
                           [['Да', 'yes'], ['Нет', 'no'], ['Отмена', 'cancel']],
                           { defaultValue: 'yes', escape: 'cancel' });
  if (answer === 'no') return true;
  if (answer !== 'yes') return false;
  return guarded(async () => {
    if (!(await SaveFile())) throw Object.assign(new Error(), { name: 'AbortError' });
  });
}

window.addEventListener('beforeunload', (event) => {
  if (state() & State.Unsaved) {
    event.preventDefault();
    event.returnValue = '';
  }
});

// ---------------------------------------------------------------- pictures

const picturePattern = /\.(bmp|dib|pbm|pgm|ppm|pnm)$/i;

async function importPicture(file) {
  let bytes;
  try {
    // The head first: a picture refused by it, or too large, is never read whole.
    const head = new Uint8Array(await file.slice(0, E.call('picture_head_bytes')).arrayBuffer());
    if (E.withInputs('inspect', [head, file.name], file.size) !== 0) throw new Refusal(E.message());
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    throw refuse(Verb.LoadPicture, file.name, error);
  }
  if (E.withInputs('import', [bytes, file.name]) !== 0) throw new Refusal(E.message());
  redraw();
}

async function imp2Click() {
  const file = await choose($('odBMP'));
  if (file) await importPicture(file);
}

async function exp2Click() {
  if (E.call('export') !== 0) throw new Refusal(E.message());
  const bytes = E.bytes(E.call('output'), E.call('output_size'));
  const name = current.name.replace(/\.bin$/i, '') + '.bmp';
  download(new Blob([bytes], { type: 'image/bmp' }), name);
}

// -------------------------------------------------------------- the brush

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

// ---------------------------------------------------------------- the font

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
  const font = cssFont(choice);
  if (choice.ownCells) {
    const cell = Layout.cellWidth, rows = Layout.stripHeight;
    const digits = [...Digits].map((d) => sharpText(d, font));
    let top = Infinity, bottom = -Infinity;
    for (const d of digits) {
      if (!d.box) continue;
      top = Math.min(top, d.box.top - d.originY);
      bottom = Math.max(bottom, d.box.bottom - d.originY);
    }
    // One baseline for all ten, their ink centred between the top and the
    // bottom row; each digit centred across its cell, cut at its edges.
    const baseline = Number.isFinite(top) ? Math.floor((rows - (bottom - top + 1)) / 2) - top : 0;
    digits.forEach((d, k) => {
      for (let y = 0; y < rows; ++y) for (let x = 0; x < cell; ++x) put(k * cell + x, y, false);
      if (!d.box) return;
      const inkWidth = d.box.right - d.box.left + 1;
      const dx = k * cell + Math.floor((cell - inkWidth) / 2) - d.box.left;
      const dy = baseline - d.originY;
      for (let y = d.box.top; y <= d.box.bottom; ++y) {
        for (let x = d.box.left; x <= d.box.right; ++x) {
          const cx = dx + x, cy = dy + y;
          if (d.ink[y * d.width + x] && cx >= k * cell && cx < (k + 1) * cell && cy >= 0 && cy < rows) put(cx, cy, true);
        }
      }
    });
    return out;
  }
  // One line from x = 0, the top of the text's cell at y = 0, each digit
  // advancing by whole pixels.
  let pen = 0;
  for (const digit of Digits) {
    const d = sharpText(digit, font);
    const advance = Math.round(d.advance);
    for (let y = 0; y < d.ascent + d.descent; ++y) for (let x = 0; x < advance; ++x) put(pen + x, y, false);
    for (let y = 0; y < d.height; ++y) {
      for (let x = 0; x < d.width; ++x) {
        if (d.ink[y * d.width + x]) put(pen + x - d.originX, y - d.originY + d.ascent, true);
      }
    }
    pen += advance;
  }
  return out;
}

function drawSample() {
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

$('fdFile').addEventListener('change', () => {
  const file = $('fdFile').files?.[0];
  if (file) loadFontFile(file);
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

function font2Click() {
  const dialog = $('fd');
  $('fdError').hidden = true;
  return new Promise((resolve) => {
    dialog.returnValue = '';
    dialog.addEventListener('close', async () => {
      if (dialog.returnValue === 'ok') {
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

// -------------------------------------------------------------- commands

Object.assign(commands, {
  N4: N4Click,
  N5: N5Click,
  N6: N6Click,
  imp2: imp2Click,
  exp2: exp2Click,
  brach() { brush = !brush; showState(); },
  Rehot() { grid = !grid; redraw(); },
  clearall() { E.call('clear'); redraw(); },
  font2: font2Click,
  N9() { $('help').showModal(); },
  N10() { $('about').showModal(); $('Button1').focus(); },
  undo() { if (E.call('undo')) redraw(); },
  redo() { if (E.call('redo')) redraw(); },
});

// One command at a time; a screen reader hears while one is at work.
let busy = false;
function setBusy(on) {
  busy = on;
  if (on) document.body.setAttribute('aria-busy', 'true');
  else document.body.removeAttribute('aria-busy');
}

async function run(name) {
  if (busy || !commands[name]) return;
  const element = document.querySelector(`[data-command="${name}"]`);
  if (element?.disabled) return;
  if (['undo', 'redo'].includes(name) && !(state() & State.Opened)) return;
  setBusy(true);
  closeMenus();
  try {
    await guarded(commands[name]);
  } finally {
    setBusy(false);
  }
}

for (const element of document.querySelectorAll('[data-command]')) {
  element.addEventListener('click', () => run(element.dataset.command));
}

function closeMenus() {
  for (const menu of document.querySelectorAll('.menu.open')) menu.classList.remove('open');
}
for (const title of document.querySelectorAll('.menu-title')) {
  title.addEventListener('click', (event) => {
    const menu = title.parentElement;
    const open = !menu.classList.contains('open');
    closeMenus();
    menu.classList.toggle('open', open);
    event.stopPropagation();
  });
  title.addEventListener('mouseenter', () => {
    if (document.querySelector('.menu.open') && !title.parentElement.classList.contains('open')) {
      closeMenus();
      title.parentElement.classList.add('open');
    }
  });
}
document.addEventListener('click', (event) => {
  if (!event.target.closest('.menu')) closeMenus();
});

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

// ---------------------------------------------------------------- dropping

// One file at a time: a picture goes into the strip once a firmware is open,
// anything else is opened as a firmware.
function droppedItem(event) {
  const items = event.dataTransfer?.items;
  if (!items || items.length !== 1 || items[0].kind !== 'file') return null;
  return items[0];
}
document.addEventListener('dragover', (event) => {
  if (!droppedItem(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (!event.relatedTarget) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
  document.body.classList.remove('dragging');
  const item = droppedItem(event);
  if (!item) return;
  event.preventDefault();
  const file = item.getAsFile();
  if (!file || busy || document.querySelector('dialog[open]')) return;
  // The handle must be asked for while the drop is being handled.
  const handlePromise = typeof item.getAsFileSystemHandle === 'function'
    ? item.getAsFileSystemHandle().catch(() => null) : Promise.resolve(null);
  const picture = picturePattern.test(file.name);
  if (picture && !(state() & State.Opened)) return;
  setBusy(true);
  guarded(async () => {
    if (picture) {
      await importPicture(file);
      return;
    }
    const handle = await handlePromise;
    if (!(await saveChangesFirst())) return;
    await openFirmware(file, handle?.kind === 'file' ? handle : null);
  }).finally(() => setBusy(false));
});

// ----------------------------------------------------------------- start

redraw();
requestAnimationFrame(() => {
  performance.mark('mirolan-ready');
  document.body.dataset.ready = 'true';
});
