// Not the network: opened from disk, and served by a web server of the
// test's own, the page asks for nothing but itself and data: or blob:
// addresses (the wasm, the sound's worklet), nor any /favicon.ico, however
// it is played: keys, sound, touch, the link, the end and a new run.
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

async function play(session, url) {
  const requests = [];
  const page = await session.newPage({ hasTouch: true });
  const context = page.context();
  // Everything the page asks for, through the protocol's own account of it,
  // and stopped unless it is the page or data: or blob:.
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  cdp.on("Network.requestWillBeSent", (event) => requests.push(event.request.url));
  const base = url.split("#")[0];
  const allowed = (address) => address === base || /^(data|blob):/.test(address);
  await context.route("**/*", (route) => {
    const address = route.request().url();
    return allowed(address) ? route.continue() : route.abort();
  });
  await page.goto(url);
  await waitFrames(page, 230);
  await page.keyboard.press("x");  // the sound starts: its worklet, from a data: address
  await page.evaluate(() => window.asteroides.soundReady);
  await page.keyboard.down("d");
  await sleep(300);
  await page.keyboard.up("d");
  await page.hover("#link");
  await page.focus("#link");
  await page.tap("#key-w");
  await page.keyboard.press("q");  // pauses and asks
  await page.keyboard.press("q");
  await page.waitForFunction(() => window.asteroides.ended, null, { polling: 10 });
  await page.keyboard.press("x");
  await waitFrames(page, 5);
  await sleep(1500);  // time for a favicon, or anything late
  await context.close();
  const strays = requests.filter((address) => !allowed(address.split("#")[0]));
  check(strays.length === 0, `${url}: the page asked for ${strays.join(" ")}`);
  check(requests.some((address) => address.split("#")[0] === base), `${url}: the protocol saw no request of the page`);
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
