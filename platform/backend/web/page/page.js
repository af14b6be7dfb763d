// The page around the game: the loading bar while the game and its content download, the messages, and
// window.flipcrowd, which the game (platform/backend/web/web_page.cpp) and tests/web/ talk to:
//   listen(f) calls f with each trace line from now on (the same JSON text as the native --trace);
//             returns a function that stops it. The page keeps no lines itself, so a long game's
//             memory does not grow with its trace; with nobody listening the game makes no text.
//   openedAt  performance.now() when this script ran;  readyAt: when the first frame was drawn
//   ready()   the game drew its first frame: the cover goes
//   error(t)  a message over the page (no WebGL2, a failed start)
'use strict';

(function () {
  const cover = document.getElementById('cover');
  const fill = document.getElementById('bar-fill');
  const status = document.getElementById('status');
  const message = document.getElementById('message');

  const page = {
    listeners: [],
    listen(listener) {
      page.listeners.push(listener);
      return () => {
        const i = page.listeners.indexOf(listener);
        if (i >= 0) page.listeners.splice(i, 1);
      };
    },
    openedAt: performance.now(),
    readyAt: null,
    ready() {
      if (page.readyAt !== null) return;
      page.readyAt = performance.now();
      setProgress(1, '');
      cover.classList.add('gone');
      cover.setAttribute('aria-hidden', 'true');
    },
    error(text) {
      message.textContent = text;
      message.hidden = false;
      cover.classList.add('gone');
    },
  };
  window.flipcrowd = page;

  function setProgress(fraction, text) {
    const percent = Math.round(Math.max(0, Math.min(1, fraction)) * 100);
    fill.style.width = percent + '%';
    cover.setAttribute('aria-valuenow', String(percent));
    if (text !== undefined) status.textContent = text;
  }

  // Only touches the game reads: no pull-to-refresh, no pinch, no double-tap zoom, no long-press menu.
  const keep = (event) => event.preventDefault();
  document.addEventListener('touchmove', keep, { passive: false });
  document.addEventListener('gesturestart', keep, { passive: false });
  document.addEventListener('dblclick', keep, { passive: false });
  document.addEventListener('contextmenu', keep);

  // Asked first, before anything downloads: a browser without WebGL2 gets a clear word, not a dead page.
  function hasWebGl2() {
    try {
      const probe = document.createElement('canvas').getContext('webgl2');
      if (!probe) return false;
      const lose = probe.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return true;
    } catch (e) {
      return false;
    }
  }
  if (!hasWebGl2()) {
    page.error('This browser cannot show Flipcrowd: it has no WebGL2. ' +
               'A current Chrome, Firefox, Safari or Edge plays it.');
    return;
  }

  // The game starts with its defaults. A link takes no arguments to it: a crafted one could point the
  // trace or the data folder at the player's saves.
  window.Module = {
    arguments: [],
    canvas: document.getElementById('canvas'),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // The content package reports "Downloading data... (loaded/total)" while it comes in.
    setStatus(text) {
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m && Number(m[2]) > 0) setProgress(Number(m[1]) / Number(m[2]), 'Loading… ' + Math.round(100 * Number(m[1]) / Number(m[2])) + '%');
      else if (text === '' || text === 'Running...') setProgress(1, 'Starting…');
    },
    onAbort(what) {
      page.error('Flipcrowd stopped: ' + what);
    },
  };

  // Installed and offline: the service worker (sw.js) keeps this build's files, so after one visit the
  // game opens with the network off. A visit that has the network asks first whether a newer build is
  // out; when one is, the worker fetches it whole, takes over, and the page opens again on it before the
  // game starts, so nothing of the old build runs with the new. Offline, or with no answer, the kept
  // build plays.
  let loading = false;
  function newestBuild() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return Promise.resolve();
    const workers = navigator.serviceWorker;
    return workers.register('sw.js').then((registration) => {
      if (!workers.controller) return null;  // the first visit: the worker keeps what it fetches itself
      return registration.update().then(() => {
        const next = registration.installing || registration.waiting;
        if (!next) return null;
        setProgress(0, 'Updating…');
        return new Promise((resolve) => {
          workers.addEventListener('controllerchange', () => {
            if (!loading) location.reload();
          });
          next.addEventListener('statechange', () => {
            if (next.state === 'redundant') resolve();  // the new build could not be fetched: play the kept one
          });
        });
      });
    }).catch(() => null);
  }

  function loadGame() {
    loading = true;
    // The content's loader first: it registers its download before the game's runtime starts.
    for (const src of ['flipcrowd-data.js', 'flipcrowd.js']) {
      const script = document.createElement('script');
      script.src = src;
      script.async = false;
      script.onerror = () => page.error('Flipcrowd could not be loaded (' + src + '). Check the connection and reload.');
      document.body.appendChild(script);
    }
  }
  newestBuild().then(loadGame);
})();
