// The page's service worker: keeps the files of one version of the page so
// that it loads and plays without a network. The build writes the version (a
// hash of the page's files) and the list of the files in.
//
// The page itself is fetched from the network first, so a new version is
// seen on the next visit; without a network (or a slow one) the kept page
// comes. The page names its other files with its version, so those are taken
// from the cache of that version, or fetched once and kept. Only this site's
// own GET requests are touched: anything else, and connections to other
// services (WebSockets never pass through here), go to the network as they are.
'use strict';
const version = '@VERSION@';
const cacheName = 'brummelikasto-' + version;
const files = [@FILES@];
const pageWaitMs = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

// The caches of older versions go.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('brummelikasto-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

function keep(request, response) {
  if (response.ok && response.type === 'basic') {
    const copy = response.clone();
    caches.open(cacheName).then((cache) => cache.put(request, copy));
  }
  return response;
}

// The page: the network's answer if it comes in time, else the kept page
// (or, on a first visit, the network's answer whenever it comes).
function page(request) {
  return new Promise((resolve) => {
    let answered = false;
    const answer = (response) => {
      if (answered || !response) return;
      answered = true;
      resolve(response);
    };
    const kept = () => caches.match('./', { cacheName });
    const timer = setTimeout(() => kept().then(answer), pageWaitMs);
    fetch(request).then((response) => {
      clearTimeout(timer);
      if (response.ok) {
        const copy = response.clone();
        caches.open(cacheName).then((cache) => cache.put('./', copy));
      }
      answer(response);
    }, () => {
      clearTimeout(timer);
      kept().then((response) => answer(response || Response.error()));
    });
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request));
    return;
  }
  event.respondWith(caches.match(request, { cacheName }).then((kept) => kept || fetch(request).then((r) => keep(request, r))));
});
