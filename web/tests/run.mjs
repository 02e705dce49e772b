// The page in headless Chromium, driven with real mouse and key events, its
// downloads and files read back and compared with what mirolan-cli makes of
// the same input.
//   node web/tests/run.mjs --page DIR --cli MIROLAN-CLI --fixtures WEB-FIXTURES --work DIR [--chromium PATH]

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync, openSync, writeSync, closeSync, ftruncateSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { accessibility, catchChoosers, chooseWith, cli, launch, options, sample, serve } from './browser.mjs';

const opts = options();
const work = opts.work;
const fixtures = join(work, 'fixtures');
rmSync(fixtures, { recursive: true, force: true });
mkdirSync(fixtures, { recursive: true });
execFileSync(opts.fixtures, [fixtures], { stdio: 'inherit', env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
const manifest = JSON.parse(readFileSync(join(fixtures, 'manifest.json'), 'utf8'));
const samplePath = sample(opts, join(fixtures, 's.bin'));
const pageUrl = pathToFileURL(join(opts.page, 'index.html')).href;

const Offset = 0x8cf5d5;
const BlockLength = 729;

let browser, server;
before(async () => {
  browser = await launch(opts);
  server = await serve(opts.page);
});
after(async () => {
  await browser?.close();
  server?.close();
});

// ------------------------------------------------------------------ helpers

// A fresh page. Without `pickers` the browser's file pickers are taken away,
// as in a browser that has none: then the page uses <input type=file> and
// downloads, which playwright drives. Every request the page makes is kept.
async function newPage({ url = pageUrl, pickers = false, viewport = { width: 1280, height: 800 }, init, initArg } = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const page = await context.newPage();
  page.errors = [];
  catchChoosers(page);
  page.on('pageerror', (error) => page.errors.push(error.message));
  if (process.env.MIROLAN_WEB_DEBUG) page.on('console', (m) => console.log('console:', m.text()));
  if (!pickers) {
    await page.addInitScript(() => {
      delete window.showOpenFilePicker;
      delete window.showSaveFilePicker;
    });
  }
  if (init) await page.addInitScript(init, initArg);
  // Every request, through the browser's own record of the network (which,
  // unlike a listener of playwright's, leaves the file choosers as they are):
  // the page's files, and those asked for once it was ready.
  page.requests = [];
  page.lateRequests = [];
  const session = await context.newCDPSession(page);
  session.on('Network.requestWillBeSent', ({ request }) => {
    page.requests.push(request.url);
    if (page.ready) page.lateRequests.push(request.url);
  });
  await session.send('Network.enable');
  await page.goto(url);
  await page.waitForSelector('body[data-ready]');
  page.ready = true;
  return page;
}

// Only the page's own files: no request goes anywhere else. (The browser's
// own list of what the page loaded; a request listener of playwright's would
// change how the page's file choosers behave.)
async function assertNoNetwork(page) {
  const base = new URL('.', page.url()).href;
  // Downloads the page makes are blob: URLs of its own memory.
  assert.deepEqual(page.lateRequests.filter((url) => !url.startsWith('blob:')), [], 'requests after the page was ready');
  for (const url of page.requests) {
    assert.ok(url.startsWith(base) || url.startsWith('blob:') || url.startsWith('data:'), `request to ${url}`);
  }
  const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
  for (const url of loaded) {
    assert.ok(url.startsWith(base) || url.startsWith('blob:') || url.startsWith('data:'), `request to ${url}`);
  }
  assert.deepEqual(page.errors, []);
}

async function openFile(page, path) {
  await chooseWith(page, () => page.keyboard.press('Control+o'), path);
  await page.waitForSelector('#Ed:not([hidden])');
}

// No command at work: the last one done, or waiting for the user.
async function idle(page) {
  await page.waitForFunction(() => !document.body.hasAttribute('aria-busy') || document.querySelector('dialog[open]'));
}

// The text of the message box now open.
async function message(page) {
  await page.waitForSelector('#message[open]');
  return page.textContent('#message[open] .text');
}

// Presses a button of the message box; done when the box has closed or
// asks something else.
async function answer(page, label) {
  const asked = await page.textContent('#message[open] .text');
  await page.click(`#message[open] .buttons button:text-is("${label}")`);
  await page.waitForFunction((text) => {
    const box = document.getElementById('message');
    return !box.open || box.querySelector('.text').textContent !== text;
  }, asked);
}

async function downloaded(page, action) {
  const download = page.waitForEvent('download');
  await action();
  const file = await download;
  const path = join(work, 'downloads', `${Date.now()}-${file.suggestedFilename()}`);
  await file.saveAs(path);
  return { name: file.suggestedFilename(), bytes: readFileSync(path), path };
}

// The strip as the page shows it once the command at work is done: 32 rows
// of # for ink (pure black), . else.
async function shownStrip(page) {
  await idle(page);
  return page.evaluate(() => {
    const canvas = document.getElementById('OrFont');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rows = [];
    for (let y = 0; y < canvas.height; ++y) {
      let row = '';
      for (let x = 0; x < canvas.width; ++x) {
        const at = (y * canvas.width + x) * 4;
        row += data[at] === 0 && data[at + 1] === 0 && data[at + 2] === 0 ? '#' : '.';
      }
      rows.push(row);
    }
    return rows;
  });
}

function cliStrip(firmware) {
  const run = cli(opts, ['show', firmware]);
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trimEnd().split('\n');
}

// The zoomed view's point at the centre of strip pixel (x, y).
async function clickCell(page, x, y, button = 'left') {
  const box = await page.locator('#Zoom').boundingBox();
  await page.mouse.click(box.x + x * 4 + 2, box.y + y * 4 + 2, { button });
}

async function toggle(page, id) {
  await page.click(`#${id}`);
}

// What mirolan-cli import makes of `firmware` with `picture`: the bytes of a
// patched copy. `force` writes into a file that does not look like the
// firmware, as the page does once the user says so.
function cliImport(firmware, picture, { force = false } = {}) {
  const copy = copyOf(firmware, 'cli-import.bin');
  let run = cli(opts, ['import', ...(force ? ['--force'] : []), copy, picture]);
  // A tool that checks no identity has no --force either.
  if (force && run.status === 2) run = cli(opts, ['import', copy, picture]);
  assert.equal(run.status, 0, run.stderr);
  return readFileSync(copy);
}

function copyOf(path, name) {
  const copy = join(work, name);
  copyFileSync(path, copy);
  return copy;
}

// Background pixels of the sample, spread over the strip.
function backgroundCells(rows, count) {
  const cells = [];
  for (let k = 0; cells.length < count; ++k) {
    const x = (k * 37) % 180, y = (k * 11) % 32;
    if (rows[y][x] === '.' && !cells.some((c) => c.x === x && c.y === y)) cells.push({ x, y });
  }
  return cells;
}

// ------------------------------------------------------------------- tests

describe('round trip', () => {
  test('open, paint three pixels, undo one, save: the bytes mirolan-cli import writes', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const before = await shownStrip(page);
    assert.deepEqual(before, cliStrip(samplePath));
    assert.equal(await page.textContent('#spPanel0'), 'Только для прошивки C2');

    const cells = backgroundCells(before, 3);
    await toggle(page, 't1');
    for (const { x, y } of cells) await clickCell(page, x, y);
    await page.keyboard.press('Control+z');
    const shown = await shownStrip(page);
    for (const [i, { x, y }] of cells.entries()) assert.equal(shown[y][x], i < 2 ? '#' : '.');

    const bmp = await downloaded(page, () => page.click('#exp1'));
    assert.equal(bmp.name, 's.bmp');
    await page.keyboard.press('Control+s');
    assert.equal(await message(page), 'Сохранить в s.bin');
    const saved = await downloaded(page, () => answer(page, 'Да'));
    assert.equal(saved.name, 's.bin');

    assert.ok(cliImport(samplePath, bmp.path).equals(saved.bytes), 'the saved copy differs from mirolan-cli import');
    assert.deepEqual(cliStrip(saved.path), shown);

    // Export is the tool's export of the same glyphs, byte for byte.
    const exported = join(work, 'cli-export.bmp');
    assert.equal(cli(opts, ['export', saved.path, exported]).status, 0);
    assert.ok(readFileSync(exported).equals(bmp.bytes), 'export differs from mirolan-cli export');

    // Saved: leaving asks nothing.
    assert.equal(await page.evaluate(() => document.title), 's.bin');
    await assertNoNetwork(page);
    await page.close();
  });

  test('a Save in place writes the same bytes into the file opened', async () => {
    // The browser's own picker cannot be driven from a test; this one hands
    // the page a real writable file of the origin's private file system.
    const page = await newPage({
      url: server.url, pickers: true,
      init: () => {
        window.showOpenFilePicker = async () => {
          const folder = await navigator.storage.getDirectory();
          return [await folder.getFileHandle('s.bin')];
        };
      },
    });
    const bytes = readFileSync(samplePath);
    await page.evaluate(async (b64) => {
      const folder = await navigator.storage.getDirectory();
      const handle = await folder.getFileHandle('s.bin', { create: true });
      const writable = await handle.createWritable();
      await writable.write(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
      await writable.close();
    }, bytes.toString('base64'));
    await page.keyboard.press('Control+o');
    await page.waitForSelector('#Ed:not([hidden])');
    const cells = backgroundCells(await shownStrip(page), 3);
    await toggle(page, 't1');
    for (const { x, y } of cells) await clickCell(page, x, y);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+s');
    await answer(page, 'Да');
    await idle(page);
    assert.equal(await page.locator('#message[open]').count(), 0, await page.textContent('#message .text'));
    const strip = await downloaded(page, () => page.click('#exp1'));
    const written = Buffer.from(await page.evaluate(async () => {
      const folder = await navigator.storage.getDirectory();
      const file = await (await folder.getFileHandle('s.bin')).getFile();
      const data = new Uint8Array(await file.arrayBuffer());
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return btoa(text);
    }), 'base64');
    assert.equal(written.length, bytes.length);
    const expected = cliImport(samplePath, strip.path);
    const differ = [];
    for (let i = 0; i < expected.length && differ.length < 10; ++i) if (expected[i] !== written[i]) differ.push(i);
    assert.deepEqual(differ, [], 'the file written in place differs at these bytes');
    // The file now holds the glyphs: Open asks nothing.
    await page.keyboard.press('Control+o');
    await page.waitForTimeout(100);
    assert.equal(await page.locator('#message[open]').count(), 0);
    await assertNoNetwork(page);
    await page.close();
  });
});

// A page whose file pickers hand it files of the origin's private file
// system: Open the file `open`, Save As the one `window.saveTarget` names,
// the name it suggested kept in `window.suggested`; as the browser's own save
// picker does, a file that exists is emptied once it is picked. `window.mangle`, when
// set, runs once after the next write closes, as a disk that loses or
// changes what was written.
async function pickerPage(open) {
  return newPage({
    url: server.url, pickers: true,
    init: (name) => {
      window.showOpenFilePicker = async () => [await (await navigator.storage.getDirectory()).getFileHandle(name)];
      window.showSaveFilePicker = async (options) => {
        window.suggested = options.suggestedName;
        const handle = await (await navigator.storage.getDirectory()).getFileHandle(window.saveTarget, { create: true });
        const emptied = await handle.createWritable();
        await emptied.close();
        return handle;
      };
      const close = FileSystemWritableFileStream.prototype.close;
      FileSystemWritableFileStream.prototype.close = async function () {
        await close.call(this);
        const mangle = window.mangle;
        window.mangle = null;
        if (mangle) await mangle();
      };
    },
    initArg: open,
  });
}

async function putFile(page, name, bytes) {
  await page.evaluate(async ([name, b64]) => {
    const handle = await (await navigator.storage.getDirectory()).getFileHandle(name, { create: true });
    const writable = await handle.createWritable();
    await writable.write(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
    await writable.close();
  }, [name, bytes.toString('base64')]);
}

async function removeFile(page, name) {
  await page.evaluate(async (name) => (await navigator.storage.getDirectory()).removeEntry(name), name);
}

async function hasFile(page, name) {
  return page.evaluate(async (name) => {
    for await (const key of (await navigator.storage.getDirectory()).keys()) if (key === name) return true;
    return false;
  }, name);
}

async function getFile(page, name) {
  return Buffer.from(await page.evaluate(async (name) => {
    const file = await (await (await navigator.storage.getDirectory()).getFileHandle(name)).getFile();
    const data = new Uint8Array(await file.arrayBuffer());
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }, name), 'base64');
}

describe('saves as the editor saves', () => {
  // The table of saves the editor's tests run too: each row with a save
  // picker, and again as a page that can only download does it.
  const table = JSON.parse(readFileSync(opts.cases, 'utf8'));
  const saveFile = (name) => readFileSync(join(fixtures, manifest.save[name].file));
  const savedFile = (name) => readFileSync(join(fixtures, manifest.save[name].saved));
  const unsaved = (page) => page.evaluate(() => {
    const leaving = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(leaving);
    return leaving.defaultPrevented;
  });

  for (const row of table.rows) {
    for (const picker of [true, false]) {
      const outcome = (entry) => (typeof entry === 'string' ? table[entry] : entry);
      const want = picker ? outcome(row.picker) ?? row : outcome(row.download);
      if (!want) continue;
      test(`${row.name}${picker ? '' : ', where the page can only download'}`, async () => {
        const page = picker ? await pickerPage('fw.bin') : await newPage();
        const downloads = [];
        page.on('download', (file) => downloads.push(file));
        const target = picker && row.target !== 'opened' ? 'target.bin' : 'fw.bin';
        const opened = saveFile(row.opened);
        let before;
        if (picker) {
          await putFile(page, 'fw.bin', opened);
          if (!['opened', 'absent'].includes(row.target)) await putFile(page, target, saveFile(row.target));
          await page.evaluate((name) => { window.saveTarget = name; }, target);
          await page.keyboard.press('Control+o');
          await page.waitForSelector('#Ed:not([hidden])');
        } else {
          const path = join(work, 'fw.bin');
          writeFileSync(path, opened);
          await openFile(page, path);
        }
        await page.click('#ToolButton6');
        if (row.since === 'absent') await removeFile(page, 'fw.bin');
        else if (row.since) await putFile(page, 'fw.bin', saveFile(row.since));
        if (picker && row.target !== 'absent' && row.since !== 'absent') before = await getFile(page, target);

        if (row.command === 'Save') {
          await page.keyboard.press('Control+s');
          assert.equal(await message(page), 'Сохранить в fw.bin');
          await answer(page, 'Да');
        } else {
          await page.click('#N1');
          await page.click('[data-command="N6"][role^="menuitem"]');
        }
        if (want.question) {
          assert.equal(await message(page), want.question.replaceAll('%1', target));
          await answer(page, row.answer);
        }
        if (want.message) {
          assert.equal(await message(page), want.message.replaceAll('%1', target));
          await answer(page, 'OK');
        }
        await idle(page);
        assert.equal(await page.locator('#message[open]').count(), 0, await page.textContent('#message .text'));

        const expected = { target: () => savedFile(row.target === 'opened' ? row.since ?? row.opened : row.target),
                           opened: () => savedFile(row.opened), unchanged: () => before };
        if (picker) {
          const wanted = expected[want.bytes]();
          if (wanted) assert.ok((await getFile(page, target)).equals(wanted), `${target} is not what the table gives`);
          else assert.equal(await hasFile(page, target), false, `${target} is there`);
          if (target !== 'fw.bin') assert.ok((await getFile(page, 'fw.bin')).equals(opened), 'fw.bin changed');
          if (row.command === 'Save As') assert.equal(await page.evaluate(() => window.suggested), 'fw.bin');
        } else if (want.bytes === 'none') {
          assert.equal(downloads.length, 0);
        } else {
          assert.equal(downloads.length, 1);
          assert.equal(downloads[0].suggestedFilename(), want.name);
          assert.ok(readFileSync(await downloads[0].path()).equals(expected[want.bytes]()), 'the download is not what the table gives');
        }
        assert.equal(await page.textContent('#spPanel0'), want.status ?? row.status);
        assert.equal(await unsaved(page), want.unsaved);
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }
  }

  test('Save As of a file named without ".bin" offers the name with it', async () => {
    const page = await pickerPage('fwbin');
    await putFile(page, 'fwbin', readFileSync(samplePath));
    await page.evaluate(() => { window.saveTarget = 'copy.bin'; });
    await page.keyboard.press('Control+o');
    await page.waitForSelector('#Ed:not([hidden])');
    await page.click('#N1');
    await page.click('[data-command="N6"][role^="menuitem"]');
    await idle(page);
    assert.equal(await page.evaluate(() => window.suggested), 'fwbin.bin');
    await page.close();
  });

  for (const [name, mangle] of [
    ['cut', 'truncate'],
    ['changed', 'change'],
  ]) {
    test(`a Save in place whose written bytes come back ${name} fails its check and stays unsaved`, async () => {
      const page = await pickerPage('s.bin');
      await putFile(page, 's.bin', readFileSync(samplePath));
      await page.keyboard.press('Control+o');
      await page.waitForSelector('#Ed:not([hidden])');
      await toggle(page, 't1');
      const [cell] = backgroundCells(await shownStrip(page), 1);
      await clickCell(page, cell.x, cell.y);
      await page.evaluate(([how, offset]) => {
        window.mangle = async () => {
          const handle = await (await navigator.storage.getDirectory()).getFileHandle('s.bin');
          const size = (await handle.getFile()).size;
          const writable = await handle.createWritable({ keepExistingData: true });
          if (how === 'truncate') await writable.truncate(size - 1);
          else await writable.write({ type: 'write', position: offset, data: new Uint8Array(72).fill(0x5a) });
          await writable.close();
        };
      }, [mangle, 0x8CF5D5]);
      await page.keyboard.press('Control+s');
      await answer(page, 'Да');
      assert.match(await message(page), /^Не удалось записать файл s\.bin: записанный файл не прошёл проверку \(.+\)$/);
      await answer(page, 'OK');
      await idle(page);
      await page.keyboard.press('Control+o');
      assert.equal(await message(page), 'Сохранить изменения в s.bin?');
      await page.close();
    });
  }
});

// A white 24-bit BMP of width x height, bottom-up, and its row's length.
function whiteBmp(width, height) {
  const stride = width * 3 + ((4 - ((width * 3) % 4)) % 4);
  const bmp = Buffer.alloc(54 + stride * height, 0xff);
  bmp.fill(0, 0, 54);
  bmp.write('BM', 0, 'latin1');
  bmp.writeUInt32LE(bmp.length, 2);
  bmp.writeUInt32LE(54, 10);
  bmp.writeUInt32LE(40, 14);
  bmp.writeInt32LE(width, 18);
  bmp.writeInt32LE(height, 22);
  bmp.writeUInt16LE(1, 26);
  bmp.writeUInt16LE(24, 28);
  bmp.writeUInt32LE(stride * height, 34);
  return { bmp, stride };
}

describe('pictures', () => {
  let page;
  before(async () => {
    page = await newPage();
    await openFile(page, samplePath);
  });
  after(() => page.close());

  async function importPicture(path) {
    await chooseWith(page, () => page.click('#imp1'), path);
  }

  test('every BMP, PNG and PBM/PGM/PPM kind imports to the strip mirolan-cli makes of it', async () => {
    for (const { file, name } of manifest.good) {
      const picture = join(fixtures, 'good', file);
      const expected = copyOf(samplePath, 'import.bin');
      const run = cli(opts, ['import', expected, picture]);
      assert.equal(run.status, 0, `${name}: ${run.stderr}`);
      await importPicture(picture);
      assert.deepEqual(await shownStrip(page), cliStrip(expected), name);
    }
  });

  test('every bad picture is refused with the message of mirolan-cli, the strip kept', async () => {
    const kept = await shownStrip(page);
    for (const { file, name } of manifest.bad) {
      await importPicture(join(fixtures, 'bad', file));
      const text = await message(page);
      const run = cli(opts, ['import', copyOf(samplePath, 'refused.bin'), file], join(fixtures, 'bad'));
      assert.equal(run.status, 1, name);
      // One limit, the engine's, so one message for every row.
      assert.equal(text, run.stderr, name);
      await answer(page, 'OK');
      assert.deepEqual(await shownStrip(page), kept, name);
    }
  });

  test('other formats are refused as not supported', async () => {
    const kept = await shownStrip(page);
    for (const file of manifest.other) {
      await importPicture(join(fixtures, 'other', file));
      const format = file.split('.').pop().toUpperCase();
      assert.match(await message(page), new RegExp(`^Не удалось загрузить рисунок ${file}: формат ${format} не поддерживается \\(подходят BMP, PNG, PBM/PGM/PPM\\)$`));
      await answer(page, 'OK');
    }
    assert.deepEqual(await shownStrip(page), kept);
  });

  test('a picture larger than the engine\'s memory at start imports as the tool imports it, and the brush paints after it', async () => {
    // 2400 x 2400 in 24 bits, 17 MB: the engine's memory grows to read it,
    // which the page's views of that memory must follow. Stripes of ink in
    // the corner the strip takes, white elsewhere.
    const width = 2400, height = 2400;
    const { bmp, stride } = whiteBmp(width, height);
    for (let y = 0; y < 32; ++y) {
      const row = 54 + (height - 1 - y) * stride;
      for (let x = 0; x < 180; ++x) if ((x + 2 * y) % 7 < 3) bmp.fill(0, row + x * 3, row + x * 3 + 3);
    }
    const picture = join(work, 'large.bmp');
    writeFileSync(picture, bmp);
    const expected = copyOf(samplePath, 'import-large.bin');
    const run = cli(opts, ['import', expected, picture]);
    assert.equal(run.status, 0, run.stderr);
    await importPicture(picture);
    const shown = await shownStrip(page);
    assert.deepEqual(shown, cliStrip(expected));

    const [cell] = backgroundCells(shown, 1);
    await toggle(page, 't1');
    await clickCell(page, cell.x, cell.y);
    const painted = await shownStrip(page);
    await toggle(page, 't1');
    assert.equal(painted[cell.y][cell.x], '#');
    assert.deepEqual(painted.filter((row, y) => y !== cell.y), shown.filter((row, y) => y !== cell.y));
  });
});

describe('the import\'s report', () => {
  test('the first panel says what an import did, in the words mirolan-cli prints, until the next change', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    // A white picture of the strip's size: every glyph of the sample blanked.
    const { bmp } = whiteBmp(180, 32);
    const picture = join(work, 'white.bmp');
    writeFileSync(picture, bmp);
    const run = cli(opts, ['import', copyOf(samplePath, 'white.bin'), picture]);
    assert.equal(run.status, 0, run.stderr);
    const said = /^Записан и проверен файл [^:]+: (.+); изменено байт: \d+\n$/.exec(run.stdout);
    assert.ok(said, run.stdout);

    await chooseWith(page, () => page.click('#imp1'), picture);
    await idle(page);
    assert.equal(await page.textContent('#spPanel0'), 'Импорт: в рисунке нет чёрных пикселей');
    assert.equal(await page.getAttribute('#spPanel0', 'title'), `Импорт рисунка white.bmp: ${said[1]}`);
    await toggle(page, 't1');
    await clickCell(page, 0, 0);
    assert.equal(await page.textContent('#spPanel0'), 'Только для прошивки C2');
    // Again over the one inked pixel: only glyph 0 changes.
    await chooseWith(page, () => page.click('#imp1'), picture);
    await idle(page);
    assert.equal(await page.textContent('#spPanel0'), 'Импорт: в рисунке нет чёрных пикселей');
    assert.match(await page.getAttribute('#spPanel0', 'title'), /^Импорт рисунка white\.bmp: изменены глифы цифр 0; в рисунке нет чёрных пикселей$/);
    await page.keyboard.press('Control+z');
    assert.equal(await page.textContent('#spPanel0'), 'Только для прошивки C2');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('font', () => {
  const fontFile = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

  // The ink box of each of the ten cells, and of each digit drawn alone in
  // the same face by the browser, thresholded as the glyphs are.
  function cellsAndDigits(page, css) {
    return page.evaluate((font) => {
      const strip = document.getElementById('OrFont');
      const data = strip.getContext('2d').getImageData(0, 0, 180, 32).data;
      const inkAt = (d, w, x, y) => d[(y * w + x) * 4 + 3] >= 128 && d[(y * w + x) * 4] === 0;
      const box = (ink, w, h) => {
        let l = w, t = h, r = -1, b = -1;
        for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) if (ink(x, y)) {
          l = Math.min(l, x); r = Math.max(r, x); t = Math.min(t, y); b = Math.max(b, y);
        }
        return r < 0 ? null : { l, t, r, b };
      };
      const pattern = (ink, bx) => {
        const rows = [];
        for (let y = bx.t; y <= bx.b; ++y) {
          let row = '';
          for (let x = bx.l; x <= bx.r; ++x) row += ink(x, y) ? '#' : '.';
          rows.push(row);
        }
        return rows;
      };
      const cells = [], alone = [];
      for (let k = 0; k < 10; ++k) {
        const ink = (x, y) => inkAt(data, 180, k * 18 + x, y);
        const bx = box(ink, 18, 32);
        cells.push(bx && { ...bx, rows: pattern(ink, bx) });
        const canvas = document.createElement('canvas');
        canvas.width = 100; canvas.height = 100;
        const context = canvas.getContext('2d');
        context.font = font;
        context.fillText(String(k), 20, 70);
        const d = context.getImageData(0, 0, 100, 100).data;
        const inkAlone = (x, y) => d[(y * 100 + x) * 4 + 3] >= 128;
        const ab = box(inkAlone, 100, 100);
        alone.push(ab && { ...ab, baseline: 70, rows: pattern(inkAlone, ab) });
      }
      return { cells, alone };
    }, css);
  }

  for (const size of [20, 28]) {
    test(`a font file, ${size} px, each digit in its own cell: whole, centred, on one baseline`, async () => {
      const page = await newPage();
      await openFile(page, samplePath);
      await page.click('#font1');
      await page.waitForSelector('#fd[open]');
      await page.setInputFiles('#fdFile', fontFile);
      await page.waitForFunction(() => document.getElementById('fdFamily').value.startsWith('Mirolan file'));
      await page.fill('#fdSize', String(size));
      await page.check('#ownCells');
      await page.click('#fdOk');
      await page.waitForSelector('#driv:not(.concealed)');
      const family = await page.inputValue('#fdFamily');
      const { cells, alone } = await cellsAndDigits(page, `${size}px "${family}"`);
      let baseline;
      for (let k = 0; k < 10; ++k) {
        const cell = cells[k], digit = alone[k];
        assert.ok(cell && digit, `digit ${k} has no ink`);
        assert.deepEqual(cell.rows, digit.rows, `digit ${k} is not whole`);
        const left = cell.l, right = 17 - cell.r;
        assert.ok(Math.abs(left - right) <= 1, `digit ${k}: ${left} | ${right}`);
        const own = cell.b - (digit.b - digit.baseline);
        baseline ??= own;
        assert.equal(own, baseline, `digit ${k} is off the baseline`);
      }
      // Their ink together centred between the top and the bottom row.
      const top = Math.min(...cells.map((c) => c.t)), bottom = Math.max(...cells.map((c) => c.b));
      assert.ok(Math.abs(top - (31 - bottom)) <= 1, `ink from row ${top} to ${bottom}`);
      // The nudges move all ten together.
      const strip = await shownStrip(page);
      await page.click('#Xrigt');
      await page.click('#Yup');
      const moved = await shownStrip(page);
      for (let y = 0; y < 31; ++y) assert.equal(moved[y].slice(1), strip[y + 1].slice(0, 179));
      await assertNoNetwork(page);
      await page.close();
    });
  }
});

describe('files', () => {
  test('a 1 GB sparse firmware opens with the glyphs of its block', async () => {
    const big = join(work, 'big.bin');
    const block = readFileSync(samplePath).subarray(Offset, Offset + BlockLength);
    const fd = openSync(big, 'w');
    ftruncateSync(fd, 1 << 30);
    writeSync(fd, block, 0, block.length, Offset);
    closeSync(fd);
    const page = await newPage();
    await openFile(page, big);
    assert.deepEqual(await shownStrip(page), cliStrip(samplePath));
    assert.equal(await page.textContent('#spPanel0'), 'Только для прошивки C2');
    await page.close();
    rmSync(big);
  });

  test('a file too short for the block is refused with the tool\'s message', async () => {
    const short = join(work, 'short.bin');
    writeFileSync(short, readFileSync(samplePath).subarray(0, Offset + 100));
    const page = await newPage();
    await chooseWith(page, () => page.keyboard.press('Control+o'), short);
    const run = cli(opts, ['show', 'short.bin'], work);
    assert.equal(await message(page), run.stderr);
    await answer(page, 'OK');
    assert.equal(await page.isHidden('#Ed'), true);
    await page.close();
  });

  test('a file unlike the firmware: the warning, and the question before Save', async () => {
    const unlike = join(fixtures, manifest.unlike);
    const page = await newPage();
    await openFile(page, unlike);
    const warning = await page.textContent('#spPanel0');
    assert.match(warning, /^Не прошивка C2: /);
    assert.match(await page.getAttribute('#spPanel0', 'title'), /^Не похоже на прошивку C2: /);
    await toggle(page, 't1');
    await clickCell(page, 5, 5);
    let downloads = 0;
    page.on('download', () => ++downloads);
    await page.keyboard.press('Control+s');
    await answer(page, 'Да');
    const question = await message(page);
    assert.match(question, /^Файл unlike\.bin не похож на прошивку C2 \(.+\)\. Записать глифы всё равно\?$/);
    await page.keyboard.press('Enter');  // «Нет» is the default
    await page.waitForTimeout(200);
    assert.equal(downloads, 0);
    await page.keyboard.press('Control+s');
    await answer(page, 'Да');
    await message(page);
    const saved = await downloaded(page, () => answer(page, 'Да'));
    const strip = await downloaded(page, () => page.click('#exp1'));
    assert.ok(cliImport(unlike, strip.path, { force: true }).equals(saved.bytes));
    await page.close();
  });
});

describe('a release that keeps the block elsewhere', () => {
  // The sample with its block moved one byte on, and the bytes around it
  // blanked, so that it is found at the one place alone.
  function movedSample(name, at) {
    const bytes = Buffer.from(readFileSync(samplePath));
    const block = Buffer.from(bytes.subarray(Offset, Offset + BlockLength));
    bytes.fill(0, Offset - 100, Offset + BlockLength + 100);
    block.copy(bytes, at);
    const path = join(fixtures, name);
    writeFileSync(path, bytes);
    return path;
  }

  test('Open finds it and asks; with «Да» the block opens there and Save writes it back there', async () => {
    const moved = movedSample('moved.bin', Offset + 1);
    const page = await newPage();
    await chooseWith(page, () => page.keyboard.press('Control+o'), moved);
    assert.equal(await message(page), 'Блок глифов найден по смещению 0x8CF5D6, а не 0x8CF5D5. Открыть его?');
    await answer(page, 'Да');
    await page.waitForSelector('#Ed:not([hidden])');
    assert.equal(await page.textContent('#spPanel0'), 'Блок глифов по смещению 0x8CF5D6');
    const shown = cli(opts, ['show', '--offset', '0x8CF5D6', moved]);
    assert.equal(shown.status, 0, shown.stderr);
    assert.deepEqual(await shownStrip(page), shown.stdout.trimEnd().split('\n'));

    await toggle(page, 't1');
    await clickCell(page, 7, 3);
    await page.keyboard.press('Control+s');
    await message(page);
    const saved = await downloaded(page, () => answer(page, 'Да'));
    const strip = await downloaded(page, () => page.click('#exp1'));
    const copy = copyOf(moved, 'cli-moved.bin');
    const run = cli(opts, ['import', '--offset', String(Offset + 1), copy, strip.path]);
    assert.equal(run.status, 0, run.stderr);
    assert.ok(readFileSync(copy).equals(saved.bytes), 'the save differs from mirolan-cli import --offset');
    await page.close();
  });

  test('with «Нет» the file opens at the fixed offset, as one unlike the firmware', async () => {
    const moved = movedSample('moved-no.bin', Offset + 1);
    const page = await newPage();
    await chooseWith(page, () => page.keyboard.press('Control+o'), moved);
    await message(page);
    await answer(page, 'Нет');
    await page.waitForSelector('#Ed:not([hidden])');
    assert.match(await page.textContent('#spPanel0'), /^Не прошивка C2: /);
    await page.close();
  });
});

describe('undo', () => {
  test('200 steps back, the oldest forgotten, and all of them again', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const start = await shownStrip(page);
    const cells = backgroundCells(start, 201);
    await toggle(page, 't1');
    for (const { x, y } of cells) await clickCell(page, x, y);
    const painted = await shownStrip(page);
    for (let i = 0; i < 205; ++i) await page.keyboard.press('Control+z');
    const oldest = await shownStrip(page);
    const first = cells[0];
    assert.equal(oldest[first.y][first.x], '#', 'the 201st step back was taken');
    assert.deepEqual(oldest.map((row, y) => (y === first.y ? row.slice(0, first.x) + '.' + row.slice(first.x + 1) : row)), start);
    for (let i = 0; i < 100; ++i) await page.keyboard.press('Control+y');
    for (let i = 0; i < 105; ++i) await page.keyboard.press('Control+Shift+z');
    assert.deepEqual(await shownStrip(page), painted);
    await page.close();
  });

  test('the unsaved question before Open, and on leaving the page', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    await toggle(page, 't1');
    const [cell] = backgroundCells(await shownStrip(page), 1);
    await clickCell(page, cell.x, cell.y);
    await page.keyboard.press('Control+o');
    assert.equal(await message(page), 'Сохранить изменения в s.bin?');
    await answer(page, 'Отмена');
    assert.equal((await shownStrip(page))[cell.y][cell.x], '#');
    // Undone back to the glyphs of the file: nothing to ask.
    await page.keyboard.press('Control+z');
    await chooseWith(page, () => page.keyboard.press('Control+o'), samplePath);
    await clickCell(page, cell.x, cell.y);
    await page.keyboard.press('Control+o');
    await message(page);
    await chooseWith(page, () => answer(page, 'Нет'), samplePath);
    await page.waitForFunction(() => !document.querySelector('dialog[open]'));
    assert.equal((await shownStrip(page))[cell.y][cell.x], '.');
    await clickCell(page, cell.x, cell.y);
    const asked = new Promise((done) => page.on('dialog', (dialog) => { done(dialog.type()); dialog.accept(); }));
    await page.close({ runBeforeUnload: true });
    assert.equal(await asked, 'beforeunload');
  });
});

describe('looks', () => {
  test('the grid lies over the zoomed view once it is switched on, and goes when it is off', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    // The grid's canvas, counted: its black, grey and other pixels that are
    // not transparent; null while it does not show.
    const grid = () => page.evaluate(() => {
      const canvas = document.getElementById('Grid');
      if (canvas.hidden) return null;
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const counts = { width: canvas.width, height: canvas.height, black: 0, grey: 0, other: 0 };
      for (let at = 0; at < data.length; at += 4) {
        if (data[at + 3] === 0) continue;
        const [r, g, b] = data.subarray(at, at + 3);
        if (r === 0 && g === 0 && b === 0) ++counts.black;
        else if (r === 200 && g === 200 && b === 200) ++counts.grey;
        else ++counts.other;
      }
      return counts;
    });
    assert.equal(await grid(), null);
    await toggle(page, 't2');
    // The last row and column of each 4 x 4 block of the view: black down the
    // nine boundaries between the glyphs' cells, grey elsewhere.
    const lines = 720 * 128 - 180 * 32 * 9;
    assert.deepEqual(await grid(), { width: 720, height: 128, black: 9 * 128, grey: lines - 9 * 128, other: 0 });
    await toggle(page, 't2');
    assert.equal(await grid(), null);
    await page.close();
  });

  for (const [width, height] of [[1280, 800], [800, 600]]) {
    test(`at ${width} x ${height} the whole editor shows, nothing over anything`, async () => {
      const page = await newPage({ viewport: { width, height } });
      await openFile(page, samplePath);
      await toggle(page, 't2');
      await page.click('#font1');
      await page.click('#fdOk');
      await page.waitForSelector('#driv:not(.concealed)');
      const boxes = {};
      for (const id of ['menubar', 'ToolBar1', 'pt', 'Bevel1', 'driv', 'PS', 'spPanel0', 'spPanel1']) {
        boxes[id] = await page.locator('#' + id).boundingBox();
        const b = boxes[id];
        assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= width && b.y + b.height <= height, `${id} is cut off`);
      }
      const zoom = await page.locator('#Zoom').boundingBox();
      assert.ok(zoom.x + zoom.width <= boxes.PS.x + boxes.PS.width + 0.5, 'the zoomed view is cut off');
      const ids = Object.keys(boxes);
      for (const [i, a] of ids.entries()) {
        for (const b of ids.slice(i + 1)) {
          const p = boxes[a], q = boxes[b];
          const apart = p.x + p.width <= q.x + 0.5 || q.x + q.width <= p.x + 0.5
                        || p.y + p.height <= q.y + 0.5 || q.y + q.height <= p.y + 0.5;
          assert.ok(apart, `${a} and ${b} overlap`);
        }
      }
      await page.screenshot({ path: join(work, `page-${width}x${height}.png`) });
      await page.close();
    });
  }
});

// ------------------------------------------------------- the page's front end

// The centre of strip cell (x, y) in the zoomed view.
async function cellPoint(page, x, y) {
  const box = await page.locator('#Zoom').boundingBox();
  return { x: box.x + x * 4 + 2, y: box.y + y * 4 + 2 };
}

// The cells of `rows` (shownStrip) that differ from `before`.
function changedCells(before, rows) {
  const cells = [];
  for (let y = 0; y < rows.length; ++y) for (let x = 0; x < rows[y].length; ++x) if (rows[y][x] !== before[y][x]) cells.push(`${x},${y}`);
  return cells;
}

// The cells of the line from a to b, as the brush's stroke paints them.
function lineCells(a, b) {
  const cells = [];
  let { x, y } = a;
  const dx = Math.abs(b.x - x), dy = -Math.abs(b.y - y), sx = x < b.x ? 1 : -1, sy = y < b.y ? 1 : -1;
  let error = dx + dy;
  for (;;) {
    cells.push(`${x},${y}`);
    if (x === b.x && y === b.y) return cells;
    const twice = 2 * error;
    if (twice >= dy) { error += dy; x += sx; }
    if (twice <= dx) { error += dx; y += sy; }
  }
}

async function blankStrip(page) {
  await page.click('#ToolButton6');
  const rows = await shownStrip(page);
  assert.ok(rows.every((row) => !row.includes('#')));
  return rows;
}

async function menuItem(page, menu, command) {
  await page.click(`#${menu}`);
  await page.click(`[data-command="${command}"][role^="menuitem"]`);
}

describe('brush', () => {
  test('a plain drag paints the pressed cell only; Shift+drag paints the whole line as one step', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const blank = await blankStrip(page);
    await toggle(page, 't1');
    let at = await cellPoint(page, 2, 30);
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    at = await cellPoint(page, 40, 30);
    await page.mouse.move(at.x, at.y, { steps: 8 });
    await page.mouse.up();
    assert.deepEqual(changedCells(blank, await shownStrip(page)), ['2,30']);

    // A quick stroke of two moves, an L: every cell of both lines.
    const pressed = await shownStrip(page);
    await page.keyboard.down('Shift');
    at = await cellPoint(page, 5, 3);
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    at = await cellPoint(page, 60, 20);
    await page.mouse.move(at.x, at.y);
    at = await cellPoint(page, 60, 28);
    await page.mouse.move(at.x, at.y);
    await page.mouse.up();
    await page.keyboard.up('Shift');
    const stroke = [...new Set([...lineCells({ x: 5, y: 3 }, { x: 60, y: 20 }), ...lineCells({ x: 60, y: 20 }, { x: 60, y: 28 })])];
    assert.deepEqual(changedCells(pressed, await shownStrip(page)).sort(), stroke.sort());
    assert.equal(await page.textContent('[data-command="undo"] .label'), 'Отменить: кисть');
    await page.keyboard.press('Control+z');
    assert.deepEqual(await shownStrip(page), pressed);
    await page.keyboard.press('Control+z');
    assert.deepEqual(await shownStrip(page), blank);

    // The right button clears; the middle one paints nothing and makes no step.
    await clickCell(page, 4, 4);
    await clickCell(page, 4, 4, 'middle');
    assert.equal((await shownStrip(page))[4][4], '#');
    await clickCell(page, 4, 4, 'right');
    assert.deepEqual(await shownStrip(page), blank);
    await page.keyboard.press('Control+z');
    assert.equal((await shownStrip(page))[4][4], '#');
    await page.keyboard.press('Control+z');
    assert.deepEqual(await shownStrip(page), blank);
    await page.close();
  });

  test('the zoomed view stays where it is when the nudges show and hide: the same point is the same cell', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const box = async () => page.locator('#Zoom').boundingBox();
    const before = await box();
    const point = { x: before.x + 10 * 4 + 1, y: before.y + 12 * 4 + 1 };
    const readoutAt = async () => {
      await page.mouse.move(point.x + 40, point.y + 20);
      await page.mouse.move(point.x, point.y);
      return page.textContent('#spPanel1');
    };
    assert.equal(await readoutAt(), 'X:11;Y:13');
    await page.click('#font1');
    await page.click('#fdOk');
    await page.waitForSelector('#driv:not(.concealed)');
    assert.deepEqual(await box(), before);
    assert.equal(await readoutAt(), 'X:11;Y:13');
    // The press that hides them paints the cell under the pointer.
    await toggle(page, 't1');
    await page.mouse.click(point.x, point.y);
    await page.waitForSelector('#driv.concealed', { state: 'attached' });
    assert.deepEqual(await box(), before);
    assert.equal((await shownStrip(page))[12][10], '#');
    assert.equal(await readoutAt(), 'X:11;Y:13');
    await page.close();
  });
});

describe('menus and history', () => {
  test('«Отменить: <шаг>» and «Повторить: <шаг>» follow the document, from the menu and the keys', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const item = (name) => page.locator(`[data-command="${name}"]`);
    const shows = async () => ({
      undo: [await item('undo').locator('.label').textContent(), await item('undo').isEnabled()],
      redo: [await item('redo').locator('.label').textContent(), await item('redo').isEnabled()],
    });
    assert.deepEqual(await shows(), { undo: ['Отменить', false], redo: ['Повторить', false] });
    const opened = await shownStrip(page);
    await toggle(page, 't1');
    const cell = backgroundCells(opened, 1)[0];
    await clickCell(page, cell.x, cell.y);
    await page.click('#font1');
    await page.click('#fdOk');
    await page.waitForSelector('#driv:not(.concealed)');
    assert.deepEqual(await shows(), { undo: ['Отменить: шрифт', true], redo: ['Повторить', false] });
    await menuItem(page, 'N2', 'undo');
    assert.deepEqual(await shows(), { undo: ['Отменить: кисть', true], redo: ['Повторить: шрифт', true] });
    await menuItem(page, 'N2', 'undo');
    assert.deepEqual(await shownStrip(page), opened);
    assert.deepEqual(await shows(), { undo: ['Отменить', false], redo: ['Повторить: кисть', true] });
    await menuItem(page, 'N2', 'redo');
    assert.equal((await shownStrip(page))[cell.y][cell.x], '#');
    await page.keyboard.press('Control+Shift+z');
    assert.deepEqual(await shows(), { undo: ['Отменить: шрифт', true], redo: ['Повторить', false] });
    await page.close();
  });

  test('the menus open and move with the arrows; Esc closes them and gives the focus back', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    await page.focus('#N2');
    await page.keyboard.press('ArrowDown');
    const focused = () => page.evaluate(() => document.activeElement.textContent.replace(/Ctrl.*|F\d$/, '').trim());
    assert.equal(await page.getAttribute('#N2', 'aria-expanded'), 'true');
    assert.equal(await focused(), 'Импорт BMP');
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(), 'Экспорт BMP');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    // Past the first item, the last enabled one: «Отменить» is not.
    assert.equal(await focused(), 'Крупный вид');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.menu.open').count(), 0);
    assert.equal(await page.getAttribute('#N2', 'aria-expanded'), 'false');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'N2');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    assert.equal(await focused(), 'Справка');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#help[open]');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'N3');
    await page.close();
  });
});

