// Keeps the page for use offline: every file of the page in a cache of
// this build's version, answered from there before the network is asked.
// build.mjs writes the version and the list of files in place of the two
// names below.
const kVersion = DLX_PAGE_VERSION;
const kFiles = DLX_PAGE_FILES;
const kCachePrefix = 'dlx-page-';
const kCache = kCachePrefix + kVersion;

// The first install takes the files from the browser's HTTP cache, where
// the page that registered this worker has just put them, so that a first
// visit fetches nothing twice; an update fetches them anew.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const earlier = (await caches.keys()).some((name) => name.startsWith(kCachePrefix));
    const cache = await caches.open(kCache);
    await Promise.all(kFiles.map(async (file) => {
      const response = await fetch(new Request(file, { cache: earlier ? 'no-cache' : 'force-cache' }));
      if (!response.ok) throw new Error(`${file}: ${response.status}`);
      await cache.put(file, response);
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kCachePrefix) && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    // Not part of the page (or a folder's address): the network, kept
    // for next time when it answers.
    const response = await fetch(request);
    if (response.ok && response.type === 'basic') cache.put(request, response.clone());
    return response;
  })());
});
