// What the browser's tests share: the page opened from disk in one of three
// engines through one driver layer, every frame it draws read back off its
// canvas, and the terminal's frames of the same keys, taken through the
// headless host (tools/framedump), to compare them with.
//
// The engines: Debian's chromium, headless, and Debian's firefox-esr, both
// launched by playwright-core (which never downloads a browser; Firefox
// through WebDriver BiDi), and WebKitGTK's MiniBrowser under an Xvfb of the
// test's own, through WebDriver classic behind the same subset of
// playwright's Page (webdriver.mjs). A test is written once, against that
// Page; what an engine's driver cannot do, `session.need(...)` turns into a
// skip that says why.
//
// A test that cannot run here (no such browser, no page, no node_modules, an
// old Node.js) says why and ends with status 77, which ctest counts as
// skipped.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { PageCopy, startXvfb, WebDriverPage, WebDriverServer, Windows } from "./webdriver.mjs";

export const SKIPPED = 77;

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");

// Chromium with nothing that would reach the network: no updates, no sync,
// no first-run pages. Playwright adds --headless and --no-sandbox itself.
export const chromiumFlags = [
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--no-first-run",
  "--disable-sync",
];

export class Skip extends Error {}
// What this engine's driver cannot do: a skip with its reason even where
// every browser test must run (ASTEROIDES_BROWSER_TESTS_REQUIRED=1), since
// running it again would never make it possible.
export class Unsupported extends Skip {}
export class Failure extends Error {}

export function check(condition, message) {
  if (!condition) {
    throw new Failure(typeof message === "function" ? message() : message);
  }
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function onPath(names) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir || ".", name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {}
    }
  }
  return null;
}

// What the tests run against: `node run.mjs [--engine chromium|firefox|webkit]
// [--page FILE] [--framedump FILE] [--chromium FILE] [--firefox FILE]
// [--webkit-driver FILE] [--minibrowser FILE] [--modules DIR] [--keys FILE]
// [--scratch DIR] NAME...`; by default chromium and the web preset's build,
// from the top of the source.
export function configure(argv) {
  const options = {
    engine: "chromium",
    page: path.join(root, "build-web/asteroides.html"),
    framedump: path.join(root, "build-web/native/tools/framedump"),
    chromium: null,
    firefox: null,
    "webkit-driver": null,
    minibrowser: null,
    modules: path.join(root, "build-web/tests/web/node_modules"),
    keys: path.join(root, "docs/run.keys"),
    scratch: null,
    names: [],
  };
  for (let i = 0; i < argv.length; i++) {
    const option = /^--(page|framedump|chromium|firefox|webkit-driver|minibrowser|modules|keys|scratch)$/.exec(argv[i]);
    if (option) {
      options[option[1]] = path.resolve(argv[++i]);
    } else if (argv[i] === "--engine") {
      options.engine = argv[++i];
    } else {
      options.names.push(argv[i]);
    }
  }
  options.chromium = options.chromium || onPath(["chromium", "chromium-browser"]);
  options.firefox = options.firefox || onPath(["firefox-esr", "firefox"]);
  options["webkit-driver"] = options["webkit-driver"] || onPath(["WebKitWebDriver"]);
  options.minibrowser = options.minibrowser ||
    ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
     "/usr/libexec/webkit2gtk-4.1/MiniBrowser"].find((file) => fs.existsSync(file)) || null;
  return options;
}

export const engines = {
  chromium: { name: "Chromium", debian: "chromium" },
  firefox: { name: "Firefox", debian: "firefox-esr" },
  webkit: { name: "WebKit", debian: "webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb" },
};

// What each engine's driver cannot do here, and why: `session.need(what)`
// skips with this where it is missing.
const cannot = {
  firefox: {
    touch: "playwright's Firefox has no touch screen to emulate (pointer: coarse never matches)",
    devtools: "no Chromium DevTools protocol in Firefox",
    hidden: "no tab can be brought in front of a page playwright drives: it keeps them visible",
  },
  webkit: {
    touch: "WebKitWebDriver's touch actions arrive as a mouse, and there is no touch screen to emulate",
    devtools: "no Chromium DevTools protocol in WebKit",
    hidden: "WebDriver classic cannot hide a page: MiniBrowser keeps its one tab in front",
    repeats: "WebKitWebDriver sends no key repeats: a press of a key held already sends nothing",
  },
};

