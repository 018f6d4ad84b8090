// The browser version end to end, in Debian's headless chromium with touch emulation.
// Usage: node tests/web/e2e.mjs [BUILD_DIR]   (default build/web/bin; screenshots go to BUILD_DIR/../e2e)
// Each check runs in a fresh browser context (its own IndexedDB) and prints "ok" or "FAILED: why";
// the exit code is 1 when any check failed.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import { buildList, decodePng, demoList, launch, levelScene, phone, root, serve, waitForFrames, waitForScene } from './harness.mjs';

const dir = path.resolve(process.argv[2] || path.join(root, 'build/web/bin'));
const shots = path.join(dir, '..', 'e2e');
mkdirSync(shots, { recursive: true });

// Console lines that say nothing about the game: chromium's own notes on software GL read-backs.
const harmless = [/GPU stall due to ReadPixels/, /GL Driver Message/];
function assertCleanConsole(log) {
  assert.deepEqual(log.errors, [], 'uncaught errors in the page');
  const bad = log.console.filter((m) => m.type === 'error' && !harmless.some((h) => h.test(m.text)));
  assert.deepEqual(bad.map((m) => m.text), [], 'errors on the console');
}

// The game reads the pointer once a frame: a press and a move in one frame begin where the move went.
async function nextFrame(page) {
  const f = await page.evaluate(() => Module.gwProbe.frames);
  await waitForFrames(page, f + 1);
}

const cdpTouch = (x, y) => [{ x, y, id: 1, radiusX: 1, radiusY: 1, force: 1 }];
async function touchDrag(page, from, to, steps = 10) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: cdpTouch(from.x, from.y) });
  await nextFrame(page);
  for (let i = 1; i <= steps; ++i) {
    const x = from.x + ((to.x - from.x) * i) / steps, y = from.y + ((to.y - from.y) * i) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: cdpTouch(x, y) });
    await page.waitForTimeout(16);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Lines the game printed (the runner's touch log, ...) that match.
const lines = (log, re) => log.console.map((m) => m.text).filter((t) => re.test(t));
async function waitForLine(page, log, re, timeout = 10000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    if (lines(log, re).length) return lines(log, re);
    await page.waitForTimeout(50);
  }
  throw new Error('the game never printed a line matching ' + re + '; it printed:\n  ' +
    log.console.map((m) => m.text).slice(-20).join('\n  '));
}

const checks = [];
const check = (name, fn) => checks.push({ name, fn });

