// The browser version's numbers, in Debian's headless chromium (software WebGL, so frame rates say
// how heavy a frame is for a CPU, not what a phone's GPU reaches):
//  - the size of every file the page downloads, raw and compressed (gzip -9, brotli): target < 5 MB;
//  - time to first frame (navigation to the first drawn frame, and to the first level's);
//  - frames per second during a run of the build list's first level played by the bot (?autoplay=1),
//    in real time, at a phone's viewport and several pixel ratios.
// Usage: node bench/web/bench.mjs [BUILD_DIR] [--seconds S] [--loads N]   (scripts/web-bench.sh builds first)
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { launch, levelScene, phone, root, serve, waitForFrames, waitForScene } from '../../tests/web/harness.mjs';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const v = args.splice(i, 2)[1];
  return Number(v);
};
const seconds = opt('--seconds', 5);
const loads = opt('--loads', 3);
const dir = path.resolve(args[0] || path.join(root, 'build/web/bin'));
const target = 5 * 1024 * 1024;
const kb = (n) => (n / 1024).toFixed(1).padStart(9) + ' kB';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const runLevel = levelScene(1);
const server = await serve(dir);
const browser = await launch();
const result = { files: [], firstFrameMs: [], firstLevelFrameMs: [], fps: [] };
try {
  // Everything the page downloads, as the browser saw it.
  {
    const { page, context } = await phone(browser);
    const bodies = new Map();
    page.on('response', async (r) => {
      if (!r.url().startsWith(server.url)) return;
      try { bodies.set(new URL(r.url()).pathname.slice(1) || 'index.html', await r.body()); } catch {}
    });
    await page.goto(server.url);
    await waitForScene(page, levelScene(1));
    await page.waitForTimeout(200);
    for (const [name, body] of bodies) {
      result.files.push({
        name,
        bytes: body.length,
        gzip: gzipSync(body, { level: 9 }).length,
        brotli: brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
      });
    }
    await context.close();
  }
  // Time to first frame, over fresh contexts (nothing cached, an empty IndexedDB).
  for (let i = 0; i < loads; ++i) {
    const { page, context } = await phone(browser);
    await page.goto(server.url);
    const first = await waitForFrames(page, 0);
    const level = await waitForScene(page, levelScene(1));
    result.firstFrameMs.push(first.firstFrameAt);
    result.firstLevelFrameMs.push(level.sceneAt);
    await context.close();
  }
  // Frames per second during a run: a fresh save starts at the first level, the bot plays it.
  for (const [ratio, antialias] of [[1, true], [1, false], [2, true], [3, true]]) {
    const { page, context } = await phone(browser, { dpr: ratio });
    await page.goto(server.url + '?autoplay=1&pixelRatio=' + ratio + (antialias ? '' : '&antialias=0'));
    await waitForScene(page, runLevel);
    await page.waitForFunction(() => Module.gwProbe.game && Module.gwProbe.game.status === 5, null, { polling: 20 });
    const sample = () => page.evaluate(() => ({
      frames: Module.gwProbe.frames, time: performance.now(), game: Module.gwProbe.time,
      status: Module.gwProbe.game ? Module.gwProbe.game.status : -1, z: Module.gwProbe.game ? Module.gwProbe.game.z : 0,
    }));
    const start = await sample();
    // Until the measuring time is up or the run has its result, whichever comes first.
    await page.waitForFunction(() => !Module.gwProbe.game || Module.gwProbe.game.status >= 10, null,
      { polling: 100, timeout: seconds * 1000 }).catch(() => {});
    const end = await sample();
    const probe = await page.evaluate(() => Module.gwProbe);
    result.fps.push({
      pixelRatio: ratio,
      antialias,
      pixels: `${probe.pixelWidth}x${probe.pixelHeight}`,
      seconds: (end.time - start.time) / 1000,
      fps: ((end.frames - start.frames) * 1000) / (end.time - start.time),
      gameSecondsPerSecond: ((end.game - start.game) * 1000) / (end.time - start.time),
      distance: end.z - start.z,
      result: end.status === 10 ? 'won' : end.status === 20 ? 'lost' : 'running',
    });
    await context.close();
  }
} finally {
  await browser.close();
  server.stop();
}

console.log('web bench: every file the page downloads');
console.log('  file            ' + 'raw'.padStart(12) + 'gzip -9'.padStart(13) + 'brotli'.padStart(13));
const sum = { bytes: 0, gzip: 0, brotli: 0 };
for (const f of result.files.sort((a, b) => b.bytes - a.bytes)) {
  console.log('  ' + f.name.padEnd(14) + kb(f.bytes) + ' ' + kb(f.gzip) + ' ' + kb(f.brotli));
  for (const k of Object.keys(sum)) sum[k] += f[k];
}
console.log('  ' + 'total'.padEnd(14) + kb(sum.bytes) + ' ' + kb(sum.gzip) + ' ' + kb(sum.brotli));
const wasm = result.files.find((f) => f.name.endsWith('.wasm'));
if (wasm) console.log(`  wasm: ${wasm.bytes} bytes, ${wasm.gzip} gzipped`);
console.log(`  compressed total ${(sum.gzip / 1048576).toFixed(2)} MB (gzip) against the 5 MB target: ${sum.gzip < target ? 'within' : 'OVER'}`);
console.log(`web bench: time to first frame, ${loads} fresh loads from localhost`);
console.log(`  first frame      median ${median(result.firstFrameMs).toFixed(0)} ms  (${result.firstFrameMs.map((x) => x.toFixed(0)).join(', ')})`);
console.log(`  first level seen median ${median(result.firstLevelFrameMs).toFixed(0)} ms  (${result.firstLevelFrameMs.map((x) => x.toFixed(0)).join(', ')})`);
console.log(`web bench: frames per second during the bot's run of ${runLevel} (?autoplay=1), up to ${seconds} s each, 390x844 CSS px, software WebGL`);
for (const f of result.fps)
  console.log(`  pixel ratio ${f.pixelRatio} ${('(' + f.pixels + (f.antialias ? ', multisampled)' : ', no multisampling)')).padEnd(32)} ${f.fps.toFixed(1).padStart(6)} fps, game time ${f.gameSecondsPerSecond.toFixed(2)} s per s, ` +
    `${f.seconds.toFixed(1)} s, ${f.distance.toFixed(1)} units run, ${f.result}`);
writeFileSync(path.join(dir, '..', 'bench.json'), JSON.stringify({ ...result, total: sum }, null, 2));
