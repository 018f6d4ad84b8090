// Shared by the browser test and the web benchmark: serves the browser build, starts Debian's
// chromium (headless, through playwright-core; no browser is downloaded), and reads the page's probe.
import { spawn } from 'node:child_process';
import { accessSync, constants, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The first chromium on PATH (Debian installs /usr/bin/chromium).
export function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        accessSync(p, constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh installs it)');
}

// Serves dir on a free port of 127.0.0.1 with scripts/serve-web.py; resolves to { url, stop }.
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', [path.join(root, 'scripts/serve-web.py'), dir, '--port', '0'], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error('the web server ended with code ' + code)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /serving (http:\/\/\S+)/.exec(out);
      if (m) resolve({ url: m[1], stop: () => child.kill() });
    });
  });
}

export async function launch() {
  return chromium.launch({ executablePath: findChromium(), headless: true });
}

// A phone-like page: touch, mobile viewport, the given pixel ratio.
export async function phone(browser, { width = 390, height = 844, dpr = 1, hasTouch = true } = {}) {
  const context = await browser.newContext({
    viewport: { width, height },
    deviceScaleFactor: dpr,
    hasTouch,
    isMobile: hasTouch,
  });
  const page = await context.newPage();
  const log = { console: [], errors: [] };
  page.on('console', (m) => log.console.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => log.errors.push(String(e && e.stack ? e.stack : e)));
  return { context, page, log };
}

// Waits until the game has drawn more than `frames` frames (Module.gwProbe, see WebDriver.h).
export async function waitForFrames(page, frames, timeout = 30000) {
  await page.waitForFunction((n) => window.Module && Module.gwProbe && Module.gwProbe.frames > n, frames, {
    timeout,
    polling: 50,
  });
  return page.evaluate(() => Module.gwProbe);
}

// Waits until the given scene is in play and has drawn a few frames; resolves to the probe.
export async function waitForScene(page, scene, timeout = 30000) {
  await page.waitForFunction((s) => window.Module && Module.gwProbe && Module.gwProbe.scene === s, scene, {
    timeout,
    polling: 50,
  }).catch(async (e) => {
    const now = await page.evaluate(() => window.Module && Module.gwProbe && Module.gwProbe.scene).catch(() => null);
    throw new Error(`scene '${scene}' never came (the page shows '${now}'): ${e.message}`);
  });
  const frames = await page.evaluate(() => Module.gwProbe.frames);
  return waitForFrames(page, frames + 2, timeout);
}

// The build list: index 0 the boot scene, then the levels.
export function buildList() {
  return JSON.parse(readFileSync(path.join(root, 'assets/build.json'), 'utf8')).scenes;
}

// The demo scenes' own build list (its own boot scene first); `?scene=NAME` of a demo uses it.
export function demoList() {
  return JSON.parse(readFileSync(path.join(root, 'assets/demos.json'), 'utf8')).scenes;
}

// The level scene the boot scene loads for a saved level number.
export function levelScene(level) {
  const scenes = buildList();
  const n = scenes.length - 1;
  const index = ((((level - 1) % n) + n) % n) + 1;
  return scenes[index];
}

// Decodes a PNG (8-bit RGB or RGBA, not interlaced, as chromium writes screenshots) to RGBA pixels.
export function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, colorType = 0;
  const idat = [];
  while (at < buffer.length) {
    const len = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const data = buffer.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs are read');
      colorType = data[9];
    } else if (type === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const channels = colorType === 6 ? 4 : colorType === 2 ? 3 : 0;
  if (!channels) throw new Error('PNG colour type ' + colorType + ' is not read');
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    raw.copy(cur, 0, y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = cur[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      pixels[o] = cur[x * channels];
      pixels[o + 1] = cur[x * channels + 1];
      pixels[o + 2] = cur[x * channels + 2];
      pixels[o + 3] = channels === 4 ? cur[x * channels + 3] : 255;
    }
    cur.copy(prev);
  }
  return { width, height, pixels };
}
