// Not the network: opened from disk, and served by a web server of the
// test's own, the page asks for nothing but itself and data: or blob:
// addresses (the wasm, the sound's worklet), nor any /favicon.ico, however
// it is played: keys, sound, touch, the link, the end and a new run. What
// it asks for is known three ways: the driver's account where it gives one
// (Chromium's protocol sees every address, playwright's Firefox those not of
// a file), the page's own Resource Timing, and, served, the server's log.
import http from "node:http";
import fs from "node:fs";
import { check, readKeys, sleep, toFlight, urlBase64, waitFrames } from "./harness.mjs";

function serve(file) {
  const asked = [];
  const server = http.createServer((request, response) => {
    asked.push(`${request.method} ${request.url}`);
    if (request.url === "/asteroides.html") {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(fs.readFileSync(file));
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, asked })));
}

// What the page itself has fetched, by its own account (Resource Timing):
// every engine has it, whatever its driver sees.
function fetchedByThePage(page) {
  return page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
}

async function play(session, url) {
  const page = await session.newPage(session.can.touch ? { hasTouch: true } : {});
  const context = page.context();
  const base = url.split("#")[0];
  const allowed = (address) => address.split("#")[0] === base || /^(data|blob):/.test(address);
  // Everything the page asks for, as the driver tells it, and stopped
  // unless it is the page or data: or blob:.
  const watch = await session.watchRequests(page, allowed);
  await page.goto(url);
  await waitFrames(page, 230);
  await page.keyboard.press("x");  // the sound starts: its worklet, from a data: address
  await page.evaluate(() => window.asteroides.soundReady);
  await page.keyboard.down("d");
  await sleep(300);
  await page.keyboard.up("d");
  await page.hover("#link");
  await page.focus("#link");
  if (session.can.touch) {
    await page.tap("#key-w");
  } else {
    console.log(`${url.slice(0, 60)}...: no tap (${session.engineName} has no touch screen here)`);
  }
  await page.keyboard.press("q");  // pauses and asks
  await page.keyboard.press("q");
  await page.waitForFunction(() => window.asteroides.ended, null, { polling: 10 });
  await page.keyboard.press("x");
  await waitFrames(page, 5);
  await sleep(1500);  // time for a favicon, or anything late
  const fetched = await fetchedByThePage(page);
  await context.close();
  const requests = [...watch.requests, ...fetched];
  const strays = requests.filter((address) => !allowed(address));
  check(strays.length === 0, `${url}: the page asked for ${strays.join(" ")}`);
  if (watch.seesFiles || (watch.seesAny && !url.startsWith("file:"))) {
    check(watch.requests.some((address) => address.split("#")[0] === base), `${url}: the driver saw no request of the page`);
  }
  return requests;
}

export const tests = {
  async NoRequestLeavesThePage(session) {
    const { replay } = toFlight(readKeys(session.options));
    const data = urlBase64(replay);
    const fromDisk = await play(session, session.pageUrl(data));
    const { server, asked } = await serve(session.options.page);
    try {
      const port = server.address().port;
      const served = await play(session, `http://127.0.0.1:${port}/asteroides.html#replay=${data}`);
      check(asked.length === 1 && asked[0] === "GET /asteroides.html",
            `the server was asked for: ${asked.join(", ")}`);
      console.log(`from disk: ${fromDisk.length} requests (${summary(fromDisk)}); served: ${served.length} (${summary(served)})`);
    } finally {
      server.close();
    }
  },
};

function summary(requests) {
  const kinds = {};
  for (const address of requests) {
    const kind = address.split(":")[0];
    kinds[kind] = (kinds[kind] || 0) + 1;
  }
  return Object.entries(kinds).map(([kind, count]) => `${count} ${kind}:`).join(", ");
}
