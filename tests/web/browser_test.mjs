// The game in a phone's browser: build/web/ served on localhost, opened in headless Chromium with a
// phone-sized touch viewport, with level 2 and the tutorial done stored first. A tap starts the run, a
// touch swipe up switches the runner; the picture shows the game, the page's trace (the same JSON lines as
// the native --trace) has the start and the switch, the WebGL context can be lost and given back mid-run,
// and after a reload the stored level is still there. Then: the page exports no measuring aid, it has a
// manifest, and after one visit it opens and plays offline; a new build replaces the kept one.
//
//   node tests/web/browser_test.mjs --site build/web [--out DIR]    (CTest: web_browser)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, loadPlaywright, openGame, phone, pictureStats, secondFingerSwipe, serve, storeSettings, swipe,
         traceLines, waitForTrace } from './page_fixture.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(here, '../../build/web')));
const out = path.resolve(option('--out', fs.mkdtempSync('/tmp/flipcrowd-web-browser-')));
fs.mkdirSync(out, { recursive: true });

let passed = 0, failed = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'}  ${what}`);
  if (ok) passed++;
  else failed++;
  return ok;
};

const playwright = await loadPlaywright();
// A copy of the site is served, so that a new build can be put in its place (the update below).
const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'flipcrowd-site-'));
fs.cpSync(site, copy, { recursive: true });
const server = await serve(copy);
const browser = await launchChromium(playwright);
try {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push(m.text()));
  page.on('pageerror', (e) => consoleLines.push('page error: ' + e.message));

  await storeSettings(page, server.url, { Level: 2, Tutorial: 1 });
  const openedIn = await openGame(page, server.url);
  console.log(`  the start screen was drawn ${Math.round(openedIn)} ms after the page was opened`);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
  });
  check(canvas.cssWidth === phone.viewport.width && canvas.cssHeight === phone.viewport.height &&
          canvas.width === canvas.cssWidth * phone.deviceScaleFactor && canvas.height === canvas.cssHeight * phone.deviceScaleFactor,
        `the canvas fills the phone's screen at its pixel ratio (${canvas.cssWidth} x ${canvas.cssHeight} CSS, ` +
          `${canvas.width} x ${canvas.height} pixels)`);
  const level = await waitForTrace(page, (l) => l.ev === 'level', 'the level', 10000).catch(() => null);
  check(level && level.level === 2, `the stored level is played (level ${level && level.level})`);
  check(await page.evaluate(() => document.getElementById('cover').classList.contains('gone')),
        'the loading cover is gone once the start screen is drawn');
  // The page players get exports nothing that changes play: the measuring aids live in their own build.
  // Of the game's own exports only the backend's callbacks are there (the saves' "loaded").
  const exported = await page.evaluate(() => Object.keys(Module).filter((k) => /^_flipcrowd_/.test(k)));
  check(exported.length === 1 && exported[0] === '_flipcrowd_storage_loaded',
        `no measuring aid is callable from the page (the game's exports: ${exported.join(', ')})`);
  const idle = await page.screenshot();
  const soundBefore = await page.evaluate(() => Boolean(Module.flipcrowdAudio && Module.flipcrowdAudio.context));

  // A tap on the start screen's button (the lower part of the screen), as a finger gives it.
  await page.touchscreen.tap(phone.viewport.width / 2, phone.viewport.height * 0.9);
  const start = await waitForTrace(page, (l) => l.ev === 'state' && l.state === 'Gameplay', 'the start').catch(() => null);
  check(start !== null, 'a tap starts the run (trace: state Gameplay)');
  await page.waitForTimeout(300);
  const sound = await page.evaluate(() => {
    const a = Module.flipcrowdAudio;
    return { state: a && a.context ? a.context.state : 'none', scheduled: a ? a.next : 0 };
  });
  check(!soundBefore && sound.state === 'running' && sound.scheduled > 0,
        `sound starts with the first tap, fed by the mixer (before it: ${soundBefore ? 'a context' : 'none'}, ` +
          `then ${sound.state}, ${sound.scheduled.toFixed(2)} s scheduled)`);

  await page.waitForTimeout(800);
  // A flick of 0.15 screen widths, as the input scripts give (a longer drag raises one swipe per 0.1).
  const flick = phone.viewport.width * 0.15;
  await swipe(page, { x: 195, y: 560 }, { x: 195, y: 560 - flick }, 3);
  const switched = await waitForTrace(page, (l) => l.ev === 'switch', 'a switch').catch(() => null);
  check(switched !== null, `a touch swipe up switches the runner (trace: switch ${switched ? switched.kind : 'missing'})`);
  const swipes = () => traceLines(page).then((lines) => lines.filter((l) => l.ev === 'swipe'));
  const first = await swipes();
  check(first.length === 1 && first[0].dir === 'up', `the swipe reads as one upward swipe (${first.map((l) => l.dir)})`);

  // Only the first finger is followed: a second one swiping while the first is held does nothing.
  await page.waitForTimeout(600);
  await secondFingerSwipe(page, { x: 195, y: 700 }, { x: 250, y: 600 }, { x: 250, y: 600 - flick }, 3);
  await page.waitForTimeout(500);
  check((await swipes()).length === 1, "a second finger's swipe is ignored while the first is down");
  const view = await page.evaluate(() => ({ scrollY: window.scrollY, scale: window.visualViewport.scale }));
  check(view.scrollY === 0 && view.scale === 1, `the page neither scrolls nor zooms under the fingers (${JSON.stringify(view)})`);
  check(consoleLines.some((l) => l.startsWith('analytics ') && l.includes('"status":"start"')),
        "the run's analytics reach the browser's console");

  await page.waitForTimeout(1200);
  const playing = await page.screenshot({ path: path.join(out, 'playing.png') });
  const stats = await pictureStats(browser, playing);
  check(stats.colours >= 40 && stats.commonest < 0.85 && stats.cover < 0.05,
        `the picture shows the game, not a blank or loading page (${stats.colours} colours, the commonest ` +
          `${Math.round(stats.commonest * 100)}%, page background ${Math.round(stats.cover * 100)}%)`);
  check(!idle.equals(playing), 'the picture moves on between the start screen and the run');

  // The browser takes the WebGL context away, with every GL object in it, and gives it back: the run goes
  // on through it (the same scene, the runner further on, a swipe still switches) and the picture returns.
  const runnerZ = async () => (await traceLines(page)).filter((l) => l.ev === 'runner').map((l) => l.z).pop();
  const zBefore = await runnerZ();
  const scenesBefore = (await traceLines(page)).filter((l) => l.ev === 'scene').length;
  await page.evaluate(() => {
    window.flipcrowdTest.lose = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.flipcrowdTest.lose.loseContext();
  });
  const lost = await waitForTrace(page, (l) => l.ev === 'log' && /WebGL context was lost/.test(l.msg), 'the loss', 5000)
    .catch(() => null);
  await page.waitForTimeout(300);
  await page.evaluate(() => window.flipcrowdTest.lose.restoreContext());
  // The run's next second after the context came back (a busy machine may play it slower than real time).
  const backAt = Math.max(...(await traceLines(page)).map((l) => l.frame));
  await waitForTrace(page, (l) => l.ev === 'runner' && l.frame > backAt, 'the run after the loss', 10000).catch(() => null);
  const switchesBefore = (await traceLines(page)).filter((l) => l.ev === 'switch').length;
  await swipe(page, { x: 195, y: 460 }, { x: 195, y: 460 + flick }, 3);
  await waitForTrace(page, (l) => l.ev === 'switch' && l.frame > backAt, 'a switch after the loss', 5000).catch(() => null);
  const restored = await page.screenshot({ path: path.join(out, 'restored.png') });
  const back = await pictureStats(browser, restored);
  const afterLoss = await traceLines(page);
  const zAfter = await runnerZ();
  check(lost !== null && back.colours >= 40 && back.commonest < 0.85 && !restored.equals(playing),
        `after the WebGL context is lost and given back the game is drawn again (${lost ? 'the loss logged' : 'no loss seen'}, ` +
          `${back.colours} colours, the commonest ${Math.round(back.commonest * 100)}%)`);
  check(zAfter > zBefore && afterLoss.filter((l) => l.ev === 'scene').length === scenesBefore &&
          afterLoss.filter((l) => l.ev === 'switch').length > switchesBefore,
        `the run goes on through the loss (runner z ${zBefore} then ${zAfter}, no scene reloaded, a swipe switches after it)`);

  const errors = (await traceLines(page)).filter((l) => l.ev === 'log' && l.level === 'error');
  check(errors.length === 0, `the run logs no error${errors.length ? ': ' + errors[0].msg : ''}`);

  // What the game wrote reaches IndexedDB; the next visit plays the same stored level.
  const written = {};
  for (const l of await traceLines(page)) if (l.ev === 'setting') written[l.key] = l.value;
  await page.waitForFunction(() => Module.flipcrowdStorage && Module.flipcrowdStorage.count > 0 && !Module.flipcrowdStorage.busy,
                             null, { timeout: 10000 }).catch(() => {});
  await page.reload();
  await page.waitForFunction(() => window.flipcrowd && window.flipcrowd.readyAt !== null, null, { timeout: 60000 });
  const again = await waitForTrace(page, (l) => l.ev === 'level', 'the level after the reload', 10000).catch(() => null);
  check(again && again.level === 2, `after a reload the stored level survives (level ${again && again.level})`);
  const stored = JSON.parse(await page.evaluate(() => Module.FS.readFile('/data/settings.json', { encoding: 'utf8' })));
  check(stored.Level === 2 && stored.Tutorial === 1 && Object.entries(written).every(([key, value]) => stored[key] === value),
        `the save folder kept what the first visit stored (${JSON.stringify(stored)})`);

  // Installed: the page offers a manifest a phone can add to its home screen, and since the first visit
  // its service worker has kept the build, so the game opens and plays with the network off.
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const m = link ? await (await fetch(link.href)).json() : {};
    const icons = await Promise.all((m.icons || []).map(async (icon) => {
      const bitmap = await createImageBitmap(await (await fetch(new URL(icon.src, link.href))).blob());
      return `${icon.sizes}=${bitmap.width}x${bitmap.height}`;
    }));
    return { name: m.name, display: m.display, orientation: m.orientation, icons };
  });
  check(manifest.name === 'Flipcrowd' && manifest.display === 'fullscreen' && manifest.orientation === 'portrait' &&
          manifest.icons.includes('192x192=192x192') && manifest.icons.includes('512x512=512x512'),
        `the page has a web app manifest: full screen, portrait, with its icons (${JSON.stringify(manifest)})`);
  const kept = () => page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return caches.keys();
  });
  const opened = () => page.waitForFunction(() => window.flipcrowd && window.flipcrowd.readyAt !== null, null,
                                            { timeout: 60000 }).then(() => true).catch(() => false);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 }).catch(() => {});
  const firstBuild = await kept();
  await context.setOffline(true);
  await page.reload().catch((e) => console.log('  offline: ' + e.message));
  const offlineOpened = await opened();
  const offlineLevel = await waitForTrace(page, (l) => l.ev === 'level', 'the level offline', 10000).catch(() => null);
  await page.touchscreen.tap(phone.viewport.width / 2, phone.viewport.height * 0.9);
  const offlineStart = await waitForTrace(page, (l) => l.ev === 'state' && l.state === 'Gameplay', 'the start offline',
                                          10000).catch(() => null);
  check(firstBuild.length === 1 && offlineOpened && offlineLevel && offlineLevel.level === 2 && offlineStart !== null,
        `with the network off the page opens from its kept build and plays the stored level (${firstBuild}; ` +
          `level ${offlineLevel && offlineLevel.level}, ${offlineStart ? 'a tap starts the run' : 'no start'})`);

  // A new build on the server: its first visit with the network plays it, and then it is the one kept.
  await context.setOffline(false);
  const marked = fs.readFileSync(path.join(copy, 'index.html'), 'utf8').replace('<head>', '<head>\n  <meta name="build" content="next">');
  fs.writeFileSync(path.join(copy, 'index.html'), marked);
  const rewrite = spawnSync(fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3',
                            [path.join(here, '../../scripts/web-offline.py'), copy], { encoding: 'utf8' });
  if (rewrite.status !== 0) throw new Error('web-offline.py: ' + rewrite.stderr);
  await page.reload();
  const updated = await page.waitForSelector('meta[name=build]', { state: 'attached', timeout: 30000 })
    .then(() => true).catch(() => false);
  await opened();
  const nextBuild = await kept();
  await context.setOffline(true);
  await page.reload().catch(() => {});
  const stillNext = await page.waitForSelector('meta[name=build]', { state: 'attached', timeout: 20000 })
    .then(() => true).catch(() => false);
  const readyOffline = await opened();
  check(updated && nextBuild.length === 1 && nextBuild[0] !== firstBuild[0] && stillNext && readyOffline,
        `a new build replaces the kept one on the next visit and is kept offline (${updated ? 'played' : 'not played'}; ` +
          `caches ${JSON.stringify(nextBuild)}; offline ${stillNext && readyOffline ? 'the new build opens' : 'not the new build'})`);
  await context.setOffline(false);

  fs.writeFileSync(path.join(out, 'console.txt'), consoleLines.join('\n') + '\n');

  // On a slow line the loading bar fills while the content comes in. (The line's limits hold for the page
  // alone: a service worker would fetch the whole build at full speed and hand it over at once.)
  const slow = await browser.newContext({ ...phone, serviceWorkers: 'block' });
  const loading = await slow.newPage();
  const line = await slow.newCDPSession(loading);
  await line.send('Network.enable');
  await line.send('Network.emulateNetworkConditions', { offline: false, latency: 40, downloadThroughput: 800 * 1024,
                                                          uploadThroughput: 100 * 1024 });
  await loading.goto(server.url + '/index.html', { waitUntil: 'commit' });
  const bar = await loading.waitForFunction(() => {
    const percent = Number(document.getElementById('cover').getAttribute('aria-valuenow'));
    return percent > 0 && percent < 100 && { percent, text: document.getElementById('status').textContent };
  }, null, { timeout: 15000, polling: 50 }).then((h) => h.jsonValue()).catch(() => null);
  check(bar !== null && /Loading… \d+%/.test(bar.text),
        `a loading bar fills while the content downloads (${bar ? bar.text : 'not seen'})`);
  await slow.close();

  // A browser without WebGL2 gets a plain message and downloads nothing.
  const plain = await browser.newContext(phone);
  await plain.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
      return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
    };
  });
  const bare = await plain.newPage();
  const fetched = [];
  bare.on('request', (r) => fetched.push(path.basename(new URL(r.url()).pathname)));
  await bare.goto(server.url + '/index.html');
  await bare.waitForTimeout(500);
  const shown = await bare.evaluate(() => ({ hidden: document.getElementById('message').hidden,
                                             text: document.getElementById('message').textContent }));
  check(!shown.hidden && /WebGL2/.test(shown.text) && !fetched.includes('flipcrowd.wasm') && !fetched.includes('flipcrowd.data'),
        `without WebGL2 the page says so and loads nothing more ("${shown.text}")`);
  await plain.close();

  // Without IndexedDB (some private windows) the game still plays, says its saves will not last, and
  // keeps what it stores for the page's life.
  const privateWindow = await browser.newContext(phone);
  await privateWindow.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { value: undefined });
  });
  const forgetful = await privateWindow.newPage();
  await openGame(forgetful, server.url);
  const warned = await waitForTrace(forgetful, (l) => l.ev === 'log' && /Saves:/.test(l.msg), 'the saves warning', 10000)
    .catch(() => null);
  const levelShown = (await traceLines(forgetful)).find((l) => l.ev === 'level');
  check(warned !== null && levelShown && levelShown.level === 1,
        `without IndexedDB the game starts from level 1 and warns (${warned ? warned.msg : 'no warning'})`);
  await privateWindow.close();
} finally {
  await browser.close();
  server.stop();
  fs.rmSync(copy, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
