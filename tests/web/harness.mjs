// What the browser's tests share: Debian's chromium, headless, launched by
// playwright-core (which never downloads a browser) or driven through the
// DevTools protocol itself; the page opened from disk with every frame it
// draws read back off its canvas; and the terminal's frames of the same keys,
// taken through the headless host (tools/framedump), to compare them
// with.
//
// A test that cannot run here (no chromium, no page, no node_modules, an old
// Node.js) says why and ends with status 77, which ctest counts as skipped.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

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

// What the tests run against: `node run.mjs [--page FILE] [--framedump
// FILE] [--chromium FILE] [--modules DIR] [--keys FILE] [--scratch DIR]
// NAME...`; by default the web preset's build, from the top of the source.
export function configure(argv) {
  const options = {
    page: path.join(root, "build-web/asteroides.html"),
    framedump: path.join(root, "build-web/native/tools/framedump"),
    chromium: null,
    modules: path.join(root, "build-web/tests/web/node_modules"),
    keys: path.join(root, "docs/run.keys"),
    scratch: null,
    names: [],
  };
  for (let i = 0; i < argv.length; i++) {
    const option = /^--(page|framedump|chromium|modules|keys|scratch)$/.exec(argv[i]);
    if (option) {
      options[option[1]] = path.resolve(argv[++i]);
    } else {
      options.names.push(argv[i]);
    }
  }
  options.chromium = options.chromium || onPath(["chromium", "chromium-browser"]);
  return options;
}

// Everything a test needs, or a Skip that says what is missing.
export async function prepare(options, name) {
  const major = Number(process.versions.node.split(".")[0]);
  if (major < 18) {
    throw new Skip(`Node.js ${process.versions.node} is older than 18`);
  }
  if (!options.chromium) {
    throw new Skip("no chromium on PATH (Debian: apt-get install chromium)");
  }
  try {
    fs.accessSync(options.chromium, fs.constants.X_OK);
  } catch (e) {
    throw new Skip(`no chromium at ${options.chromium} (Debian: apt-get install chromium)`);
  }
  if (!fs.existsSync(options.page)) {
    throw new Skip(`no page at ${options.page} (cmake --preset web && cmake --build --preset web)`);
  }
  if (!fs.existsSync(options.framedump)) {
    throw new Skip(`no ${options.framedump}: the web build's native build makes it`);
  }
  const entry = path.join(options.modules, "playwright-core/index.mjs");
  if (!fs.existsSync(entry)) {
    throw new Skip(`no playwright-core in ${options.modules} (the build runs npm ci there; was the registry reachable?)`);
  }
  const playwright = await import(pathToFileURL(entry).href);
  let scratch = options.scratch;
  if (scratch) {
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.mkdirSync(scratch, { recursive: true });
  } else {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), `asteroides-web-${name}-`));
  }
  const session = new Session(options, playwright.chromium, scratch);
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

export class Session {
  constructor(options, chromium, scratch) {
    this.options = options;
    this.chromium = chromium;
    this.scratch = scratch;
    this.browser = null;
  }

  pageUrl(replay) {
    const url = pathToFileURL(this.options.page).href;
    return replay === undefined ? url : `${url}#replay=${replay}`;
  }

  async launch(extraArgs = []) {
    this.browser = await this.chromium.launch({
      executablePath: this.options.chromium,
      headless: true,
      args: [...chromiumFlags, ...extraArgs],
      timeout: 60000,
    });
    return this.browser;
  }

  // A page of its own context, instrumented, not yet opened.
  async newPage(contextOptions = {}, initScripts = []) {
    if (!this.browser) {
      await this.launch();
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

  async close() {
    if (this.raw) {
      await this.raw.close();
      this.raw = null;
    }
    if (this.browser) {
      await this.browser.close();
      this.browser = null;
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