check('the page loads, draws the first level sharp at the device pixel ratio, and a screenshot shows it', async (b, url) => {
  const { page, log, context } = await phone(b, { dpr: 3 });
  try {
    // Multisampling off: at three pixels per CSS pixel, software WebGL draws a frame in a quarter second.
    await page.goto(url + '?antialias=0');
    // A fresh save starts at level 1: the boot scene loads its scene.
    const probe = await waitForScene(page, levelScene(1));
    assert.match(probe.glVersion, /WebGL 2\.0/);
    assert.deepEqual([probe.cssWidth, probe.cssHeight], [390, 844], 'the canvas fills a portrait phone screen');
    assert.deepEqual([probe.pixelWidth, probe.pixelHeight], [1170, 2532], 'drawing buffer = CSS size x 3');
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(canvas, [1170, 2532]);
    assert.equal(await page.isVisible('#loading'), false, 'the loading screen is gone once a frame is drawn');
    assert.equal(await page.evaluate(() => document.getElementById('fill').style.width), '100%',
      'the loading bar followed the downloads to the end');
    assert.ok(probe.firstFrameAt > 0);
    // The page itself neither scrolls nor zooms under the game.
    const page_ = await page.evaluate(() => ({
      scroll: document.scrollingElement.scrollHeight <= innerHeight,
      touchAction: getComputedStyle(Module.canvas).touchAction,
      overscroll: getComputedStyle(document.body).overscrollBehaviorY,
      viewport: document.querySelector('meta[name=viewport]').content,
    }));
    assert.ok(page_.scroll, 'nothing to scroll');
    assert.equal(page_.touchAction, 'none');
    assert.equal(page_.overscroll, 'none', 'no pull-to-refresh');
    assert.match(page_.viewport, /user-scalable=no/);

    const png = await page.screenshot({ path: path.join(shots, 'first-level.png') });
    const { width, height, pixels } = decodePng(png);
    assert.deepEqual([width, height], [1170, 2532]);
    // A drawn scene has many colours; a blank, black or single-colour canvas has a handful.
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 97) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    assert.ok(colours.size > 200, 'the screenshot has only ' + colours.size + ' colours');
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

check('a touch drag on the canvas reaches the game as a touch and a horizontal drag', async (b, url) => {
  if (!demoList().includes('render_demo'))
    throw new Error('this check drives render_demo (a scene with the touch manager and its log); it left the demo list');
  const { page, log, context } = await phone(b, { dpr: 2 });
  try {
    await page.goto(url + '?scene=render_demo&logTouches=1&pixelRatio=1');
    await waitForFrames(page, 3);
    await touchDrag(page, { x: 100, y: 600 }, { x: 300, y: 600 });
    // CSS (100, 600) on an 844-high canvas drawn at ratio 1: screen point (100, 244) from the bottom.
    await waitForLine(page, log, /touch: end at/);
    assert.deepEqual(lines(log, /touch: begin/), ['touch: begin at (100, 244) isUI=false']);
    assert.deepEqual(lines(log, /horizontal drag begins/), ['touch: horizontal drag begins, to the right']);
    assert.deepEqual(lines(log, /touch: end/), ['touch: end at (300, 244)']);
    const input = await page.evaluate(() => Module.gwProbe.input);
    assert.equal(input.touchStart, 1);
    assert.equal(input.touchEnd, 1);
    assert.ok(input.touchMove >= 10);
    assert.equal(input.mouseDown, 0, 'the game takes the touches; no emulated mouse events follow');
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

check('a mouse drag reaches the game the same way on a desktop browser', async (b, url) => {
  const { page, log, context } = await phone(b, { width: 1000, height: 800, hasTouch: false });
  try {
    await page.goto(url + '?scene=render_demo&logTouches=1');
    const probe = await waitForFrames(page, 3);
    // A landscape window shows the game as a 9:16 column in the middle.
    assert.equal(probe.cssHeight, 800);
    assert.equal(probe.cssWidth, 450);
    const box = await page.locator('#canvas').boundingBox();
    await page.mouse.move(box.x + 100, box.y + 500);
    await page.mouse.down();
    await nextFrame(page);
    for (let i = 1; i <= 8; ++i) {
      await page.mouse.move(box.x + 100 - 10 * i, box.y + 500);
      await page.waitForTimeout(16);
    }
    // Released outside the canvas: the drag still ends.
    await page.mouse.move(box.x - 200, box.y + 500);
    await page.mouse.up();
    await waitForLine(page, log, /touch: end at/);
    assert.deepEqual(lines(log, /touch: begin/), ['touch: begin at (100, 300) isUI=false']);
    assert.deepEqual(lines(log, /horizontal drag begins/), ['touch: horizontal drag begins, to the left']);
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

check('a save written through the store is in IndexedDB as the three files and survives reloads and a closed tab', async (b, url) => {
  const { page, log, context } = await phone(b);
  try {
    await page.goto(url + '?pixelRatio=1');
    await waitForFrames(page, 3);
    assert.equal(await page.evaluate(() => Module.gwDebug.saved('nLevel')), 1);
    // Two saves: the second moves the first to the backup file.
    await page.evaluate(() => Module.gwDebug.save('nLevel', 3));
    await page.evaluate(() => Module.gwDebug.save('nLevel', 2));
    const files = await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('/persistent');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const keys = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
        keys.onsuccess = () => resolve(keys.result.map(String).sort());
        keys.onerror = () => reject(keys.error);
      };
    }));
    assert.ok(files.includes('/persistent/DataMain.bin'), 'main file: ' + files);
    assert.ok(files.includes('/persistent/DataMain_old.bin'), 'backup file: ' + files);
    assert.ok(!files.includes('/persistent/DataMain_new.bin'), 'the new file was moved into place: ' + files);

    await page.reload();
    await waitForFrames(page, 1);
    assert.equal(await page.evaluate(() => Module.gwDebug.saved('nLevel')), 2);
    await waitForScene(page, levelScene(2)); // the boot scene loads the saved level

    // Closing the tab and opening the game again.
    await page.close();
    const again = await context.newPage();
    await again.goto(url + '?pixelRatio=1');
    await waitForScene(again, levelScene(2));
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

// IndexedDB keeps a file's copy until the file's time differs from the copy's. Times come from a clock
// that may tick coarsely (privacy modes round it to 100 ms or more): saves within one tick of it
// must still all reach IndexedDB. Here the clock stands still.
check('saves made within one tick of a coarse clock all reach IndexedDB', async (b, url) => {
  const { page, log, context } = await phone(b);
  try {
    await page.goto(url + '?pixelRatio=0.5&antialias=0');
    await waitForFrames(page, 3);
    await page.evaluate(async () => {
      const frozen = Date.now();
      Date.now = () => frozen;
      await Module.gwDebug.save('countCoin', 111);
      await Module.gwDebug.save('countCoin', 222);
      await Module.gwDebug.save('countCoin', 333);
    });
    await page.reload();
    await waitForFrames(page, 1);
    assert.equal(await page.evaluate(() => Module.gwDebug.saved('countCoin')), 333, 'the last of the saves was kept');
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

check('the game pauses while the tab is hidden and resumes without a jump in game time', async (b, url) => {
  const { page, log, context } = await phone(b);
  try {
    await page.goto(url + '?pixelRatio=1');
    await waitForFrames(page, 10);
    // Every animation frame, what the game published in it.
    await page.evaluate(() => {
      window.seen = [];
      const rec = () => { window.seen.push({ frames: Module.gwProbe.frames, time: Module.gwProbe.time }); requestAnimationFrame(rec); };
      requestAnimationFrame(rec);
    });
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    const atHide = await page.evaluate(() => ({ ...Module.gwProbe }));
    assert.equal(atHide.paused, true);
    await page.waitForTimeout(1000);
    const whileHidden = await page.evaluate(() => Module.gwProbe.frames);
    assert.equal(whileHidden, atHide.frames, 'no frame runs while hidden');

    await setHidden(false);
    await waitForFrames(page, atHide.frames + 3);
    const first = await page.evaluate((f) => window.seen.find((s) => s.frames === f + 1), atHide.frames);
    assert.ok(first, 'the frame after the pause was seen');
    const step = first.time - atHide.time;
    assert.ok(step > 0 && step < 0.05, 'the first frame after the pause advanced ' + step + ' s of game time');
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

check('turning the phone resizes the canvas, and a lost WebGL context comes back', async (b, url) => {
  const { page, log, context } = await phone(b, { dpr: 2 });
  try {
    await page.goto(url + '?pixelRatio=2');
    await waitForFrames(page, 3);
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForFunction(() => Module.gwProbe.cssHeight === 390, null, { polling: 50 });
    let probe = await page.evaluate(() => Module.gwProbe);
    assert.ok(Math.abs(probe.cssWidth - (390 * 9) / 16) < 1, 'a 9:16 column: ' + probe.cssWidth);
    assert.equal(probe.pixelWidth, Math.round(probe.cssWidth * 2));
    assert.equal(probe.pixelHeight, 780);
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForFunction(() => Module.gwProbe.cssHeight === 844, null, { polling: 50 });
    probe = await page.evaluate(() => Module.gwProbe);
    assert.deepEqual([probe.pixelWidth, probe.pixelHeight], [780, 1688]);

    await page.evaluate(() => { window.lose = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context'); window.lose.loseContext(); });
    await page.waitForFunction(() => Module.gwProbe.paused === true, null, { polling: 50 });
    const lostAt = await page.evaluate(() => Module.gwProbe.frames);
    await page.evaluate(() => window.lose.restoreContext());
    await waitForFrames(page, lostAt + 5);
    assert.equal(await page.evaluate(() => Module.gwProbe.paused), false);
    const png = decodePng(await page.screenshot());
    const colours = new Set();
    for (let i = 0; i < png.pixels.length; i += 4 * 53) colours.add(png.pixels.readUInt32BE(i));
    assert.ok(colours.size > 100, 'after the context came back the game draws again (' + colours.size + ' colours)');
    assert.ok(lines(log, /WebGL context is back/).length === 1);
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

check("haptics reach the browser's vibration call", async (b, url) => {
  const { page, log, context } = await phone(b);
  try {
    await page.addInitScript(() => {
      window.vibrations = [];
      navigator.vibrate = (p) => { window.vibrations.push(Array.from(p)); return true; };
    });
    await page.goto(url + '?pixelRatio=1');
    await waitForFrames(page, 3);
    await page.evaluate(() => { Module.gwDebug.haptic(6); Module.gwDebug.haptic(9); Module.gwDebug.haptic(1); });
    assert.deepEqual(await page.evaluate(() => window.vibrations), [[45], [20, 60, 40]], 'heavy impact, none, success');
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

// The game's own level: a touch starts the run, a drag steers, the run reaches the finish, and the win
// is saved; once the save is in IndexedDB a reload starts the next level. Game time runs at 0.1 s a
// frame and the picture at half resolution, so the run takes seconds of real time.
check('in the test level a touch starts the run and a drag steers; the win is saved and a reload starts the next level', async (b, url) => {
  if (!demoList().includes('test_level')) throw new Error('test_level is not in the demo list (assets/demos.json)');
  const level = 1;
  const fast = '?pixelRatio=0.5&antialias=0&frameTime=0.1';
  const { page, log, context } = await phone(b);
  try {
    await page.goto(url + fast);
    await waitForFrames(page, 1);
    await page.evaluate((n) => Module.gwDebug.save('nLevel', n), level);
    await page.goto(url + fast + '&scene=test_level');
    let probe = await waitForScene(page, 'test_level');
    assert.ok(probe.game, 'test_level has a game flow');
    assert.equal(probe.game.status, 0, 'the level opens on its start screen');
    const before = probe.game;

    const cdp = await context.newCDPSession(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: cdpTouch(195, 600) });
    await page.waitForFunction(() => Module.gwProbe.game.status === 5, null, { polling: 50, timeout: 10000 });
    for (let i = 1; i <= 10; ++i) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: cdpTouch(195 + 8 * i, 600) });
      await page.waitForTimeout(30);
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForTimeout(300);
    probe = await page.evaluate(() => Module.gwProbe);
    assert.ok(probe.game.x > before.x + 0.2, `the drag to the right steered the blob right (x ${before.x} -> ${probe.game.x})`);
    assert.ok(probe.game.z > before.z + 1, 'the blob runs forward');

    await page.waitForFunction(() => Module.gwProbe.game.status >= 10, null, { polling: 100, timeout: 90000 });
    probe = await page.evaluate(() => Module.gwProbe);
    assert.equal(probe.game.status, 10, 'the run reached the finish and won');
    await page.evaluate(() => Module.gwDebug.flushed());
    assert.equal(await page.evaluate(() => Module.gwDebug.saved('nLevel')), level + 1, 'the win counted one level up');

    // Without a scene named, the game's boot scene loads the saved level.
    await page.goto(url + fast);
    await waitForScene(page, levelScene(level + 1));
    assert.match(lines(log, /gameFinished/).join('\n'), /"levelComplete":true/);
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

// The build list's first level played by the bot from the address: its taps and drags go through the
// game's input, it wins, the win is saved, it taps the result screen's button and the next level loads;
// a reload starts there too. Game time runs at 1/30 s a frame and the picture at half resolution.
check('with ?autoplay=1 the bot wins the first level, goes on to the next, and a reload keeps it', async (b, url) => {
  const fast = '?pixelRatio=0.5&antialias=0&frameTime=0.0333';
  const { page, log, context } = await phone(b);
  try {
    await page.goto(url + fast + '&autoplay=1&seed=7');
    let probe = await waitForScene(page, levelScene(1));
    assert.ok(probe.game, 'the first level has a game flow');
    await page.waitForFunction(() => Module.gwProbe.game && Module.gwProbe.game.status === 5, null,
      { polling: 50, timeout: 10000 });

    // The run, sampled: the bot steers (the blob moves sideways) and the blob runs forward.
    const xs = [];
    let shot = false, result = null;
    const until = Date.now() + 120000;
    while (Date.now() < until) {
      const g = await page.evaluate(() => Module.gwProbe.game);
      if (!g) break;
      if (g.status >= 10) { result = g; break; }
      xs.push(g.x);
      if (!shot && g.z > 15) {
        const png = await page.screenshot({ path: path.join(shots, 'autoplay-mid-run.png') });
        const { pixels } = decodePng(png);
        const colours = new Set();
        for (let i = 0; i < pixels.length; i += 4 * 31) colours.add(pixels.readUInt32BE(i));
        assert.ok(colours.size > 100, 'the mid-run screenshot has only ' + colours.size + ' colours');
        shot = true;
      }
      await page.waitForTimeout(100);
    }
    assert.ok(result, 'the run ended with a result within two minutes');
    assert.equal(result.status, 10, 'the bot won the first level (status ' + result.status + ')');
    assert.ok(shot, 'a screenshot was taken mid-run');
    assert.ok(Math.max(...xs) - Math.min(...xs) > 0.3, 'the bot steered sideways: x from ' + Math.min(...xs) + ' to ' + Math.max(...xs));
    const input = await page.evaluate(() => Module.gwProbe.input);
    assert.equal(input.touchStart + input.mouseDown, 0, 'the run was played by the bot, not by browser events');
    assert.match(lines(log, /gameFinished/).join('\n'), /"levelComplete":true/);

    // The bot taps the result screen's button: the next level loads, and the save says so.
    await waitForScene(page, levelScene(2));
    await page.evaluate(() => Module.gwDebug.flushed());
    assert.equal(await page.evaluate(() => Module.gwDebug.saved('nLevel')), 2, 'the win counted one level up');

    await page.goto(url + fast);
    await waitForScene(page, levelScene(2));
    assert.equal(await page.evaluate(() => Module.gwDebug.saved('nLevel')), 2);
    assertCleanConsole(log);
  } finally {
    await context.close();
  }
});

check('an autoplay value other than 0 or 1 is refused with a message on the page', async (b, url) => {
  const { page, context } = await phone(b);
  try {
    await page.goto(url + '?autoplay=yes');
    await page.waitForSelector('#error', { state: 'visible', timeout: 10000 });
    assert.match(await page.textContent('#errorText'), /autoplay='yes' is not 0 or 1/);
  } finally {
    await context.close();
  }
});

const server = await serve(dir);
const browser = await launch();
let failed = 0;
const started = Date.now();
try {
  for (const { name, fn } of checks) {
    const t = Date.now();
    try {
      await fn(browser, server.url);
      console.log(`ok      ${name} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
    } catch (e) {
      ++failed;
      console.log(`FAILED  ${name}\n        ${String(e && e.stack ? e.stack : e).split('\n').join('\n        ')}`);
    }
  }
} finally {
  await browser.close();
  server.stop();
}
console.log(`web e2e: ${checks.length - failed} of ${checks.length} checks passed in ${((Date.now() - started) / 1000).toFixed(1)} s; screenshots in ${shots}`);
writeFileSync(path.join(shots, 'result.txt'), failed ? 'failed\n' : 'passed\n');
process.exit(failed ? 1 : 0);