describe('large view', () => {
  test('F3: the ten digits at the largest whole zoom, the brush, strokes and the grid, one history, the sample line', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const opened = await shownStrip(page);
    await toggle(page, 't1');
    await page.keyboard.press('F3');
    await page.waitForSelector('#large[open]');
    const view = await page.locator('#largeStrip').boundingBox();
    const zoom = view.width / 180;
    assert.ok(Number.isInteger(zoom) && zoom >= 2 && view.height === 32 * zoom, JSON.stringify(view));
    // The dialog fits the window, and would not at the next zoom.
    const dialog = await page.locator('#large').boundingBox();
    assert.ok(dialog.y >= 0 && dialog.y + dialog.height <= 800 && dialog.x + dialog.width <= 1280);
    assert.ok(dialog.width + 180 > 1280 || dialog.height + 32 > 800, `${zoom} is not the largest zoom`);

    const cell = backgroundCells(opened, 1)[0];
    const at = (x, y) => ({ x: view.x + x * zoom + zoom / 2, y: view.y + y * zoom + zoom / 2 });
    await page.mouse.click(at(cell.x, cell.y).x, at(cell.x, cell.y).y);
    assert.equal((await shownStrip(page))[cell.y][cell.x], '#');
    assert.equal(await page.textContent('#largeReadout'), `X:${cell.x + 1};Y:${cell.y + 1}`);
    const pressed = await shownStrip(page);
    await page.keyboard.down('Shift');
    await page.mouse.move(at(20, 2).x, at(20, 2).y);
    await page.mouse.down();
    await page.mouse.move(at(90, 9).x, at(90, 9).y);
    await page.mouse.up();
    await page.keyboard.up('Shift');
    const line = lineCells({ x: 20, y: 2 }, { x: 90, y: 9 });
    assert.deepEqual(changedCells(pressed, await shownStrip(page)).sort(),
                     line.filter((c) => { const [x, y] = c.split(',').map(Number); return pressed[y][x] === '.'; }).sort());
    // What the large view shows is the strip, scaled.
    const shownLarge = await page.evaluate((z) => {
      const canvas = document.getElementById('largeStrip');
      const d = canvas.getContext('2d').getImageData(0, 0, 180, 32).data;
      const rows = [];
      for (let y = 0; y < 32; ++y) { let row = ''; for (let x = 0; x < 180; ++x) row += d[(y * 180 + x) * 4] === 0 ? '#' : '.'; rows.push(row); }
      return rows;
    }, zoom);
    assert.deepEqual(shownLarge, await shownStrip(page));
    await page.keyboard.press('Control+z');
    assert.deepEqual(await shownStrip(page), pressed);
    await page.keyboard.press('Control+z');
    assert.deepEqual(await shownStrip(page), opened);

    // The grid: a line on each pixel's last column and row, black where a
    // glyph's cell ends but at the right edge.
    await page.click('#large [data-command="Rehot"]');
    assert.equal(await page.getAttribute('#large [data-command="Rehot"]', 'aria-pressed'), 'true');
    const grid = await page.evaluate((z) => {
      const canvas = document.getElementById('largeGrid');
      const context = canvas.getContext('2d');
      const pixel = (x, y) => [...context.getImageData(x, y, 1, 1).data].join(',');
      return { size: [canvas.width, canvas.height], inside: pixel(z * 3 + 1, z * 3 + 1), row: pixel(z * 3 + 1, z * 4 - 1),
               column: pixel(z * 4 - 1, z * 3 + 1), boundary: pixel(z * 18 - 1, z * 3 + 1), edge: pixel(z * 180 - 1, z * 3 + 1) };
    }, zoom);
    assert.deepEqual(grid, { size: [180 * zoom, 32 * zoom], inside: '0,0,0,0', row: '200,200,200,255', column: '200,200,200,255',
                             boundary: '0,0,0,255', edge: '200,200,200,255' });

    // The sample: «1 2:» at actual size and twice as large.
    await page.fill('#sampleText', '1a 2:');
    assert.equal(await page.inputValue('#sampleText'), '1 2:');
    const sample = await page.evaluate(() => {
      const canvas = document.getElementById('sampleView');
      const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const ink = (x, y) => (d[(y * canvas.width + x) * 4] === 0 ? '#' : '.');
      const rows = (left, top, width, height, scale) => {
        const out = [];
        for (let y = 0; y < height; ++y) { let row = ''; for (let x = 0; x < width; ++x) row += ink(left + x * scale, top + y * scale); out.push(row); }
        return out;
      };
      return { width: canvas.width, once: rows(8, 8, 60, 32, 1), twice: rows(8, 48, 60, 32, 2) };
    });
    assert.equal(sample.width, 60 * 2 + 16);
    const strip = await shownStrip(page);
    const expected = strip.map((row, y) => {
      const colon = (y >= 8 && y < 12) || (y >= 19 && y < 23) ? '.####.' : '......';
      return row.slice(18, 36) + '.'.repeat(18) + row.slice(36, 54) + colon;
    });
    assert.deepEqual(sample.once, expected);
    assert.deepEqual(sample.twice, expected);
    await page.keyboard.press('F3');
    assert.equal(await page.locator('#large[open]').count(), 0);
    await page.close();
  });
});