function executable(file, what, engine) {
  if (!file) {
    throw new Skip(`no ${what} on PATH (Debian: apt-get install ${engines[engine].debian})`);
  }
  try {
    fs.accessSync(file, fs.constants.X_OK);
  } catch (e) {
    throw new Skip(`no ${what} at ${file} (Debian: apt-get install ${engines[engine].debian})`);
  }
}

// Everything a test needs, or a Skip that says what is missing.
export async function prepare(options, name) {
  const major = Number(process.versions.node.split(".")[0]);
  if (major < 18) {
    throw new Skip(`Node.js ${process.versions.node} is older than 18`);
  }
  const engine = options.engine;
  if (!engines[engine]) {
    throw new Failure(`no engine ${engine}: chromium, firefox or webkit`);
  }
  if (engine === "chromium") {
    executable(options.chromium, "chromium", engine);
  } else if (engine === "firefox") {
    executable(options.firefox, "firefox-esr", engine);
  } else {
    executable(options["webkit-driver"], "WebKitWebDriver", engine);
    executable(options.minibrowser, "MiniBrowser", engine);
    executable(onPath(["Xvfb"]), "Xvfb", engine);
  }
  if (!fs.existsSync(options.page)) {
    throw new Skip(`no page at ${options.page} (cmake --preset web && cmake --build --preset web)`);
  }
  if (!fs.existsSync(options.framedump)) {
    throw new Skip(`no ${options.framedump}: the web build's native build makes it`);
  }
  let playwright = null;
  if (engine !== "webkit") {
    const entry = path.join(options.modules, "playwright-core/index.mjs");
    if (!fs.existsSync(entry)) {
      throw new Skip(`no playwright-core in ${options.modules} (the build runs npm ci there; was the registry reachable?)`);
    }
    playwright = await import(pathToFileURL(entry).href);
  }
  let scratch = options.scratch;
  if (scratch) {
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.mkdirSync(scratch, { recursive: true });
  } else {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), `asteroides-web-${engine}-${name}-`));
  }
  const session = new Session(options, playwright, scratch);
  session.temporary = !options.scratch;  // removed once the test has passed
  return session;
}

