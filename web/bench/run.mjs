// The page's figures in headless Chromium, each a ratio against a floor
// measured in the same run, rounds interleaved (A B A B) and medians taken:
//   ready    the page (engine loaded, first frame) against a blank page that
//            loads as many bytes of script as the page, in the same way;
//   brush    a brush press with its redraw against a bare putImageData of
//            the zoomed view;
//   open     a 1 GB sparse firmware against the 9 MB sample;
//   memory   the renderer's peak memory above the idle page while it imports
//            the largest picture it accepts, against the file's size;
//   size     the page and the engine, the PNG decoder in it, in kilobytes.
//   node web/bench/run.mjs --page DIR --cli MIROLAN-CLI --work DIR [--chromium PATH]

import { closeSync, ftruncateSync, mkdirSync, openSync, readFileSync, readdirSync, statSync, writeFileSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { catchChoosers, chooseWith, launch, options, sample } from '../tests/browser.mjs';

const opts = options();
const Rounds = 15;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const figures = [];
function report(name, value, limit, detail) {
  const ok = value <= limit;
  figures.push(ok);
  console.log(`${name.padEnd(8)} ${value.toFixed(2).padStart(8)}  (limit ${limit})  ${ok ? 'ok' : 'OVER THE LIMIT'}  ${detail}`);
}

function filesUnder(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesUnder(join(folder, entry.name)) : [join(folder, entry.name)]);
}

