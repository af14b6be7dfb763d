// Measures the page in headless Chromium on its software renderer (SwiftShader), phone viewport: the time
// from opening the page to the drawn start screen, and the frames per second during a run with a crowd
// of a given size (grown at the start of the run through the measuring build's aid): as the page plays,
// lowering and raising the scale it draws the world at, and with the world held at full size for
// comparison, in turns (--rounds of each), so both see the same stretches of the level. A measuring tool, not a test: it passes no judgement and is not run by ./test. It
// plays the measuring build, which scripts/web-build.sh --measure makes in build/web-measure/ (the page
// players get has no such aid). The cores it runs on and the machine's load are printed with the figures;
// to hold the browser to two cores: taskset -c 0,1 node tests/web/measure.mjs ...
//
//   node tests/web/measure.mjs [--site build/web-measure] [--crowd 50] [--seconds 10] [--rounds 4]
//                              [--settle 4] [--opens 3] [--dpr 2] [--screenshot FILE.png]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, loadPlaywright, openGame, phone, serve, storeSettings, traceLines, waitForTrace } from './page_fixture.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(here, '../../build/web-measure')));
const crowd = Number(option('--crowd', '50'));
const seconds = Number(option('--seconds', '10'));
const opens = Number(option('--opens', '3'));
// How long the page may take to find its scale before the frames are counted.
const settle = Number(option('--settle', '4'));
const rounds = Math.max(1, Number(option('--rounds', '4')));
const screenshot = option('--screenshot', '');
// The phone's pixel ratio (the page draws at most 2 pixels per CSS pixel).
const device = { ...phone, deviceScaleFactor: Number(option('--dpr', String(phone.deviceScaleFactor))) };

const cores = (/Cpus_allowed_list:\s*(\S+)/.exec(fs.readFileSync('/proc/self/status', 'utf8')) || [])[1];
const load = () => os.loadavg().map((l) => l.toFixed(1)).join(', ');
console.log(`on cores ${cores} of ${os.cpus().length}; load average ${load()}`);

const playwright = await loadPlaywright();
const server = await serve(site);
const browser = await launchChromium(playwright);
try {
  // Opening: a fresh context each time (nothing cached, nothing stored).
  const times = [];
  for (let i = 0; i < opens; ++i) {
    const context = await browser.newContext(device);
    const page = await context.newPage();
    times.push(await openGame(page, server.url));
    await context.close();
  }
  times.sort((a, b) => a - b);
  console.log(`page open to drawn start screen: median ${Math.round(times[times.length >> 1])} ms ` +
              `(${times.map(Math.round).join(', ')} ms)`);

  const context = await browser.newContext(device);
  const page = await context.newPage();
  await storeSettings(page, server.url, { Level: 2, Tutorial: 1 });
  await openGame(page, server.url);
  const renderer = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl2');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
  });
  await page.touchscreen.tap(phone.viewport.width / 2, phone.viewport.height * 0.9);
  await waitForTrace(page, (l) => l.ev === 'state' && l.state === 'Gameplay', 'the start');
  if (!(await page.evaluate(() => typeof Module._flipcrowd_grow_crowd === 'function')))
    throw new Error(`${site} is not the measuring build: make it with scripts/web-build.sh --measure`);
  const size = await page.evaluate((n) => Module._flipcrowd_grow_crowd(n - Module._flipcrowd_grow_crowd(0)), crowd);
  // Counted in the page: every animation frame is one game frame (the game's loop runs on them). The
  // world's scale is read each frame, so the figures say which scales the counted frames were drawn at.
  const count = (ms) => page.evaluate(async (ms) => {
    let frames = 0;
    const start = performance.now();
    let worst = 0, last = start;
    const scales = {};
    await new Promise((resolve) => {
      const tick = (now) => {
        frames++;
        worst = Math.max(worst, now - last);
        last = now;
        const scale = Module._flipcrowd_world_scale(-1);
        scales[scale] = (scales[scale] || 0) + 1;
        if (now - start < ms) requestAnimationFrame(tick);
        else resolve();
      };
      requestAnimationFrame(tick);
    });
    return { frames, ms: performance.now() - start, worst, scales, final: Module._flipcrowd_world_scale(-1) };
  }, ms);
  const say = (what, r) => {
    const scales = Object.entries(r.scales).sort((a, b) => b[0] - a[0])
      .map(([s, n]) => `${Number(s).toFixed(3)} ${Math.round(100 * n / r.frames)} %`).join(', ');
    console.log(`${what}: ${(r.frames * 1000 / r.ms).toFixed(1)} frames a second over ${(r.ms / 1000).toFixed(1)} s, ` +
                `longest frame ${Math.round(r.worst)} ms; world scale at the end ${r.final.toFixed(3)} ` +
                `(frames at each: ${scales}); load average ${load()}`);
  };

  const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  console.log(`renderer: ${renderer}; canvas ${canvas[0]} x ${canvas[1]} pixels`);
  // The page's own choice first, from the start of the run, then in turns with full size; the page's
  // choice picks up where it was left (a held scale does not count towards it).
  const add = (sum, r) => {
    if (!sum) return { ...r, scales: { ...r.scales } };
    for (const [k, n] of Object.entries(r.scales)) sum.scales[k] = (sum.scales[k] || 0) + n;
    return { frames: sum.frames + r.frames, ms: sum.ms + r.ms, worst: Math.max(sum.worst, r.worst), scales: sum.scales, final: r.final };
  };
  let scaled = null, full = null;
  await page.evaluate(() => Module._flipcrowd_world_scale(0));
  await page.waitForTimeout(settle * 1000);
  for (let round = 0; round < rounds; ++round) {
    if (round > 0) {
      await page.evaluate(() => Module._flipcrowd_world_scale(0));
      await page.waitForTimeout(300);
    }
    scaled = add(scaled, await count(seconds * 1000 / rounds));
    if (screenshot && round === 0) await page.screenshot({ path: screenshot });
    await page.evaluate(() => Module._flipcrowd_world_scale(1));
    await page.waitForTimeout(300);
    full = add(full, await count(seconds * 1000 / rounds));
  }
  const sizes = (await traceLines(page)).filter((l) => l.ev === 'crowd').map((l) => l.size);
  console.log(`run with a crowd of ${size} (largest seen ${Math.max(size, ...sizes)}, at the end ` +
              `${await page.evaluate(() => Module._flipcrowd_grow_crowd(0))}), ${rounds} turns of each:`);
  say('  the world scaled as the page chooses', scaled);
  say('  the world held at full size', full);
} finally {
  await browser.close();
  server.stop();
}