// URL-safe base64, as the page's #replay= takes it.
export function urlBase64(bytes, padding = false) {
  const text = Buffer.from(bytes).toString("base64").replace(/\+/g, "-").replace(/\//g, "_");
  return padding ? text : text.replace(/=+$/, "");
}

// What the page runs before its own script: every frame read off the
// canvas at its `frame` event (white lit, black unlit, anything else
// counted as wrong), with its number, time and visibility, and every key
// event with the frame count at that moment. A capturing listener on the
// window hears the canvas's events, which do not bubble, before anyone.
export const instrument = `(() => {
  const W = 128, H = 96, BYTES = 1536;
  const t = window.__test = {
    count: 0, store: new Uint8Array(BYTES * 4096), details: [], times: [], hidden: [],
    audio: [], wrong: 0, notScreen: 0, keys: [], prevented: [], visibility: [], blurs: [],
    pointers: [], marks: [],
  };
  // A test's own events, with the frame count at that moment.
  t.mark = (what) => t.marks.push({what, frame: frame(), time: performance.now()});
  addEventListener("frame", (event) => {
    const canvas = event.target;
    if (canvas !== document.getElementById("screen") || canvas.width !== W || canvas.height !== H) {
      t.notScreen++;
    }
    if ((t.count + 1) * BYTES > t.store.length) {
      const bigger = new Uint8Array(t.store.length * 2);
      bigger.set(t.store);
      t.store = bigger;
    }
    const data = canvas.getContext("2d").getImageData(0, 0, W, H).data;
    const base = t.count * BYTES;
    for (let i = 0, p = 0; i < W * H; i++, p += 4) {
      const r = data[p], g = data[p + 1], b = data[p + 2], a = data[p + 3];
      if (r === 255 && g === 255 && b === 255 && a === 255) {
        t.store[base + (i >> 3)] |= 0x80 >> (i & 7);
      } else if (r !== 0 || g !== 0 || b !== 0 || a !== 255) {
        t.wrong++;
      }
    }
    t.count++;
    t.details.push(event.detail);
    t.times.push(performance.now());
    t.hidden.push(document.hidden);
    const audio = window.asteroides && window.asteroides.audio;
    t.audio.push(audio ? audio.currentTime : -1);
  }, true);
  const frame = () => (window.asteroides ? window.asteroides.frame : 0);
  for (const type of ["keydown", "keyup"]) {
    addEventListener(type, (event) => {
      t.keys.push({type, key: event.key, repeat: event.repeat, frame: frame(), time: performance.now()});
    }, true);
    addEventListener(type, (event) => {
      t.prevented.push({type, key: event.key, prevented: event.defaultPrevented});
    });
  }
  for (const type of ["pointerdown", "pointerup", "pointercancel"]) {
    addEventListener(type, (event) => {
      t.pointers.push({type, id: event.pointerId, kind: event.pointerType, frame: frame(), time: performance.now()});
    }, true);
  }
  addEventListener("blur", () => t.blurs.push(frame()));
  document.addEventListener("visibilitychange", () => {
    t.visibility.push({state: document.visibilityState, frame: frame(), time: performance.now()});
  }, true);
  // The frames from..to (indices among all captured) as base64.
  t.pixels = (from, to) => {
    let text = "";
    const bytes = t.store.subarray(from * BYTES, to * BYTES);
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return btoa(text);
  };
})();`;

export const frameBytes = 1536;

// Firefox with nothing that would reach the network: every proxied address
// goes to a closed port on this machine (the local servers of the tests are
// never proxied), no updates, telemetry, safe browsing or captive-portal
// checks; and a stand-in sound device, without which its AudioContext never
// starts where there is no sound card.
export const firefoxPrefs = {
  "media.cubeb.force_mock_context": true,
  "network.proxy.type": 1,
  "network.proxy.http": "127.0.0.1",
  "network.proxy.http_port": 9,
  "network.proxy.ssl": "127.0.0.1",
  "network.proxy.ssl_port": 9,
  "network.proxy.socks": "127.0.0.1",
  "network.proxy.socks_port": 9,
  "network.proxy.socks_remote_dns": true,
  "network.proxy.allow_hijacking_localhost": false,
  "network.dns.disablePrefetch": true,
  "network.prefetch-next": false,
  "network.predictor.enabled": false,
  "network.captive-portal-service.enabled": false,
  "network.connectivity-service.enabled": false,
  "app.update.enabled": false,
  "app.update.auto": false,
  "browser.safebrowsing.malware.enabled": false,
  "browser.safebrowsing.phishing.enabled": false,
  "browser.safebrowsing.downloads.enabled": false,
  "browser.safebrowsing.blockedURIs.enabled": false,
  "datareporting.healthreport.uploadEnabled": false,
  "datareporting.policy.dataSubmissionEnabled": false,
  "toolkit.telemetry.enabled": false,
  "toolkit.telemetry.unified": false,
  "extensions.update.enabled": false,
  "extensions.getAddons.cache.enabled": false,
  "browser.search.update": false,
  "browser.region.update.enabled": false,
  "media.gmp-manager.url": "http://127.0.0.1:9/",
  "services.settings.server": "http://127.0.0.1:9/",
  "browser.shell.checkDefaultBrowser": false,
};

export class Session {
  constructor(options, playwright, scratch) {
    this.options = options;
    this.engine = options.engine;
    this.playwright = playwright;
    this.scratch = scratch;
    this.browser = null;
    this.pages = [];
    const missing = cannot[this.engine] || {};
    // What this engine's driver can do.
    this.can = { touch: !missing.touch, devtools: !missing.devtools, hidden: !missing.hidden, repeats: !missing.repeats };
    if (this.engine === "webkit") {
      this.copy = new PageCopy(options.page, path.join(scratch, "page"));
    }
  }

  // playwright's Chromium, for a test that needs a browser of its own.
  get chromium() {
    this.need("devtools");
    return this.playwright.chromium;
  }

  get engineName() {
    return engines[this.engine].name;
  }

  // A skip, with its reason, where this engine's driver cannot do `what`.
  need(what) {
    const missing = cannot[this.engine] || {};
    if (missing[what]) {
      throw new Unsupported(`${this.engineName}: ${missing[what]}`);
    }
  }

  // The page's address: in WebKit, its copy's (webdriver.mjs), since the
  // scripts before the page's own are written into it.
  pageUrl(replay) {
    const url = this.copy ? this.copy.url : pathToFileURL(this.options.page).href;
    return replay === undefined ? url : `${url}#replay=${replay}`;
  }

  // extraArgs: Chromium's flags; the other engines take none. An engine
  // that does not start is a skip that says why (a failure where
  // every browser test must run).
  async launch(extraArgs = []) {
    try {
      return await this.start(extraArgs);
    } catch (error) {
      await this.close().catch(() => {});
      throw new Skip(`${this.engineName} did not start: ${error.message}`);
    }
  }

  async start(extraArgs) {
    if (this.engine === "chromium") {
      this.browser = await this.playwright.chromium.launch({
        executablePath: this.options.chromium,
        headless: true,
        args: [...chromiumFlags, ...extraArgs],
        timeout: 60000,
      });
    } else if (this.engine === "firefox") {
      this.browser = await this.playwright.firefox.launch({
        channel: "moz-firefox",
        executablePath: this.options.firefox,
        headless: true,
        firefoxUserPrefs: firefoxPrefs,
        timeout: 60000,
      });
    } else {
      this.xvfb = await startXvfb();
      this.webdriver = await new WebDriverServer({
        driver: this.options["webkit-driver"],
        binary: this.options.minibrowser,
        display: this.xvfb.display,
      }).start();
      this.windows = new Windows(this.webdriver);
      this.browser = this.webdriver;
    }
    return this.browser;
  }

  // A page of its own context, instrumented, not yet opened.
  async newPage(contextOptions = {}, initScripts = []) {
    if (contextOptions.hasTouch) {
      this.need("touch");
    }
    if (this.engine === "firefox") {
      // Options playwright's Firefox takes and, through BiDi, ignores.
      if (contextOptions.javaScriptEnabled === false) {
        throw new Unsupported("Firefox: playwright's Firefox runs the page's scripts with javaScriptEnabled false");
      }
      if (contextOptions.reducedMotion !== undefined) {
        throw new Unsupported("Firefox: playwright's Firefox does not emulate reducedMotion");
      }
    }
    if (!this.browser) {
      await this.launch();
    }
    if (this.engine === "webkit") {
      const unsupported = (what) => { throw new Unsupported(`WebKit: ${what}`); };
      let page;
      try {
        page = await WebDriverPage.open(this.windows, this.copy, [instrument, ...initScripts], contextOptions, unsupported);
      } catch (error) {
        if (error instanceof Skip || this.pages.length > 0) {
          throw error;
        }
        throw new Skip(`WebKit did not start: ${error.message}`);
      }
      this.pages.push(page);
      return page;
    }
    const context = await this.browser.newContext(contextOptions);
    await context.addInitScript(instrument);
    for (const script of initScripts) {
      await context.addInitScript(script);
    }
    const page = await context.newPage();
    page.on("pageerror", (error) => console.log(`page error: ${error.message}`));
    page.on("console", (message) => {
      // (Chromium's advice to read canvases with willReadFrequently is
      // about the test's reading, not the page.)
      const advice = message.text().includes("willReadFrequently");
      if ((message.type() === "error" || message.type() === "warning") && !advice) {
        console.log(`page ${message.type()}: ${message.text()}`);
      }
    });
    return page;
  }

  // The protocol's own session with the page, where there is one.
  async devtools(page) {
    this.need("devtools");
    return page.context().newCDPSession(page);
  }

  // Fingers on the page's touch screen: send(type, {id: [x, y]}), where
  // touchStart and touchMove name every finger on the screen, touchEnd the
  // fingers that come up (none: all of them).
  async touchscreen(page) {
    this.need("touch");
    const cdp = await this.devtools(page);
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    const send = (type, fingers) =>
      cdp.send("Input.dispatchTouchEvent", {
        type,
        touchPoints: Object.entries(fingers).map(([id, [x, y]]) => ({ x, y, id: Number(id), radiusX: 4, radiusY: 4, force: 1 })),
      });
    return { send };
  }

  // Every address the browser asks for on the page's behalf, as its driver
  // tells it, and, where the driver can stop them, all but the allowed ones
  // stopped. `seesFiles`: whether the page's own file: address is among them.
  async watchRequests(page, allowed) {
    const requests = [];
    if (this.engine === "chromium") {
      // Through the protocol: it also sees data: and file: addresses.
      const cdp = await this.devtools(page);
      await cdp.send("Network.enable");
      cdp.on("Network.requestWillBeSent", (event) => requests.push(event.request.url));
    } else if (this.engine === "firefox") {
      page.on("request", (request) => requests.push(request.url()));
    } else {
      // Its proxy's list: every http: address, none of a file.
      return { requests: page.proxy.asked, seesFiles: false, seesAny: true };
    }
    if (this.engine !== "webkit") {
      await page.context().route("**/*", (route) => {
        return allowed(route.request().url()) ? route.continue() : route.abort();
      });
    }
    return { requests, seesFiles: this.engine === "chromium", seesAny: true };
  }

  async close() {
    if (this.raw) {
      await this.raw.close();
      this.raw = null;
    }
    for (const page of this.pages) {
      await page.close();
    }
    this.pages = [];
    if (this.browser) {
      await this.browser.close();
      this.browser = null;
    }
    if (this.xvfb) {
      this.xvfb.close();
      this.xvfb = null;
    }
  }

  // The terminal's run of these keys, on the headless host: its frames
  // (1536 bytes each), each frame's sleep in microseconds, and the tone
  // calls ({frame: frames presented before it, frequency, durationMs}).
  native(keys, label = "keys") {
    const keyFile = path.join(this.scratch, `${label}.keys`);
    const framesFile = path.join(this.scratch, `${label}.frames`);
    const sleepsFile = path.join(this.scratch, `${label}.sleeps`);
    const tonesFile = path.join(this.scratch, `${label}.tones`);
    fs.writeFileSync(keyFile, typeof keys === "string" ? Buffer.from(keys, "latin1") : keys);
    const run = spawnSync(this.options.framedump, [keyFile, framesFile, sleepsFile, tonesFile], {
      encoding: "utf8",
    });
    check(run.status === 0, () => `framedump failed (${run.status}): ${run.stderr}`);
    const frames = fs.readFileSync(framesFile);
    const lines = (file) => fs.readFileSync(file, "utf8").split("\n").filter((line) => line !== "");
    const sleeps = lines(sleepsFile).map(Number);
    const tones = lines(tonesFile).map((line) => {
      const [frame, frequency, durationMs] = line.split(" ").map(Number);
      return { frame, frequency, durationMs };
    });
    return { frames, sleeps, tones, count: frames.length / frameBytes };
  }

  // Writes a frame as text ('#' lit, '.' unlit), for a person to look at.
  writePicture(name, frames, index) {
    let text = "";
    for (let y = 0; y < 96; y++) {
      for (let x = 0; x < 128; x++) {
        const byte = frames[index * frameBytes + y * 16 + (x >> 3)];
        text += byte & (0x80 >> (x & 7)) ? "#" : ".";
      }
      text += "\n";
    }
    const file = path.join(this.scratch, name);
    fs.writeFileSync(file, text);
    return file;
  }
}

// What the page has captured so far.
export async function captured(page) {
  return page.evaluate(() => {
    const t = window.__test;
    return {
      count: t.count, details: t.details.slice(), times: t.times.slice(), hidden: t.hidden.slice(),
      audio: t.audio.slice(), wrong: t.wrong, notScreen: t.notScreen, keys: t.keys.slice(),
      prevented: t.prevented.slice(), visibility: t.visibility.slice(), blurs: t.blurs.slice(),
      pointers: t.pointers.slice(), marks: t.marks.slice(),
      recording: window.asteroides ? window.asteroides.recording() : "",
      frame: window.asteroides ? window.asteroides.frame : 0,
      ended: window.asteroides ? window.asteroides.ended : false,
    };
  });
}

// The captured frames from..to (indices among all the page has drawn).
export async function capturedPixels(page, from, to) {
  const parts = [];
  for (let at = from; at < to; at += 500) {
    const end = Math.min(to, at + 500);
    parts.push(Buffer.from(await page.evaluate(([a, b]) => window.__test.pixels(a, b), [at, end]), "base64"));
  }
  return Buffer.concat(parts);
}

// Pixel for pixel and frame for frame: `got` (from the page) against
// `want` (the terminal's), `count` frames from the first of each.
export function expectSameFrames(session, got, want, count, label) {
  check(got.length >= count * frameBytes, `${label}: the page drew ${got.length / frameBytes} frames, not ${count}`);
  check(want.length >= count * frameBytes, `${label}: the terminal drew ${want.length / frameBytes} frames, not ${count}`);
  for (let i = 0; i < count; i++) {
    const a = got.subarray(i * frameBytes, (i + 1) * frameBytes);
    const b = want.subarray(i * frameBytes, (i + 1) * frameBytes);
    if (!a.equals(b)) {
      let differ = 0;
      for (let k = 0; k < frameBytes; k++) {
        for (let x = a[k] ^ b[k]; x; x &= x - 1) differ++;
      }
      const page = session.writePicture(`${label}-page-${i + 1}.txt`, got, i);
      const terminal = session.writePicture(`${label}-terminal-${i + 1}.txt`, want, i);
      throw new Failure(`${label}: frame ${i + 1} differs in ${differ} pixels (the page's: ${page}, the terminal's: ${terminal})`);
    }
  }
}

export function waitFrames(page, count, timeout = 60000) {
  return page.waitForFunction((n) => window.asteroides && window.asteroides.frame >= n, count, {
    polling: 5,
    timeout,
  });
}

// The frame numbers (from 1) at which the recording holds `char`.
export function framesWith(recording, char, from = 1, to = recording.length) {
  const found = [];
  for (let n = from; n <= to && n <= recording.length; n++) {
    if (recording[n - 1] === char) {
      found.push(n);
    }
  }
  return found;
}

// The keys that take a run to its first flight frames: the start-up, a
// few title frames, space, and the click's two waits. Frame `flight` is the
// first frame of level 0 that steering moves.
export function toFlight(keys) {
  const space = keys.indexOf(" ");
  return { replay: keys.subarray(0, space + 1), flight: space + 4 };
}

export function readKeys(options) {
  return fs.readFileSync(options.keys);
}

// Every frame the page has drawn so far is one run's, numbered from 1, all
// black and white on the one canvas, and each is the terminal's frame for
// the keys the page recorded.
export async function expectTerminalFrames(session, page, label) {
  const c = await captured(page);
  check(c.notScreen === 0, `${label}: ${c.notScreen} frame events not from the 128 x 96 #screen`);
  check(c.wrong === 0, `${label}: ${c.wrong} pixels neither black nor white`);
  c.details.forEach((detail, i) => check(detail === i + 1, `${label}: frame event ${i + 1} says ${detail}`));
  check(c.recording.length === c.count,
        `${label}: ${c.count} frames drawn, ${c.recording.length} in the recording`);
  const want = session.native(c.recording, label);
  const got = await capturedPixels(page, 0, c.count);
  expectSameFrames(session, got, want.frames, c.count, label);
  return { c, want };
}

// A key (or button) held from when `press` frames had been presented to
// when `release` had: frames press + 1 to release take it, and none after.
// One frame at each edge may go either way. Returns the frames that took it
// of the hold's, and after it, for the README's figures.
export function expectHeld(recording, char, press, release, label, after = 30) {
  check(release > press + 2, `${label}: the hold lasted only ${release - press} frames`);
  const wrong = [];
  for (let n = press + 2; n <= release - 1; n++) {
    if (recording[n - 1] !== char) {
      wrong.push(`${n}:${JSON.stringify(recording[n - 1])}`);
    }
  }
  check(wrong.length === 0,
        `${label}: frames of the hold (${press + 1} to ${release}) that did not take ${JSON.stringify(char)}: ${wrong.join(" ")}`);
  check(recording.length >= release + after, `${label}: only ${recording.length - release} frames after the release`);
  const late = framesWith(recording, char, release + 2, release + after);
  check(late.length === 0, `${label}: frames ${late.join(" ")}, after the release at ${release}, took ${JSON.stringify(char)}`);
  return {
    steered: framesWith(recording, char, press + 1, release).length,
    of: release - press,
    after: framesWith(recording, char, release + 1, release + after).length,
  };
}

export function keyEvent(c, type, key, nth = 0) {
  const found = c.keys.filter((event) => event.type === type && event.key === key);
  check(found.length > nth, `no ${type} of ${JSON.stringify(key)} reached the page`);
  return found[nth];
}

export function mark(c, what) {
  const found = c.marks.find((m) => m.what === what);
  check(found, `no mark ${what}`);
  return found.frame;
}

export async function frameNow(page) {
  return page.evaluate(() => window.asteroides.frame);
}

// Chromium driven through the DevTools protocol itself, over a pipe, with
// nothing else attached. Playwright keeps every page it drives visible (its
// focus emulation holds the page as if captured), so a test of a hidden page
// cannot use it: here a tab in the background is hidden, as in a browser.
export class RawChromium {
  constructor(session) {
    session.need("hidden");
    this.session = session;
    this.next = 0;
    this.waiting = new Map();
    this.listeners = [];
  }

  async launch() {
    const { options, scratch } = this.session;
    const profile = path.join(scratch, "profile");
    this.process = spawn(options.chromium,
      ["--headless", "--no-sandbox", ...chromiumFlags, "--remote-debugging-pipe",
       `--user-data-dir=${profile}`, "about:blank"],
      { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    this.process.stderr.on("data", () => {});
    let pending = "";
    this.process.stdio[4].on("data", (data) => {
      pending += data.toString("utf8");
      for (let end = pending.indexOf("\0"); end >= 0; end = pending.indexOf("\0")) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        if (message.id !== undefined && this.waiting.has(message.id)) {
          const { resolve, reject } = this.waiting.get(message.id);
          this.waiting.delete(message.id);
          message.error ? reject(new Failure(`${message.error.message} (${JSON.stringify(message.error)})`))
                        : resolve(message.result);
        } else if (message.method) {
          this.listeners.forEach((listener) => listener(message));
        }
      }
    });
    this.exited = new Promise((resolve) => this.process.on("exit", resolve));
    const targets = await this.send("Target.getTargets");
    const blank = targets.targetInfos.find((target) => target.type === "page");
    check(blank, "chromium opened no page");
    this.pageTarget = blank.targetId;
    this.page = (await this.send("Target.attachToTarget", { targetId: blank.targetId, flatten: true })).sessionId;
    await this.send("Page.enable", {}, this.page);
    await this.send("Runtime.enable", {}, this.page);
    this.listeners.push((message) => {
      if (message.method === "Runtime.exceptionThrown" && message.sessionId === this.page) {
        console.log(`page error: ${message.params.exceptionDetails.text} ${
          message.params.exceptionDetails.exception ? message.params.exceptionDetails.exception.description : ""}`);
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = ++this.next;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.process.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    });
  }

  // An expression's value in the page, awaited when it is a promise; or,
  // as playwright's page.evaluate, a function's called with `arg`.
  async evaluate(expression, arg) {
    if (typeof expression === "function") {
      expression = `(${expression})(${arg === undefined ? "" : JSON.stringify(arg)})`;
    }
    const result = await this.send("Runtime.evaluate",
      { expression, returnByValue: true, awaitPromise: true }, this.page);
    if (result.exceptionDetails) {
      throw new Failure(`in the page: ${result.exceptionDetails.text} ${
        result.exceptionDetails.exception ? result.exceptionDetails.exception.description : ""}`);
    }
    return result.result.value;
  }

  async open(url) {
    await this.send("Page.addScriptToEvaluateOnNewDocument", { source: instrument }, this.page);
    await this.send("Page.navigate", { url }, this.page);
  }

  async waitFor(expression, timeout = 60000) {
    const until = Date.now() + timeout;
    while (!(await this.evaluate(expression))) {
      check(Date.now() < until, `timed out waiting for ${expression}`);
      await sleep(5);
    }
  }

  key(type, key, code, keyCode) {
    return this.send("Input.dispatchKeyEvent", {
      type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode,
      ...(type === "keyDown" ? { text: key, unmodifiedText: key } : {}),
    }, this.page);
  }

  async close() {
    if (this.process && this.process.exitCode === null) {
      await this.send("Browser.close").catch(() => {});
      const gone = await Promise.race([this.exited.then(() => true), sleep(5000).then(() => false)]);
      if (!gone) {
        this.process.kill("SIGKILL");
      }
    }
  }
}
