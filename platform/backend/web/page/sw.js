// The page's service worker. It keeps this build's files in a cache of its own, so that after one visit
// the game opens and plays with the network off, and gives way to the next build: any change to a file
// changes the build hash below, so the browser sees a new worker, which caches the new build whole and
// then deletes the old one. scripts/web-offline.py writes BUILD and FILES when the page is built.
'use strict';

const BUILD = '@BUILD@';
const FILES = @FILES@;
// Per folder too: two builds served from one origin (build/web/, build/web-measure/) keep their own.
const PREFIX = 'flipcrowd ' + self.registration.scope + ' ';
const CACHE = PREFIX + BUILD;

self.addEventListener('install', (event) => {
  // Every file is asked of the server (a stored copy only where the server says it has not changed),
  // so the cache never mixes two builds. A file missing makes the whole install fail and the old build
  // stays.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(PREFIX) && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// This build's files from the cache, anything else from the network as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
