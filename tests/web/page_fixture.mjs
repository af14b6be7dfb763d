// What the page tests share: build/web/ served on localhost by Python's static server (as ./play --web
// does), Debian's Chromium through playwright-core (no browser download), a phone-sized touch viewport,
// stored settings put into the page's IndexedDB before it opens, a finger's swipe, and a look at a picture.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export async function loadPlaywright() {
  try {
    return await import(path.join(root, 'node_modules/playwright-core/index.mjs'));
  } catch (e) {
    throw new Error(`playwright-core is not installed in ${root}/node_modules (./test installs it: npm ci)`);
  }
}

// Serves `site` on 127.0.0.1 at a free port; resolves to { url, stop() }.
export function serve(site) {
  for (const f of ['index.html', 'flipcrowd.js', 'flipcrowd.wasm', 'flipcrowd.data'])
    if (!fs.existsSync(path.join(site, f)))
      throw new Error(`${path.join(site, f)} is missing: build the web version first (scripts/web-build.sh)`);
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const server = spawn(python, ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => reject(new Error('the static server did not start: ' + said)), 10000);
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const m = /port (\d+)/.exec(said);
      if (m) {
        clearTimeout(timer);
        resolve({ url: `http://127.0.0.1:${m[1]}`, stop: () => server.kill() });
      }
    });
    server.stderr.on('data', () => {});  // one line per request
    server.on('exit', (code) => reject(new Error(`the static server ended (${code}): ${said}`)));
  });
}

// Headless Chromium from Debian, WebGL2 on its software renderer (SwiftShader).
export async function launchChromium(playwright) {
  const executablePath = process.env.FLIPCROWD_CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) throw new Error(`${executablePath} is missing: install Debian's chromium`);
  return playwright.chromium.launch({
    executablePath,
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'],
  });
}

// A phone held upright: 390 x 844 CSS pixels at twice the density, touch and no mouse.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// Puts settings.json into the page's IndexedDB as the game's save folder keeps it (an IDBFS database named
// after the folder, one record per file keyed by its path), from a page of the same origin that is not
// the game, so the game finds it when it opens.
export async function storeSettings(page, url, settings, folder = '/data') {
  await page.goto(url + '/page.css');
  await page.evaluate(async ({ folder, text }) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open(folder, 21);
      req.onupgradeneeded = () => {
        const store = req.result.createObjectStore('FILE_DATA');
        store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction(['FILE_DATA'], 'readwrite');
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100666, contents: new TextEncoder().encode(text) },
                                      folder + '/settings.json');
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, { folder, text: JSON.stringify(settings) });
}

// The page keeps no trace lines: the tests listen for them (window.flipcrowd.listen) from before the
// game starts, on every document the page opens, into a bounded buffer, window.flipcrowdTest.trace
// (the newest kKeptTrace lines). openGame installs it; the first lines come after the page's script ran.
const kKeptTrace = 20000;
const listening = new WeakSet();
export async function keepTrace(page) {
  if (listening.has(page)) return;
  listening.add(page);
  await page.addInitScript((keep) => {
    const kept = { trace: [] };
    window.flipcrowdTest = kept;
    document.addEventListener('DOMContentLoaded', () => {
      if (!window.flipcrowd || !window.flipcrowd.listen) return;
      window.flipcrowd.listen((line) => {
        kept.trace.push(line);
        if (kept.trace.length > keep) kept.trace.splice(0, kept.trace.length - keep);
      });
    });
  }, kKeptTrace);
}

// Opens the game and waits for its first drawn frame; returns the milliseconds from navigation to it.
export async function openGame(page, url, query = '') {
  await keepTrace(page);
  await page.goto(url + '/index.html' + query);
  await page.waitForFunction(() => window.flipcrowd && (window.flipcrowd.readyAt !== null ||
                                                         !document.getElementById('message').hidden),
                             null, { timeout: 60000 });
  const state = await page.evaluate(() => ({ readyAt: window.flipcrowd.readyAt,
                                             message: document.getElementById('message').textContent }));
  if (state.readyAt === null) throw new Error('the page shows: ' + state.message);
  return state.readyAt;
}

export const traceLines = (page) => page.evaluate(() => window.flipcrowdTest.trace.map((line) => JSON.parse(line)));

export async function waitForTrace(page, test, what, timeout = 20000) {
  const start = Date.now();
  for (;;) {
    const found = (await traceLines(page)).find(test);
    if (found) return found;
    if (Date.now() - start > timeout) throw new Error('the trace never showed ' + what);
    await page.waitForTimeout(100);
  }
}

// A finger's flick through the browser's touch events: down, moves, up, sent in one go as a quick finger
// gives them (on a busy machine they may all land in one frame, which must still read as the flick). Sent
// one by one and awaited, each would wait for the page's next frame, and the gesture could take longer
// than a swipe may.
async function gesture(page, events) {
  const cdp = await page.context().newCDPSession(page);
  await Promise.all(events.map((e) => cdp.send('Input.dispatchTouchEvent', e)));
  await cdp.detach();
}

export function swipe(page, from, to, steps = 6) {
  const point = (t) => [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: 1 }];
  const events = [{ type: 'touchStart', touchPoints: point(0) }];
  for (let i = 1; i <= steps; ++i) events.push({ type: 'touchMove', touchPoints: point(i / steps) });
  events.push({ type: 'touchEnd', touchPoints: [] });
  return gesture(page, events);
}

// Two fingers: the first held still while the second flicks from `from` to `to`, then both lift.
export function secondFingerSwipe(page, held, from, to, steps = 6) {
  const first = { ...held, id: 1 };
  const second = (t) => ({ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: 2 });
  const events = [{ type: 'touchStart', touchPoints: [first] }, { type: 'touchStart', touchPoints: [first, second(0)] }];
  for (let i = 1; i <= steps; ++i) events.push({ type: 'touchMove', touchPoints: [first, second(i / steps)] });
  events.push({ type: 'touchEnd', touchPoints: [first] }, { type: 'touchEnd', touchPoints: [] });
  return gesture(page, events);
}

// Colour statistics of a PNG, worked out by the browser itself (no image library needed here).
export async function pictureStats(browser, png) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (b64) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + b64;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, image.width, image.height);
      const counts = new Map();
      let cover = 0;
      for (let i = 0; i < data.length; i += 4) {
        const key = ((data[i] >> 4) << 8) | ((data[i + 1] >> 4) << 4) | (data[i + 2] >> 4);
        counts.set(key, (counts.get(key) || 0) + 1);
        if (Math.abs(data[i] - 0x14) < 4 && Math.abs(data[i + 1] - 0x16) < 4 && Math.abs(data[i + 2] - 0x1f) < 4) cover++;
      }
      const pixels = data.length / 4;
      return { width: image.width, height: image.height, colours: counts.size,
               commonest: Math.max(...counts.values()) / pixels, cover: cover / pixels };
    }, png.toString('base64'));
  } finally {
    await page.close();
  }
}