const browser = await launch(opts);
try {
  // ----------------------------------------------------------------- size
  const pageBytes = filesUnder(opts.page).reduce((sum, file) => sum + statSync(file).size, 0);

  // ---------------------------------------------------------------- ready
  // The blank page loads its script as the page does: a deferred script of
  // the engine's bytes, then a module written into the page of the page's
  // module's bytes, which marks the first frame. Nothing else is in it.
  const blankFolder = join(opts.work, 'blank');
  mkdirSync(blankFolder, { recursive: true });
  const html = readFileSync(join(opts.page, 'index.html'), 'utf8');
  const moduleStart = html.indexOf('<script type="module">');
  const moduleEnd = html.indexOf('</script>', moduleStart) + '</script>'.length;
  if (moduleStart < 0 || moduleEnd < moduleStart) throw new Error('the page has no module');
  const moduleBytes = Buffer.byteLength(html.slice(moduleStart, moduleEnd));
  const engineBytes = statSync(join(opts.page, 'mirolan-engine.js')).size;
  const scriptBytes = engineBytes + moduleBytes;
  const filler = (bytes, before, after) => `${before}${'x'.repeat(bytes - before.length - after.length)}${after}`;
  writeFileSync(join(blankFolder, 'blank.js'), filler(engineBytes, 'var filler = "', '";\n'));
  const mark = "requestAnimationFrame(() => { performance.mark('mirolan-ready'); document.body.dataset.ready = 'true'; });\n";
  const blankModule = filler(moduleBytes, '<script type="module">\nconst filler = "', `";\n${mark}</script>`);
  writeFileSync(join(blankFolder, 'index.html'),
                '<!doctype html><html><head><meta charset="utf-8"><title>blank</title><script src="blank.js" defer></script>'
                + `</head><body>${blankModule}</body></html>`);

  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  // Both pages are waited for alike and without playwright's own scripts,
  // which it puts into a page when first asked to find or evaluate something
  // there: injected between the load event and the page's first frame they
  // would delay that frame and be counted as the page's. One expression of
  // the protocol waits for the mark instead.
  const waitForMark = `new Promise((resolve) => {
    const observer = new PerformanceObserver((list) => {
      const [entry] = list.getEntriesByName('mirolan-ready');
      if (entry) { observer.disconnect(); resolve(entry.startTime); }
    });
    observer.observe({ type: 'mark', buffered: true });
  })`;
  async function readyTime(url) {
    const page = await context.newPage();
    const session = await context.newCDPSession(page);
    await page.goto(url);
    const { result } = await session.send('Runtime.evaluate', { expression: waitForMark, awaitPromise: true, returnByValue: true });
    await session.detach();
    await page.close();
    return result.value;
  }
  const pageUrl = pathToFileURL(join(opts.page, 'index.html')).href;
  const blankUrl = pathToFileURL(join(blankFolder, 'index.html')).href;
  const ready = [], blank = [];
  await readyTime(pageUrl);
  await readyTime(blankUrl);
  for (let i = 0; i < Rounds; ++i) {
    ready.push(await readyTime(pageUrl));
    blank.push(await readyTime(blankUrl));
  }
  report('ready', median(ready) / median(blank), 2,
         `page ${median(ready).toFixed(1)} ms, blank page with ${scriptBytes} bytes of script `
         + `(${engineBytes} deferred, ${moduleBytes} in the page) ${median(blank).toFixed(1)} ms`);

  // ---------------------------------------------------------------- brush
  const page = await context.newPage();
  catchChoosers(page);
  await page.addInitScript(() => { delete window.showOpenFilePicker; });
  await page.goto(pageUrl);
  await page.waitForSelector('body[data-ready]');
  const firmware = sample(opts, join(opts.work, 's.bin'));
  await chooseWith(page, () => page.click('#ToolButton1'), firmware);
  await page.waitForSelector('#Ed:not([hidden])');
  await page.click('#t1');
  // Each press changes its pixel (ink, then background again), as a user's
  // stroke does; the page times the redraw that follows each. The floor puts
  // a zoomed view's worth of pixels on a canvas of the view's size.
  const brush = await page.evaluate((rounds) => {
    const canvas = document.getElementById('Zoom');
    const box = canvas.getBoundingClientRect();
    const at = { clientX: box.left + 42, clientY: box.top + 42, pointerId: 1, bubbles: true };
    const press = (button) => {
      canvas.dispatchEvent(new PointerEvent('pointerdown', { ...at, button, buttons: button === 0 ? 1 : 2 }));
      canvas.dispatchEvent(new PointerEvent('pointerup', { ...at, button, buttons: 0 }));
    };
    const floorCanvas = document.createElement('canvas');
    floorCanvas.width = 720;
    floorCanvas.height = 128;
    floorCanvas.style.cssText = 'position: fixed; left: 0; top: 0; width: 720px; height: 128px';
    document.body.append(floorCanvas);
    const floorContext = floorCanvas.getContext('2d');
    const pixels = new ImageData(720, 128);
    pixels.data.fill(255);
    const Presses = 400;
    const redraws = [], floors = [], presses = [];
    const round = () => {
      performance.clearMeasures('mirolan-stroke-redraw');
      const start = performance.now();
      for (let i = 0; i < Presses; ++i) press(i % 2 ? 2 : 0);
      presses.push((performance.now() - start) / Presses);
      redraws.push(performance.getEntriesByName('mirolan-stroke-redraw').reduce((sum, e) => sum + e.duration, 0) / Presses);
      const floorStart = performance.now();
      for (let i = 0; i < Presses; ++i) {
        pixels.data[(i % 128) * 4] = i & 0xff;
        floorContext.putImageData(pixels, 0, 0);
      }
      floors.push((performance.now() - floorStart) / Presses);
    };
    round();
    redraws.length = floors.length = presses.length = 0;
    for (let r = 0; r < rounds; ++r) round();
    floorCanvas.remove();
    return { redraws, floors, presses };
  }, Rounds);
  report('brush', median(brush.redraws) / median(brush.floors), 1.5,
         `a press's redraw ${(median(brush.redraws) * 1000).toFixed(1)} µs, bare putImageData of the zoom `
         + `${(median(brush.floors) * 1000).toFixed(1)} µs; the whole press with the engine's step `
         + `${(median(brush.presses) * 1000).toFixed(1)} µs`);

  // ----------------------------------------------------------------- open
  const big = join(opts.work, 'big.bin');
  const block = readFileSync(firmware).subarray(0x8cf5d5, 0x8cf5d5 + 729);
  const fd = openSync(big, 'w');
  ftruncateSync(fd, 1 << 30);
  writeSync(fd, block, 0, block.length, 0x8cf5d5);
  closeSync(fd);
  // A page of its own: no edits, so Open asks nothing.
  await page.close();
  const opener = await context.newPage();
  catchChoosers(opener);
  await opener.addInitScript(() => { delete window.showOpenFilePicker; });
  await opener.goto(pageUrl);
  await opener.waitForSelector('body[data-ready]');
  async function openTime(path) {
    await chooseWith(opener, () => opener.click('#ToolButton1'), path);
    await opener.waitForFunction(() => performance.getEntriesByName('mirolan-open').length > 0);
    return opener.evaluate(() => {
      const [entry] = performance.getEntriesByName('mirolan-open');
      performance.clearMeasures('mirolan-open');
      return entry.duration;
    });
  }
  const small = [], large = [];
  for (let i = 0; i < Rounds; ++i) {
    small.push(await openTime(firmware));
    large.push(await openTime(big));
  }
  report('open', median(large) / median(small), 1.5,
         `1 GB ${median(large).toFixed(2)} ms, 9 MB sample ${median(small).toFixed(2)} ms`);

  // --------------------------------------------------------------- memory
  // The largest picture the page accepts: a 24-bit BMP of 8192 x 8192, whose
  // pixels take the engine's limit of 256 MB exactly. Its bytes are black,
  // ink: the strip shows the import done. The renderers' peaks (VmHWM) are
  // set back to what each holds (clear_refs) once the page is idle, and read
  // when the import is done: the largest rise is the page's.
  await opener.close();
  const importer = await context.newPage();
  catchChoosers(importer);
  await importer.addInitScript(() => { delete window.showOpenFilePicker; });
  await importer.goto(pageUrl);
  await importer.waitForSelector('body[data-ready]');
  await chooseWith(importer, () => importer.click('#ToolButton1'), firmware);
  await importer.waitForSelector('#Ed:not([hidden])');
  const side = 8192;
  const picture = join(opts.work, 'largest.bmp');
  const header = Buffer.alloc(54);
  const rowBytes = side * 3;
  const fileBytes = 54 + rowBytes * side;
  header.write('BM', 0, 'latin1');
  header.writeUInt32LE(fileBytes, 2);
  header.writeUInt32LE(54, 10);
  header.writeUInt32LE(40, 14);
  header.writeInt32LE(side, 18);
  header.writeInt32LE(side, 22);
  header.writeUInt16LE(1, 26);
  header.writeUInt16LE(24, 28);
  header.writeUInt32LE(rowBytes * side, 34);
  const pictureFd = openSync(picture, 'w');
  writeSync(pictureFd, header, 0, header.length, 0);
  ftruncateSync(pictureFd, fileBytes);
  closeSync(pictureFd);
  const browserSession = await browser.newBrowserCDPSession();
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  await browserSession.detach();
  const renderers = processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
  const statusOf = (pid, field) => {
    const match = readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s*(\\d+) kB`, 'm'));
    return match ? Number(match[1]) * 1024 : 0;
  };
  const idle = new Map();
  for (const pid of renderers) {
    writeFileSync(`/proc/${pid}/clear_refs`, '5');
    idle.set(pid, statusOf(pid, 'VmRSS'));
  }
  await chooseWith(importer, () => importer.click('#imp1'), picture);
  await importer.waitForFunction(() => {
    const canvas = document.getElementById('OrFont');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return data.every((value, at) => at % 4 === 3 || value === 0);
  }, null, { timeout: 120000 });
  const rise = Math.max(...renderers.map((pid) => statusOf(pid, 'VmHWM') - idle.get(pid)));
  await importer.close();
  const MB = 1e6;
  report('memory', rise / fileBytes, 3,
         `the renderer's peak ${(rise / MB).toFixed(0)} MB above the idle page importing a `
         + `${(fileBytes / MB).toFixed(0)} MB 24-bit BMP of ${side} x ${side}, the largest the page accepts`);

  report('size', pageBytes / 1024, 450, `KB: the page and the engine with the PNG decoder, ${pageBytes} bytes`);
} finally {
  await browser.close();
}
const over = figures.filter((ok) => !ok).length;
console.log(`${figures.length - over} passed, ${over} failed`);
process.exitCode = over ? 1 : 0;
