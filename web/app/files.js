// The files: the firmware opened and saved, in place where the browser lets
// the page write it and else as a download; pictures imported and exported;
// files dropped on the page.

import { $, E, Layout, Refusal, State, Verb, state } from './engine.js';
import { ask, busy, guarded, refuse, setBusy } from './menus.js';
import { redraw, showState } from './view.js';

// The file being edited: the browser's File (a snapshot of it when read),
// and where the browser lets the page write, its handle.
let current = null;

const hasFilePickers = typeof window.showOpenFilePicker === 'function';
const firmwareTypes = [{ description: 'Прошивка', accept: { 'application/octet-stream': ['.bin'] } }];

async function readBlock(file, offset, verb = Verb.Read, name = file.name) {
  try {
    return new Uint8Array(await file.slice(offset, offset + Layout.length).arrayBuffer());
  } catch (error) {
    throw refuse(verb, name, error);
  }
}

// Every place of `file` where the block's signature stands, read a piece at
// a time from its start to its end; the status panel shows how far it got,
// and Esc stops it (then nothing was found).
async function searchBlocks(file) {
  const Piece = 1 << 20;
  const panel = $('spPanel0');
  const shown = panel.textContent;
  let stopped = false;
  const stop = (event) => {
    if (event.key === 'Escape') stopped = true;
  };
  document.addEventListener('keydown', stop);
  try {
    E.call('find_begin');
    for (let at = 0; at < file.size && !stopped; at += Piece) {
      let piece;
      try {
        piece = new Uint8Array(await file.slice(at, Math.min(at + Piece, file.size)).arrayBuffer());
      } catch (error) {
        throw refuse(Verb.Read, file.name, error);
      }
      E.withInputs('find_feed', [piece]);
      if (file.size > 64 * Piece) panel.textContent = `Поиск блока глифов: ${Math.floor(((at + piece.length) * 100) / file.size)} % (Esc — прервать)`;
    }
  } finally {
    document.removeEventListener('keydown', stop);
    panel.textContent = shown;
  }
  if (stopped) return [];
  return Array.from({ length: E.call('find_count') }, (_, index) => E.call('find_at', index));
}

// Which block found elsewhere opens: one is asked about («Нет» by default),
// several are chosen among; null for none.
async function chooseBlock(offsets) {
  if (offsets.length === 0) return null;
  if (offsets.length === 1) {
    E.call('found_question', offsets[0]);
    const answer = await ask(E.message(), [['Да', 'yes'], ['Нет', 'no']], { defaultValue: 'no', escape: 'no' });
    return answer === 'yes' ? offsets[0] : null;
  }
  const places = offsets.map((offset, index) => {
    E.call('hex_offset', offset);
    return [E.message(), String(index)];
  });
  E.call('hex_offset', Layout.offset);
  const answer = await ask(`Блок глифов найден в нескольких местах, а не по смещению ${E.message()}. Какой открыть?`,
                           [...places, ['Нет', 'no']], { defaultValue: 'no', escape: 'no' });
  return answer === 'no' || answer === undefined ? null : offsets[Number(answer)];
}

async function openFirmware(file, handle = null) {
  const started = performance.now();
  // The size and the glyph block, nothing else: a firmware of any size
  // opens in the same time. Only where the block's place does not look like
  // the firmware is the file searched, for a release that keeps it
  // elsewhere, and a block found there opens when the user says so.
  let offset = Layout.offset;
  let block = await readBlock(file, offset);
  if (!E.withInputs('looks_like_firmware', [block], file.size)) {
    const chosen = await chooseBlock(await searchBlocks(file));
    if (chosen !== null) {
      offset = chosen;
      block = await readBlock(file, offset);
    }
  }
  if (E.withInputs('open', [block, file.name], file.size, offset) !== 0) throw new Refusal(E.message());
  current = { file, handle, name: file.name, size: file.size, offset };
  document.title = file.name;
  redraw();
  // For the benchmarks (and the browser's own performance tools).
  performance.measure('mirolan-open', { start: started });
}

export async function N4Click() {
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

// Whether the glyphs may go into the target, judged by the engine from the
// target as it is now, before each write into it: a file that does not look
// like the firmware is asked about, «Нет» by default. `file` is null for a
// target that does not exist yet.
async function targetAllows(file, name) {
  if (!file) return true;
  const block = await readBlock(file, current.offset, Verb.Read, name);
  if (E.withInputs('asks_before_save', [block, name], file.size, current.offset) === 0) return true;
  const answer = await ask(E.message(), [['Да', 'yes'], ['Нет', 'no']], { defaultValue: 'no', escape: 'no' });
  return answer === 'yes';
}

// Reads the written file back and checks it as the editor checks a copy:
// the same length, the block decoding to the strip, the width bytes 0x12.
async function checkWritten(handle, name, expectedSize) {
  let file, block;
  try {
    file = await handle.getFile();
    block = new Uint8Array(await file.slice(current.offset, current.offset + Layout.length).arrayBuffer());
  } catch (error) {
    throw refuse(Verb.Write, name, error);
  }
  if (E.withInputs('check_written', [block, name], file.size, expectedSize, current.offset) !== 0) {
    throw new Refusal(E.message());
  }
  return file;
}

// Writes the glyphs into the file of `handle` as it is, `file` as it was just
// read, every other byte its own, and checks it. Returns the file written.
async function patchInPlace(handle, name, file) {
  if (E.withInputs('unpatchable', [name], file.size, current.offset) !== 0) throw new Refusal(E.message());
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
      await writable.write({ type: 'write', position: current.offset, data: blockBytes() });
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    await writable.close();
  } catch (error) {
    throw refuse(Verb.Write, name, error);
  }
  return checkWritten(handle, name, Math.max(file.size, current.offset + Layout.length));
}