describe('font dialog', () => {
  test('a family that is not installed is named, and OK keeps the dialog; the font file is chosen with a Russian button', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const opened = await shownStrip(page);
    await page.click('#font1');
    await page.fill('#fdFamily', 'No Such Font 123');
    assert.equal(await page.textContent('#fdFamilyWarning'),
                 'Шрифт «No Such Font 123» не установлен: цифры нарисует другой шрифт. Выберите шрифт из списка системы или файл шрифта.');
    await page.click('#fdOk');
    assert.equal(await page.locator('#fd[open]').count(), 1);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'fdFamily');
    assert.deepEqual(await shownStrip(page), opened);
    await page.fill('#fdFamily', 'DejaVu Sans');
    assert.ok(await page.locator('#fdFamilyWarning').isHidden());

    // The browser's own file input, whose words are the browser's, is not shown.
    assert.ok(await page.locator('#fdFile').isHidden());
    assert.equal(await page.textContent('#fdFileName'), 'Файл не выбран');
    await chooseWith(page, () => page.click('#fdFileButton'), '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf');
    await page.waitForFunction(() => document.getElementById('fdFamily').value.startsWith('Mirolan file'));
    assert.equal(await page.textContent('#fdFileName'), 'DejaVuSansMono.ttf');
    assert.ok(await page.locator('#fdFamilyWarning').isHidden());
    await page.click('#fdOk');
    await page.waitForSelector('#driv:not(.concealed)');
    assert.notDeepEqual(await shownStrip(page), opened);
    await page.close();
  });
});

