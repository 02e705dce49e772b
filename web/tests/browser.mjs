// What the browser tests and benchmarks share: playwright-core installed from
// the lock, Debian's chromium, a static server for the page on the loopback,
// the fixtures and mirolan-cli.

import { execFileSync, spawnSync } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, readFileSync, statSync, writeFileSync, copyFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, dirname, extname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const webSources = resolve(here, '..');

export function options(argv = process.argv.slice(2)) {
  const wanted = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`bad argument ${argv[i]}`);
    wanted[argv[i].slice(2)] = resolve(argv[i + 1]);
  }
  for (const need of ['page', 'cli', 'work']) {
    if (!wanted[need]) throw new Error(`--${need} is missing`);
  }
  wanted.chromium ??= process.env.MIROLAN_CHROMIUM || findOnPath(['chromium', 'chromium-browser']);
  if (!wanted.chromium) throw new Error('no chromium on PATH: scripts/install-deps installs it');
  mkdirSync(wanted.work, { recursive: true });
  return wanted;
}

function findOnPath(names) {
  for (const folder of (process.env.PATH || '').split(':')) {
    for (const name of names) {
      const path = join(folder, name);
      if (existsSync(path)) return path;
    }
  }
  return null;
}

// playwright-core as the lock pins it, installed once into the work folder
// and again only when the lock changes. Its browser download is never used.
export async function playwright(work) {
  const folder = join(work, 'npm');
  mkdirSync(folder, { recursive: true });
  const lock = readFileSync(join(webSources, 'package-lock.json'), 'utf8');
  const stamp = join(folder, 'installed-lock.json');
  if (!existsSync(stamp) || readFileSync(stamp, 'utf8') !== lock) {
    copyFileSync(join(webSources, 'package.json'), join(folder, 'package.json'));
    writeFileSync(join(folder, 'package-lock.json'), lock);
    const npm = spawnSync('npm', ['ci', '--no-audit', '--no-fund', '--ignore-scripts'], {
      cwd: folder, stdio: 'inherit',
      env: { ...process.env, PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD: '1' },
    });
    if (npm.status !== 0) throw new Error('npm ci failed');
    writeFileSync(stamp, lock);
  }
  return import(pathToFileURL(join(folder, 'node_modules', 'playwright-core', 'index.mjs')).href);
}

// axe-core's findings on the page as it is now: the violations and what it
// could not decide, each as "rule: target, target", with axe's script put
// into the page from the lock's copy, never fetched.
export async function accessibility(page, work) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    const source = readFileSync(join(work, 'npm', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
    await page.evaluate(source);
  }
  return page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ['violations', 'incomplete'] });
    const list = (found) => found.map((rule) => `${rule.id}: ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`);
    return { violations: list(results.violations), incomplete: list(results.incomplete) };
  });
}

export async function launch(opts) {
  const { chromium } = await playwright(opts.work);
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'];
  return chromium.launch({ executablePath: opts.chromium, args, chromiumSandbox: process.getuid?.() !== 0 });
}

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.svg': 'image/svg+xml' };

// The page's folder over HTTP on the loopback, as any static host serves it.
export function serve(folder) {
  const server = createServer((request, response) => {
    const path = join(folder, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!path.startsWith(folder) || !existsSync(path) || !statSync(path).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(path)] ?? 'application/octet-stream' });
    createReadStream(path).pipe(response);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => {
    done({ url: `http://127.0.0.1:${server.address().port}/index.html`, close: () => server.close() });
  }));
}

export function cli(opts, args, cwd) {
  const run = spawnSync(opts.cli, args, { cwd, encoding: 'utf8' });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.replace(/^mirolan-cli: /, '').trim() };
}

export function sample(opts, path) {
  if (!existsSync(path)) execFileSync(opts.cli, ['sample', path]);
  return path;
}

// File choosers caught from the page's start: caught only from the moment one
// is waited for, the first may open before the browser was told to catch it.
export function catchChoosers(page) {
  page.choosers = [];
  page.on('filechooser', (chooser) => {
    const waiting = page.choosers.shift();
    if (waiting) waiting(chooser);
  });
}

// Does `action`, which opens a file chooser, and picks `path` in it.
export async function chooseWith(page, action, path) {
  const chooser = new Promise((resolve) => page.choosers.push(resolve));
  await action();
  await (await chooser).setFiles(path);
}
