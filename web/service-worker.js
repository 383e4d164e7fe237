// Keeps the game's files in a cache of its own so the page starts without a network.
// tools/offline_site.py writes the site's copy of this file with the two lines below filled
// in: the cache's name from a hash of every file it holds (so any change of a file is a new
// worker, whose install fills a new cache and whose activation drops the old one), and the list
// of those files.
const CACHE = 'drift-unversioned';
const FILES = ['./'];

const PREFIX = 'drift-';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Checked with the server rather than taken from the HTTP cache unasked (a stale file under
    // a new version would break the hash's promise), yet a file the page has just fetched
    // comes back as a bodiless "not modified" rather than a second download.
    await cache.addAll(FILES.map((file) => new Request(file, {cache: 'no-cache'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page is opened with URL parameters (?scene=3&autopilot): they choose what the
    // game does, not which file it is.
    const cached = await cache.match(request, {ignoreSearch: true});
    if (cached) return cached;
    try {
      return await fetch(request);
    } catch (error) {
      if (request.mode === 'navigate') {
        const page = await cache.match('./');
        if (page) return page;
      }
      throw error;
    }
  })());
});