describe('keyboard', () => {
  test('keyboard alone: open, paint three cells, a stroke, undo, export, save', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const opened = await shownStrip(page);
    const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.dataset.command);
    // Tab from the start of the page to the brush, then to the zoomed view.
    await page.evaluate(() => document.activeElement?.blur());
    const tabTo = async (id) => {
      for (let i = 0; i < 30 && (await focused()) !== id; ++i) await page.keyboard.press('Tab');
      assert.equal(await focused(), id);
    };
    await tabTo('t1');
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute('#t1', 'aria-pressed'), 'true');
    await tabTo('Zoom');
    assert.ok(await page.locator('#cursor').isVisible());
    assert.equal(await page.textContent('#spPanel1'), 'X:1;Y:1');
    const cursorBox = async () => page.locator('#cursor').boundingBox();
    const zoom = await page.locator('#Zoom').boundingBox();

    // The cursor: arrows by a cell, End and PageDown a glyph right, Home and
    // PageUp a glyph left; the readout and the view's name follow it.
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowDown', 'End', 'PageDown', 'PageUp']) await page.keyboard.press(key);
    assert.equal(await page.textContent('#spPanel1'), 'X:21;Y:2');
    assert.match(await page.getAttribute('#Zoom', 'aria-label'), /s\.bin.*X:21;Y:2/);
    const box = await cursorBox();
    assert.ok(Math.abs(box.x + box.width / 2 - (zoom.x + 20 * 4 + 2)) <= 1 && Math.abs(box.y + box.height / 2 - (zoom.y + 1 * 4 + 2)) <= 1,
              JSON.stringify(box));
    for (let i = 0; i < 12; ++i) await page.keyboard.press('Home');
    assert.equal(await page.textContent('#spPanel1'), 'X:1;Y:2');

    // Three cells, each one step: Space inks, Delete clears.
    const goTo = async ({ x, y }) => {
      for (let i = 0; i < 200; ++i) {
        const [cx, cy] = (await page.textContent('#spPanel1')).match(/\d+/g).map((n) => Number(n) - 1);
        if (cx === x && cy === y) return;
        await page.keyboard.press(cx < x ? 'ArrowRight' : cx > x ? 'ArrowLeft' : cy < y ? 'ArrowDown' : 'ArrowUp');
      }
    };
    const inkCell = opened.flatMap((row, y) => [...row].map((c, x) => ({ c, x, y }))).find(({ c, x, y }) => c === '#' && y < 31);
    const cells = [{ x: 5, y: 31 }, { x: 7, y: 31 }];
    for (const cell of cells) {
      await goTo(cell);
      await page.keyboard.press('Space');
    }
    await goTo(inkCell);
    await page.keyboard.press('Delete');
    let rows = await shownStrip(page);
    assert.equal(rows[31][5] + rows[31][7] + rows[inkCell.y][inkCell.x], '##.');
    assert.equal(await page.textContent('[data-command="undo"] .label'), 'Отменить: кисть');
    const three = rows;

    // A stroke: Shift and four arrows, one step.
    await goTo({ x: 100, y: 30 });
    const before = await shownStrip(page);
    await page.keyboard.down('Shift');
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowUp']) await page.keyboard.press(key);
    await page.keyboard.up('Shift');
    assert.deepEqual(changedCells(before, await shownStrip(page)).sort(),
                     ['100,30', '101,30', '102,30', '102,29', '102,28'].filter((c) => { const [x, y] = c.split(',').map(Number); return before[y][x] === '.'; }).sort());
    await page.keyboard.press('Control+z');
    assert.deepEqual(await shownStrip(page), three);
    await page.keyboard.press('Control+z');
    rows = await shownStrip(page);
    assert.equal(rows[inkCell.y][inkCell.x], '#', 'the Delete was not one step');
    await page.keyboard.press('Control+Shift+z');
    rows = await shownStrip(page);
    assert.deepEqual(rows, three);

    // Export from the menu by keys, then save.
    for (let i = 0; i < 30 && (await focused()) !== 'N2'; ++i) await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'N2');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const bmp = await downloaded(page, () => page.keyboard.press('Enter'));
    assert.equal(bmp.name, 's.bmp');
    assert.equal(await focused(), 'N2');
    await page.keyboard.press('Control+s');
    assert.equal(await message(page), 'Сохранить в s.bin');
    const saved = await downloaded(page, () => page.keyboard.press('Enter'));
    assert.ok(cliImport(samplePath, bmp.path).equals(saved.bytes));
    assert.deepEqual(cliStrip(saved.path), three);
    await page.close();
  });
});

