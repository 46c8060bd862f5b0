// The site's worker: it keeps every file of the game, so that the page,
// once opened, plays again with no network. A request is answered from what
// is kept, at once, and what is kept is brought up to date from the server
// whenever it answers: a new build is played from the next start on.
"use strict";
const KEPT = "asteroides";
const FILES = ["./", "index.html", "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(KEPT).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) {
    return;
  }
  const fresh = fetch(request).then(async (response) => {
    if (response.ok) {
      await (await caches.open(KEPT)).put(request, response.clone());
    }
    return response;
  });
  event.waitUntil(fresh.catch(() => {}));
  event.respondWith(caches.match(request, {ignoreSearch: true}).then((kept) => kept || fresh));
});