// The file of `handle` as it is now; null where there is none.
async function targetFile(handle, name) {
  try {
    return await handle.getFile();
  } catch (error) {
    if (error?.name === 'NotFoundError') return null;
    throw refuse(Verb.Read, name, error);
  }
}

// Whether a save into `file` (null for none) patches its own bytes, the
// engine's rule: not where it holds none, as the file a save picker makes for
// a new name.
function patchesTarget(file) {
  return E.call('save_base', file ? file.size : -1) === 1;
}

// The patched firmware as a Blob of the untouched head, the new block and the
// untouched tail of `file` (the file opened unless given): the browser copies
// none of the file to make it.
function patchedBlob(file = current.file) {
  const { offset } = current;
  return new Blob([file.slice(0, offset), blockBytes(), file.slice(offset + Layout.length)],
                  { type: 'application/octet-stream' });
}

// The whole of the file opened, in memory: what a file on disk that may be
// emptied before it is read again still gives.
async function openedBytes() {
  try {
    return new Blob([await current.file.arrayBuffer()]);
  } catch (error) {
    throw refuse(Verb.Read, current.name, error);
  }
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
  E.withInputs('with_suffix', [name, suffix]);
  return E.message();
}

// Save into the file opened: patched in place where the browser lets the page
// write it, its identity judged anew first (one gone since is refused, one too
// short for the block too); else a download of the patched copy under the
// same name, judged by the file as it was opened.
async function SaveFile() {
  const writable = current.handle && typeof current.handle.createWritable === 'function';
  const target = writable ? await targetFile(current.handle, current.name) : current.file;
  if (writable && !target) throw refuse(Verb.Open, current.name, { name: 'NotFoundError' });
  if (!(await targetAllows(target, current.name))) return false;
  if (writable) {
    current.file = await patchInPlace(current.handle, current.name, target);
  } else {
    download(patchedBlob(), current.name);
  }
  E.call('saved', writable ? 1 : 0);
  document.title = current.name;
  showState();
  return true;
}

export async function N5Click() {
  const answer = await ask(`Сохранить в ${current.name}`, [['Да', 'yes'], ['Нет', 'no']],
                           { caption: 'Сохранить', defaultValue: 'yes', escape: 'no' });
  if (answer === 'yes') await SaveFile();
}

// Save As: into a file that exists, its own bytes patched, as the editor
// does; to a new name, a copy of the opened firmware. Where the page can only
// download, it cannot read the file chosen, so it downloads the patched
// opened firmware under the name and says so.
export async function N6Click() {
  const name = withSuffix(current.name, 'bin');
  if (typeof window.showSaveFilePicker !== 'function') {
    download(patchedBlob(), name);
    await ask(`Прошивка ${current.name} с новыми глифами скачана как ${name}. Браузер не даёт прочитать `
              + 'файл, в который она сохраняется, поэтому его собственные байты не взяты: это копия открытой прошивки.',
              [['OK', 'ok']], { defaultValue: 'ok', escape: 'ok' });
    return;
  }
  // The browser's save picker empties a file that exists as soon as the user
  // picks it (having asked whether to replace it), the file opened too where
  // that is the one picked: the opened firmware is read whole before, so that
  // its bytes are there to write whichever file is picked. A file picked
  // thus holds nothing of its own, and takes a copy of the opened firmware.
  const source = await openedBytes();
  const handle = await window.showSaveFilePicker({ suggestedName: name, types: firmwareTypes });
  const target = await targetFile(handle, handle.name);
  if (!(await targetAllows(target, handle.name))) return;
  const same = current.handle ? await current.handle.isSameEntry(handle) : false;
  let written;
  if (patchesTarget(target)) {
    written = await patchInPlace(handle, handle.name, target);
  } else {
    try {
      const writable = await handle.createWritable();
      try {
        await writable.write(patchedBlob(source));
      } catch (error) {
        await writable.abort().catch(() => {});
        throw error;
      }
      await writable.close();
    } catch (error) {
      throw refuse(Verb.Write, handle.name, error);
    }
    written = await checkWritten(handle, handle.name, current.size);
  }
  if (same) {
    current.file = written;
    E.call('saved', 1);
    showState();
  }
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

const picturePattern = /\.(bmp|dib|png|pbm|pgm|ppm|pnm)$/i;

async function importPicture(file) {
  let bytes;
  try {
    // The head first: a picture refused by it, or too large, is never read whole.
    const head = new Uint8Array(await file.slice(0, E.call('picture_head_bytes')).arrayBuffer());
    if (E.withInputs('inspect', [head, file.name], file.size) !== 0) throw new Refusal(E.message());
    bytes = await E.fileInput(file);
  } catch (error) {
    throw refuse(Verb.LoadPicture, file.name, error);
  }
  if (E.withInputs('import', [bytes, file.name]) !== 0) throw new Refusal(E.message());
  redraw();
}

export async function imp2Click() {
  const file = await choose($('odBMP'));
  if (file) await importPicture(file);
}

export async function exp2Click() {
  if (E.call('export') !== 0) throw new Refusal(E.message());
  const bytes = E.bytes(E.call('output'), E.call('output_size'));
  const name = current.name.replace(/\.bin$/i, '') + '.bmp';
  download(new Blob([bytes], { type: 'image/bmp' }), name);
}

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
