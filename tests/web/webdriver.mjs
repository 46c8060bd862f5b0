// WebKit for the browser tests: WebKitGTK's MiniBrowser, driven through W3C
// WebDriver classic by WebKitWebDriver, under an X server of the test's own
// (Xvfb), behind the part of playwright's Page the tests use. WebDriver
// classic has no scripts run before a page's own, so they are written into
// the page itself before it is opened: from disk, it is opened from a copy
// of itself with them inlined at the top of its head, rewritten before each
// navigation (`PageCopy`); served, it comes through a proxy of the test's
// own that inlines them the same way (`Proxy`), which also keeps the list of
// every address asked for, and lets nothing past this machine.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import path from "node:path";
import { pathToFileURL } from "node:url";

export class DriverError extends Error {}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Xvfb on the first free display it finds (-displayfd), its number once it
// listens.
export async function startXvfb(width = 1280, height = 1024) {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"],
                     { stdio: ["ignore", "ignore", "pipe", "pipe"] });
  let errors = "";
  xvfb.stderr.on("data", (data) => (errors += data));
  const display = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (data) => {
      text += data;
      if (text.includes("\n")) {
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.on("error", reject);
    xvfb.on("exit", (status) => reject(new DriverError(`Xvfb ended (${status}): ${errors.trim()}`)));
  });
  return {
    display,
    process: xvfb,
    close() {
      if (xvfb.exitCode === null) {
        xvfb.kill("SIGTERM");
      }
    },
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// WebDriver's key values for the names playwright's keyboard takes.
const KEYS = {
  Backspace: "\uE003", Tab: "\uE004", Enter: "\uE007", Shift: "\uE008", Control: "\uE009", Alt: "\uE00A",
  Escape: "\uE00C", Space: " ", PageUp: "\uE00E", PageDown: "\uE00F", End: "\uE010", Home: "\uE011",
  ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015", Insert: "\uE016",
  Delete: "\uE017", Meta: "\uE03D", F11: "\uE03B",
};

function keyValue(key) {
  if (KEYS[key]) {
    return KEYS[key];
  }
  const code = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(key);
  if (code) {
    return code[1] ? code[1].toLowerCase() : code[2];
  }
  if ([...key].length !== 1) {
    throw new DriverError(`no WebDriver key for ${JSON.stringify(key)}`);
  }
  return key;
}

// WebKitWebDriver and the MiniBrowser sessions it starts.
export class WebDriverServer {
  constructor({ driver, binary, args = ["--automation"], display, log }) {
    Object.assign(this, { driver, binary, args, display, log });
  }

  async start() {
    let last = "";
    for (let attempt = 0; attempt < 5; attempt++) {
      const port = await freePort();
      const driver = spawn(this.driver, [`--port=${port}`, "--host=127.0.0.1"], {
        stdio: ["ignore", "pipe", "pipe"],
        env: { ...process.env, DISPLAY: this.display },
      });
      let output = "";
      const keep = (data) => {
        output += data;
        if (this.log) {
          this.log(String(data));
        }
      };
      driver.stdout.on("data", keep);
      driver.stderr.on("data", keep);
      const ended = new Promise((resolve) => driver.on("exit", resolve));
      // Listening, or gone (the port taken meanwhile by someone else).
      for (let waited = 0; waited < 10000; waited += 50) {
        if (driver.exitCode !== null) {
          break;
        }
        try {
          const answer = await fetch(`http://127.0.0.1:${port}/status`);
          if (answer.ok) {
            this.process = driver;
            this.ended = ended;
            this.base = `http://127.0.0.1:${port}`;
            return this;
          }
        } catch (e) {}
        await sleep(50);
      }
      last = output.trim();
      driver.kill("SIGKILL");
    }
    throw new DriverError(`WebKitWebDriver did not start: ${last}`);
  }

  // Each request answered within `timeout`, or an error that names it
  // (within the tests' own limit, so that what hung is told).
  async request(method, where, body, timeout = 200000) {
    let answer;
    try {
      answer = await fetch(this.base + where, {
        method,
        signal: AbortSignal.timeout(timeout),
        headers: { "Content-Type": "application/json; charset=utf-8" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (error) {
      const what = body && body.script ? ` (${body.script.slice(0, 300)}...)` : "";
      throw new DriverError(`${method} ${where}${what}: ${error.name === "TimeoutError" ? `no answer in ${timeout} ms` : error.message}`);
    }
    const text = await answer.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch (e) {
      throw new DriverError(`${method} ${where}: ${answer.status} ${text.slice(0, 300)}`);
    }
    if (!answer.ok || (json.value && json.value.error)) {
      const value = json.value || {};
      throw new DriverError(`${method} ${where}: ${value.error || answer.status}: ${value.message || text.slice(0, 300)}`);
    }
    return json.value;
  }

  async newSession(proxyPort) {
    const value = await this.request("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: this.binary, args: this.args },
          proxy: { proxyType: "manual", httpProxy: `127.0.0.1:${proxyPort}`, sslProxy: `127.0.0.1:${proxyPort}`, noProxy: [] },
          pageLoadStrategy: "normal",
          timeouts: { script: 600000, pageLoad: 120000, implicit: 0 },
        },
      },
    }, 60000).catch((error) => {
      throw new DriverError(`no MiniBrowser session (${this.binary}): ${error.message}`);
    });
    return { id: value.sessionId, capabilities: value.capabilities };
  }

  async close() {
    if (this.process && this.process.exitCode === null) {
      this.process.kill("SIGTERM");
      const gone = await Promise.race([this.ended.then(() => true), sleep(3000).then(() => false)]);
      if (!gone) {
        this.process.kill("SIGKILL");
      }
    }
  }
}

// The page as the tests open it, a copy in a folder of its own beside links
// to everything else beside the page (so that what it names by a relative
// address is still there), with a first script in its head that runs the
// given scripts before anything of the page's.
export class PageCopy {
  constructor(original, folder) {
    this.original = original;
    this.folder = folder;
    this.file = path.join(folder, path.basename(original));
    fs.mkdirSync(folder, { recursive: true });
    const dir = path.dirname(original);
    for (const entry of fs.readdirSync(dir)) {
      const link = path.join(folder, entry);
      if (entry !== path.basename(original) && !fs.existsSync(link)) {
        fs.symlinkSync(path.join(dir, entry), link);
      }
    }
    this.write([]);
  }

  get url() {
    return pathToFileURL(this.file).href;
  }

  write(scripts) {
    const html = fs.readFileSync(this.original, "latin1");
    fs.writeFileSync(this.file, Buffer.from(inlined(html, scripts), "latin1"));
  }
}

// The scripts, each in its own element (as addInitScript runs them: one
// that throws stops none of the others), at the top of the HTML's head.
function inlined(html, scripts) {
  const inline = scripts.map((script) => {
    if (/<\/script/i.test(script)) {
      throw new DriverError("an init script holds </script");
    }
    return `<script>${script}</script>`;
  }).join("");
  const head = /<head[^>]*>/i.exec(html);
  const at = head ? head.index + head[0].length : 0;
  return html.slice(0, at) + inline + html.slice(at);
}

// An HTTP proxy for one MiniBrowser: what is asked of this machine
// (127.0.0.1, localhost) is fetched, HTML with the scripts inlined, and
// anything else is refused; every address asked for is kept in `asked`.
export class Proxy {
  constructor() {
    this.asked = [];
    this.scripts = [];
    this.server = http.createServer((request, response) => this.forward(request, response));
    this.server.on("connect", (request, socket) => {
      this.asked.push(`https://${request.url}/`);
      socket.end("HTTP/1.1 403 Forbidden\r\n\r\n");
    });
  }

  listen() {
    return new Promise((resolve) => this.server.listen(0, "127.0.0.1", () => resolve(this.server.address().port)));
  }

  forward(request, response) {
    this.asked.push(request.url);
    let target;
    try {
      target = new URL(request.url);
    } catch (e) {
      response.writeHead(400);
      response.end();
      return;
    }
    if (target.protocol !== "http:" || !["127.0.0.1", "localhost", "[::1]"].includes(target.hostname)) {
      response.writeHead(502, { "Content-Type": "text/plain" });
      response.end("not on this machine");
      return;
    }
    const headers = { ...request.headers };
    delete headers["proxy-connection"];
    delete headers["accept-encoding"];  // so that HTML comes as text
    const upstream = http.request({
      host: target.hostname.replace(/^\[|\]$/g, ""), port: target.port || 80, method: request.method,
      path: target.pathname + target.search, headers,
    }, (answer) => {
      const type = answer.headers["content-type"] || "";
      if (!/^text\/html/i.test(type) || answer.headers["content-encoding"]) {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
        return;
      }
      const parts = [];
      answer.on("data", (part) => parts.push(part));
      answer.on("end", () => {
        const body = Buffer.from(inlined(Buffer.concat(parts).toString("latin1"), this.scripts), "latin1");
        const out = { ...answer.headers, "content-length": body.length };
        delete out["transfer-encoding"];
        response.writeHead(answer.statusCode, out);
        response.end(body);
      });
    });
    upstream.on("error", (error) => {
      response.writeHead(502, { "Content-Type": "text/plain" });
      response.end(String(error));
    });
    request.pipe(upstream);
  }

  close() {
    this.server.closeAllConnections?.();
    this.server.close();
  }
}

// A WebDriver element reference's key.
const ELEMENT = "element-6066-11e4-a52f-4a75-8b1f-0f81a2b0c8e5";

// WebKitWebDriver keeps one character key pressed at a time (the last):
// the release of an earlier one, still held in the page, is never sent. So
// such a release goes as a press and a release of that key; the page hears
// one more keydown (no repeat) at the release. A press of a key held already
// sends nothing at all, where playwright's keyboard sends a repeat.
class Keyboard {
  constructor(page) {
    this.page = page;
    this.held = new Set();
    this.charKey = null;
  }
  send(actions) {
    return this.page.actions([{ type: "key", id: "keyboard", actions }]);
  }
  async down(key) {
    const value = keyValue(key);
    const isChar = value.length === 1 && value < "\uE000";
    if (this.held.has(value) && isChar) {
      this.page.unsupported("key repeats: WebKitWebDriver sends nothing for a press of a key held already");
    }
    await this.send([{ type: "keyDown", value }]);
    this.held.add(value);
    if (isChar) {
      this.charKey = value;
    }
  }
  async up(key) {
    const value = keyValue(key);
    const isChar = value.length === 1 && value < "\uE000";
    if (isChar && this.held.has(value) && this.charKey !== value) {
      await this.send([{ type: "keyDown", value }, { type: "keyUp", value }]);
    } else {
      await this.send([{ type: "keyUp", value }]);
    }
    this.held.delete(value);
    if (this.charKey === value || isChar) {
      this.charKey = null;
    }
  }
  async press(key) {
    await this.down(key);
    await this.up(key);
  }
  async type(text) {
    for (const char of text) {
      await this.press(char);
    }
  }
}

class Mouse {
  constructor(page) {
    this.page = page;
  }
  pointer(actions) {
    return this.page.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
  }
  move(x, y) {
    return this.pointer([{ type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(x), y: Math.round(y) }]);
  }
  down({ button = "left" } = {}) {
    return this.pointer([{ type: "pointerDown", button: button === "right" ? 2 : button === "middle" ? 1 : 0 }]);
  }
  up({ button = "left" } = {}) {
    return this.pointer([{ type: "pointerUp", button: button === "right" ? 2 : button === "middle" ? 1 : 0 }]);
  }
  async click(x, y) {
    await this.pointer([{ type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(x), y: Math.round(y) },
                        { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
  }
}

class Locator {
  constructor(page, selector) {
    this.page = page;
    this.selector = selector;
  }
  boundingBox() {
    return this.page.evaluate((selector) => {
      const element = document.querySelector(selector);
      if (!element) {
        return null;
      }
      const box = element.getBoundingClientRect();
      return box.width || box.height ? { x: box.x, y: box.y, width: box.width, height: box.height } : null;
    }, this.selector);
  }
  click() {
    return this.page.click(this.selector);
  }
  evaluate(fn, arg) {
    return this.page.evaluate(`(${fn})(document.querySelector(${JSON.stringify(this.selector)}), ${
      arg === undefined ? "undefined" : JSON.stringify(arg)})`);
  }
}

// WebKitWebDriver runs one session at a time: the pages of a test are the
// windows of one MiniBrowser, behind one proxy, each made the current one
// before anything is asked of it. (So they share their storage, where
// playwright's contexts would not.)
export class Windows {
  constructor(server) {
    this.server = server;
    this.session = null;
    this.current = null;
    this.open = new Set();
  }

  async add() {
    if (!this.session) {
      const proxy = new Proxy();
      try {
        this.session = await this.server.newSession(await proxy.listen());
      } catch (error) {
        proxy.close();
        throw error;
      }
      this.proxy = proxy;
      this.current = await this.request("GET", "/window");
      this.open.add(this.current);
      return this.current;
    }
    const { handle } = await this.request("POST", "/window/new", { type: "window" });
    this.open.add(handle);
    await this.switchTo(handle);
    return handle;
  }

  request(method, where, body) {
    return this.server.request(method, `/session/${this.session.id}${where}`, body);
  }

  async switchTo(handle) {
    if (this.current !== handle) {
      await this.request("POST", "/window", { handle });
      this.current = handle;
    }
  }

  async remove(handle) {
    if (!this.open.has(handle)) {
      return;
    }
    this.open.delete(handle);
    if (this.open.size === 0) {
      await this.request("DELETE", "").catch(() => {});
      this.proxy.close();
      this.session = null;
      this.current = null;
      return;
    }
    await this.switchTo(handle);
    await this.request("DELETE", "/window").catch(() => {});
    this.current = null;
  }
}

// A window of the test's MiniBrowser as a playwright Page and its context:
// they close together.
export class WebDriverPage {
  constructor(windows, handle, copy, scripts, unsupported) {
    this.windows = windows;
    this.handle = handle;
    this.copy = copy;
    this.scripts = scripts;
    this.unsupported = unsupported;
    this.keyboard = new Keyboard(this);
    this.mouse = new Mouse(this);
    this.closed = false;
    this.listeners = {};
  }

  static async open(windows, copy, scripts, contextOptions, unsupported) {
    if (contextOptions.deviceScaleFactor !== undefined && contextOptions.deviceScaleFactor !== 1) {
      unsupported("a device pixel ratio but 1: WebDriver classic cannot set one");
    }
    if (contextOptions.javaScriptEnabled === false) {
      unsupported("a page with JavaScript off: WebDriver classic cannot turn it off");
    }
    if (contextOptions.isMobile) {
      unsupported("a mobile viewport: WebDriver classic cannot emulate one");
    }
    for (const media of ["reducedMotion", "colorScheme", "forcedColors", "contrast"]) {
      if (contextOptions[media] !== undefined) {
        unsupported(`${media} as the page's media: WebDriver classic cannot emulate it`);
      }
    }
    const page = new WebDriverPage(windows, await windows.add(), copy, scripts, unsupported);
    if (contextOptions.viewport) {
      await page.setViewportSize(contextOptions.viewport);
    }
    return page;
  }

  get proxy() {
    return this.windows.proxy;
  }

  async call(method, where, body) {
    if (this.closed) {
      throw new DriverError(`${method} ${where}: the page is closed`);
    }
    await this.windows.switchTo(this.handle);
    return this.windows.request(method, where, body);
  }

  actions(actions) {
    return this.call("POST", "/actions", { actions });
  }

  on(type, listener) {
    (this.listeners[type] = this.listeners[type] || []).push(listener);
  }

  context() {
    return { close: () => this.close(), pages: () => [this] };
  }

  async goto(url) {
    // The page itself is opened from its copy, with the scripts in front.
    const original = pathToFileURL(this.copy.original).href;
    if (url === original || url.startsWith(`${original}#`)) {
      url = this.copy.url + url.slice(original.length);
    }
    this.proxy.scripts = this.scripts;
    if (url.split("#")[0] === this.copy.url) {
      this.copy.write(this.scripts);
    } else if (this.scripts.length > 0 && !/^http:/.test(url)) {
      this.unsupported(`scripts before a page's own, in a page neither served nor opened from ${this.copy.original}`);
    }
    await this.call("POST", "/url", { url });
  }

  async reload() {
    const url = await this.url();
    this.proxy.scripts = this.scripts;
    if (url.split("#")[0] === this.copy.url) {
      this.copy.write(this.scripts);
    }
    await this.call("POST", "/refresh", {});
  }

  url() {
    return this.call("GET", "/url");
  }

  title() {
    return this.call("GET", "/title");
  }

  // As playwright's: a function called with `arg` (JSON), or an expression;
  // a promise is awaited. Thrown errors come back as errors here.
  async evaluate(fn, arg) {
    const body = typeof fn === "function"
      ? `return (${fn})(${arg === undefined ? "" : "arguments[0]"});`
      : `return eval(${JSON.stringify(String(fn))});`;
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (function () { ${body} }).apply(null, arguments)).then(
        (value) => done({ value: value === undefined ? null : value, undefined: value === undefined }),
        (error) => done({ error: String(error && error.stack ? error.message + "\\n" + error.stack : error) }));`;
    const result = await this.call("POST", "/execute/async",
                                   { script, args: arg === undefined ? [] : [arg] });
    if (result && result.error !== undefined) {
      throw new DriverError(`in the page: ${result.error}`);
    }
    return result.undefined ? undefined : result.value;
  }

  // Polled inside the page, in one round trip.
  async waitForFunction(fn, arg, { polling = 100, timeout = 30000 } = {}) {
    const every = polling === "raf" ? 16 : polling;
    const result = await this.evaluate(async ([source, arg, every, timeout]) => {
      const test = (0, eval)(`(${source})`);
      const until = performance.now() + timeout;
      for (;;) {
        const value = await test(arg);
        if (value) {
          return { value };
        }
        if (timeout > 0 && performance.now() > until) {
          return { timedOut: true };
        }
        await new Promise((resolve) => setTimeout(resolve, every));
      }
    }, [String(fn), arg === undefined ? null : arg, every, timeout]);
    if (result.timedOut) {
      throw new DriverError(`timed out after ${timeout} ms waiting for ${String(fn).slice(0, 200)}`);
    }
    return result.value;
  }

  waitForTimeout(ms) {
    return sleep(ms);
  }

  async element(selector) {
    const found = await this.call("POST", "/element", { using: "css selector", value: selector });
    return found[ELEMENT];
  }

  locator(selector) {
    return new Locator(this, selector);
  }

  // The pointer to the element's centre, as playwright's click does.
  async centre(selector) {
    const box = await this.locator(selector).boundingBox();
    if (!box) {
      throw new DriverError(`${selector} is not shown`);
    }
    await this.evaluate((selector) => document.querySelector(selector).scrollIntoView({ block: "nearest" }), selector);
    const again = await this.locator(selector).boundingBox();
    return [again.x + again.width / 2, again.y + again.height / 2];
  }

  async click(selector) {
    const [x, y] = await this.centre(selector);
    await this.mouse.click(x, y);
  }

  async hover(selector) {
    const [x, y] = await this.centre(selector);
    await this.mouse.move(x, y);
  }

  // As playwright's: an event of that type, with those properties, sent to
  // the element (a pointer event's by its name, else a plain Event's).
  dispatchEvent(selector, type, init = {}) {
    return this.evaluate(([selector, type, init]) => {
      const kinds = { pointer: PointerEvent, mouse: MouseEvent, key: KeyboardEvent, touch: window.TouchEvent, focus: FocusEvent };
      const prefix = Object.keys(kinds).find((kind) => type.startsWith(kind) || (kind === "mouse" && /click/.test(type)));
      const Kind = (prefix && kinds[prefix]) || Event;
      document.querySelector(selector).dispatchEvent(new Kind(type, { bubbles: true, cancelable: true, composed: true, ...init }));
    }, [selector, type, init]);
  }

  focus(selector) {
    return this.evaluate((selector) => document.querySelector(selector).focus(), selector);
  }

  tap() {
    this.unsupported("touch: WebKitWebDriver's touch actions arrive as a mouse");
  }

  get touchscreen() {
    return { tap: () => this.tap() };
  }

  async setViewportSize({ width, height }) {
    // The window's frame around the page, measured, then the window sized so
    // that the page gets what was asked for.
    const inner = await this.evaluate(() => [innerWidth, innerHeight]);
    const rect = await this.call("GET", "/window/rect");
    await this.call("POST", "/window/rect", {
      width: width + rect.width - inner[0],
      height: height + rect.height - inner[1],
    });
    this.viewport = { width, height };
  }

  viewportSize() {
    return this.viewport || null;
  }

  async screenshot({ path: file, clip, fullPage } = {}) {
    if (clip || fullPage) {
      this.unsupported("a screenshot of part of the page, or of more than the window: only the window's");
    }
    const png = Buffer.from(await this.call("GET", "/screenshot"), "base64");
    if (file) {
      fs.writeFileSync(file, png);
    }
    return png;
  }

  bringToFront() {}

  async close() {
    if (!this.closed) {
      this.closed = true;
      await this.windows.remove(this.handle);
    }
  }

  isClosed() {
    return this.closed;
  }
}