describe('words and assistive technology', () => {
  // Latin words the page may show: names, file types, keys, the firmware's
  // name, the sites of the About box.
  const Latin = new Set(['Mirolan', 'version', 'OK', 'Ok', 'Ctrl', 'Shift', 'Alt', 'Esc', 'Tab', 'Enter', 'Home', 'End',
    'PageUp', 'PageDown', 'Delete', 'BMP', 'PNG', 'PBM', 'PGM', 'PPM', 'TTF', 'OTF', 'WOFF', 'C2', 'Chromium', 'Edge',
    'DejaVu', 'Sans', 'v1', 'x12', 'www', 'example', 'org', 'info', 'mailto', 'http', 'bin', 'bmp', 'dib', 'png', 'pbm', 'pgm', 'ppm', 'pnm', 's']);
  // The words of what the page offers to the eye and to a screen reader.
  async function englishWords(page) {
    const tree = await page.locator('body').ariaSnapshot();
    const shown = await page.evaluate(() => document.body.innerText);
    // The snapshot's names and texts, not its roles.
    const named = [...tree.matchAll(/"((?:[^"\\]|\\.)*)"|text: (.*)$/gm)].map((m) => m[1] ?? m[2]).join('\n');
    const words = `${named}\n${shown}`.match(/[A-Za-z][A-Za-z0-9]*/g) ?? [];
    // An offset in hex (0x8CF5D5) reads as no word.
    return [...new Set(words)].filter((word) => !Latin.has(word) && !/^(X|Y|Z|O|S|F\d+|[a-z]|x[0-9A-F]+)$/.test(word));
  }

  // Each state of the page that the checks below go through, with what
  // brings it about; the last ones leave a dialog open and close it.
  const states = [
    ['start', async () => {}],
    ['file open', async (page) => openFile(page, samplePath)],
    ['grid and nudges shown, the brush on', async (page) => {
      await toggle(page, 't2');
      await toggle(page, 't1');
      await page.click('#font1');
      await page.click('#fdOk');
      await page.waitForSelector('#driv:not(.concealed)');
    }],
    ['the keyboard cursor and a menu open', async (page) => {
      await page.focus('#Zoom');
      await page.keyboard.press('ArrowRight');
      await page.focus('#N2');
      await page.keyboard.press('ArrowDown');
    }],
    ['the font dialog', async (page) => {
      await page.keyboard.press('Escape');
      await page.click('#font1');
      await page.fill('#fdFamily', 'Нет такого шрифта');
      await page.waitForSelector('#fdFamilyWarning:not([hidden])');
    }, async (page) => page.click('#fd button[value="cancel"]')],
    ['the large view', async (page) => page.keyboard.press('F3'), async (page) => page.keyboard.press('Escape')],
    ['Help', async (page) => page.keyboard.press('F1'), async (page) => page.keyboard.press('Escape')],
    ['About', async (page) => menuItem(page, 'N3', 'N10'), async (page) => page.click('#Button1')],
    ['a question', async (page) => page.keyboard.press('Control+s'), async (page) => answer(page, 'Нет')],
  ];

  test('axe-core finds nothing, and no English word shows, in every state of the page', async () => {
    const page = await newPage();
    for (const [name, reach, leave] of states) {
      await reach(page);
      await idle(page);
      assert.deepEqual(await accessibility(page, work), { violations: [], incomplete: [] }, name);
      assert.deepEqual(await englishWords(page), [], name);
      await leave?.(page);
    }
    await page.close();
  });

  test('the views are images named by the file and the readout; the toggles say whether they are pressed', async () => {
    const page = await newPage();
    await openFile(page, samplePath);
    const name = async (selector) => (await page.locator(selector).ariaSnapshot()).split('\n')[0].replace(/:$/, '');
    assert.equal(await name('#OrFont'), '- img "Цифры файла s.bin"');
    await page.mouse.move(...Object.values(await cellPoint(page, 179, 31)));
    assert.equal(await page.textContent('#spPanel1'), 'X:180;Y:32');
    assert.equal(await name('#Zoom'), '- img "Цифры файла s.bin крупно, клетка X:180;Y:32"');
    assert.equal(await name('#t1'), '- button "Кисть"');
    await toggle(page, 't1');
    assert.equal(await name('#t1'), '- button "Кисть" [pressed]');
    await page.click('#N2');
    assert.equal(await name('#N2menu [data-command="brach"]'), '- menuitemcheckbox "Кисть" [checked]');
    await page.close();
  });

  test("the page's Help describes the page: each of its commands and keys, and nothing it lacks", async () => {
    const page = await newPage();
    await page.keyboard.press('F1');
    const help = await page.textContent('#helpText');
    const items = await page.evaluate(() => [...document.querySelectorAll('.menu-items button')].map((item) => ({
      label: item.querySelector('.label')?.textContent ?? item.childNodes[1].textContent, key: item.querySelector('kbd').textContent })));
    for (const { label, key } of items) {
      const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      const named = new RegExp(`^${escape(label)}${key ? ` \\(${escape(key)}[ )]` : '$'}`, 'm');
      assert.match(help, named, `${label} ${key}`);
    }
    for (const key of ['Shift', 'Space', 'Delete', 'Home', 'PageUp', 'End', 'PageDown', 'Esc']) {
      assert.ok(help.includes(key) || (key === 'Space' && help.includes('пробел')), key);
    }
    for (const missing of ['Выход (', 'Mirolan ФАЙЛ', '--help', 'Подобрать размер', 'запоминает свои размер']) {
      assert.ok(!help.includes(missing), missing);
    }
    await page.close();
  });

  for (const from of ['file://', 'a static folder']) test(`no request after the page is ready, through a whole use of it, from ${from}`, async () => {
    const page = await newPage(from === 'file://' ? {} : { url: server.url });
    await openFile(page, samplePath);
    await toggle(page, 't1');
    await clickCell(page, 3, 3);
    await page.click('#font1');
    await chooseWith(page, () => page.click('#fdFileButton'), '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf');
    await page.waitForFunction(() => document.getElementById('fdFamily').value.startsWith('Mirolan file'));
    await page.click('#fdOk');
    await page.waitForSelector('#driv:not(.concealed)');
    await page.click('#Xrigt');
    const bmp = await downloaded(page, () => page.click('#exp1'));
    await chooseWith(page, () => page.click('#imp1'), bmp.path);
    await idle(page);
    await page.keyboard.press('F3');
    await page.keyboard.press('F3');
    await page.keyboard.press('F1');
    await page.keyboard.press('Escape');
    await menuItem(page, 'N3', 'N10');
    await page.waitForFunction(() => document.getElementById('Image1').querySelector('svg'));
    await page.click('#Button1');
    await page.keyboard.press('Control+s');
    await message(page);
    await downloaded(page, () => answer(page, 'Да'));
    assert.ok(page.requests.length >= 2, 'the recording saw the page load');
    await assertNoNetwork(page);
    await page.close();
  });
});
