// The picture in its window: never cropped, whatever changes the space for
// it, and every game pixel the same whole number of screen pixels at every
// screen scale, read off screenshots taken at that scale. The picture is a
// run's last frame, held still once a replay that ends in q has ended it.
import zlib from "node:zlib";

import {
  capturedPixels,
  captured,
  check,
  frameBytes,
  urlBase64,
  waitFrames,
} from "./harness.mjs";

const W = 128;
const H = 96;

// A PNG as the browsers write screenshots: 8-bit RGB or RGBA, not
// interlaced. Returns its pixels as RGBA.
export function decodePng(file) {
  check(file.readUInt32BE(0) === 0x89504e47, "the screenshot is not a PNG");
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    const type = file.toString("latin1", at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      check(body[8] === 8 && (body[9] === 2 || body[9] === 6) && body[12] === 0,
            `a PNG of depth ${body[8]}, colour type ${body[9]}, interlace ${body[12]}`);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      out[(y * width + x) * 4] = line[x * channels];
      out[(y * width + x) * 4 + 1] = line[x * channels + 1];
      out[(y * width + x) * 4 + 2] = line[x * channels + 2];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return { width, height, pixels: out };
}

// Where things are, in CSS pixels, once the layout has settled (two frames
// of the browser's, for a ResizeObserver's fit to be drawn).
export async function layout(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const box = (id) => {
      const element = document.getElementById(id);
      if (!element) return null;
      const r = element.getBoundingClientRect();
      return r.width > 0 && r.height > 0 ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom } : null;
    };
    return {
      window: { width: innerWidth, height: innerHeight },
      ratio: devicePixelRatio,
      screen: box("screen"), view: box("view"), end: box("end"), bar: box("bar"),
      buttons: ["key-w", "key-a", "key-s", "key-d", "key-fire"].map(box),
      shown: ["keys", "mute", "full", "link"].filter((id) => box(id)),
    };
  });
}

// A page whose run has ended by its replay's q, on the title screen: a
// rocket, stars and text, details of one pixel among them.
export async function endedPage(session, contextOptions) {
  const keys = Buffer.from(".".repeat(40) + "q", "latin1");
  const page = await session.newPage(contextOptions);
  await page.goto(session.pageUrl(urlBase64(keys)));
  await page.waitForFunction(() => window.asteroides && window.asteroides.ended, null, { polling: 10, timeout: 60000 });
  return page;
}

// The picture lies wholly in the window and in its box, clear of the end
// line, the bar and the touch buttons, at the largest scale that fits.
export function expectFitted(l, label) {
  const s = l.screen;
  check(s, `${label}: the picture is not shown`);
  const inside = (a, b) => a.left >= b.left - 0.01 && a.top >= b.top - 0.01 && a.right <= b.right + 0.01 && a.bottom <= b.bottom + 0.01;
  const apart = (a, b) => !a || !b || a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
  const where = (b) => `${b.left},${b.top} to ${b.right},${b.bottom}`;
  check(inside(s, { left: 0, top: 0, right: l.window.width, bottom: l.window.height }),
        `${label}: the picture (${where(s)}) leaves the ${l.window.width} x ${l.window.height} window`);
  check(inside(s, l.view), `${label}: the picture (${where(s)}) is cropped by its box (${where(l.view)})`);
  for (const other of [l.end, l.bar, ...l.buttons]) {
    check(apart(s, other), `${label}: the picture (${where(s)}) and ${other && where(other)} overlap`);
  }
  const off = (a, b) => Math.abs(a - b) > 1;
  check(!off(s.left - l.view.left, l.view.right - s.right) && !off(s.top - l.view.top, l.view.bottom - s.bottom),
        `${label}: the picture (${where(s)}) is not in the middle of its box (${where(l.view)})`);
  const k = Math.round((s.right - s.left) * l.ratio / W);
  const room = Math.min((l.view.right - l.view.left) * l.ratio / W, (l.view.bottom - l.view.top) * l.ratio / H);
  check(k === Math.max(1, Math.floor(room + 1e-6)),
        `${label}: ${k} screen pixels a game pixel, where ${Math.floor(room)} fit`);
  return k;
}

// Each of the frame's 128 x 96 pixels, in the screenshot, is a square of k x k
// screen pixels, white where lit and black where not, side by side from the
// picture's corner; and nothing white borders it.
export async function expectWholePixels(session, page, label) {
  const l = await layout(page);
  const k = expectFitted(l, label);
  const c = await captured(page);
  const frame = await capturedPixels(page, c.count - 1, c.count);
  const shot = decodePng(await page.screenshot());
  const r = l.ratio;
  check(shot.width === Math.round(l.window.width * r), `${label}: a screenshot ${shot.width} wide, at ${r} of ${l.window.width}`);
  const x0 = Math.round(l.screen.left * r);
  const y0 = Math.round(l.screen.top * r);
  const lit = (gx, gy) => frame[gy * 16 + (gx >> 3)] & (0x80 >> (gx & 7));
  check(frame.length === frameBytes && [...frame].some((b) => b), `${label}: the last frame is dark`);
  const colour = (x, y) => {
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return "black";
    const p = (y * shot.width + x) * 4;
    const [red, green, blue] = shot.pixels.subarray(p, p + 3);
    return red === 255 && green === 255 && blue === 255 ? "white" : red + green + blue === 0 ? "black" : `${red},${green},${blue}`;
  };
  const wrong = [];
  for (let y = y0 - 1; y <= y0 + H * k && wrong.length < 8; y++) {
    for (let x = x0 - 1; x <= x0 + W * k && wrong.length < 8; x++) {
      const gx = Math.floor((x - x0) / k), gy = Math.floor((y - y0) / k);
      const outside = gx < 0 || gy < 0 || gx >= W || gy >= H;
      const want = outside ? "black" : lit(gx, gy) ? "white" : "black";
      const got = colour(x, y);
      if (got !== want && !(outside && got !== "white")) {
        wrong.push(`(${x},${y}) is ${got}, not ${want} as game pixel (${gx},${gy})`);
      }
    }
  }
  check(wrong.length === 0, `${label}: each game pixel is not ${k} x ${k} screen pixels from (${x0},${y0}): ${wrong.join("; ")}`);
  return { k, x0, y0, shot };
}

// A browser whose screen has this scale. Chromium's emulated scale alone
// lays the page out in CSS pixels and scales the result, which no screen
// does: its screen is given the scale too, by its own flag.
export async function atScale(session, ratio) {
  await session.close();
  await session.launch([`--force-device-scale-factor=${ratio}`]);
}

// The laptops' and phones' screen scales, each in a window of its own.
const scales = [
  { ratio: 1, viewport: { width: 1280, height: 720 } },
  { ratio: 1.25, viewport: { width: 1536, height: 730 } },
  { ratio: 1.5, viewport: { width: 1280, height: 600 } },
  { ratio: 1.75, viewport: { width: 1096, height: 560 } },
  { ratio: 2, viewport: { width: 1280, height: 720 } },
  { ratio: 2.625, viewport: { width: 412, height: 800 }, isMobile: true, hasTouch: true },
  { ratio: 2.625, viewport: { width: 800, height: 412 }, isMobile: true, hasTouch: true },
];

export const tests = {
  // At 722 the end line takes the scale down by one.
  async PictureFitsWithTheEndLine(session) {
    for (const height of [720, 722]) {
      const page = await endedPage(session, { viewport: { width: 1280, height } });
      const l = await layout(page);
      check(l.end, "the end-of-run line is not shown");
      const k = expectFitted(l, `1280 x ${height}, the run ended`);
      console.log(`1280 x ${height} with the end line: ${k} pixels a game pixel, the picture ${l.screen.top} to ${l.screen.bottom}`);
      await page.context().close();
    }
  },

  async EveryGamePixelIsWholeScreenPixels(session) {
    for (const { ratio, viewport, ...more } of scales) {
      const label = `${viewport.width} x ${viewport.height} at ${ratio}${more.isMobile ? ", a phone" : ""}`;
      await atScale(session, ratio);
      const page = await endedPage(session, { viewport, deviceScaleFactor: ratio, ...more });
      const { k } = await expectWholePixels(session, page, label);
      console.log(`${label}: each game pixel ${k} x ${k} screen pixels`);
      await page.context().close();
    }
  },

  // The space for the picture changes under it: the bar goes in fullscreen
  // and comes back, the touch buttons appear at the first touch (and stay in
  // fullscreen), the
  // screen's scale changes (the window on another screen).
  async PictureFitsAsItsSpaceChanges(session) {
    const page = await session.newPage({ viewport: { width: 1000, height: 700 } }, [keepQueries]);
    await page.goto(session.pageUrl());
    await waitFrames(page, 20);
    const before = expectFitted(await layout(page), "1000 x 700");
    await page.keyboard.press("f");
    await page.waitForFunction(() => document.fullscreenElement, null, { polling: 10, timeout: 10000 });
    let l = await layout(page);
    check(l.shown.length === 0 && !l.end, `in fullscreen the page shows ${l.shown.join(" ")}`);
    check(l.view.bottom - l.view.top === l.window.height, "in fullscreen the picture's box is not the whole window's height");
    const full = expectFitted(l, "fullscreen");
    check(full > before, `fullscreen left the picture at ${full} pixels a game pixel`);
    await page.keyboard.press("f");
    await page.waitForFunction(() => !document.fullscreenElement, null, { polling: 10, timeout: 10000 });
    l = await layout(page);
    check(l.shown.includes("mute") && l.shown.includes("link"), `out of fullscreen the bar shows only ${l.shown.join(" ")}`);
    check(expectFitted(l, "out of fullscreen") === before, "out of fullscreen, the picture is not as it was");
    await page.dispatchEvent("#view", "pointerdown", { pointerType: "touch", pointerId: 7, isPrimary: true });
    await page.waitForFunction(() => document.body.classList.contains("touch"), null, { polling: 10 });
    l = await layout(page);
    check(l.buttons.every((b) => b), "the touch buttons are not shown after a touch");
    const touch = expectFitted(l, "with the touch buttons");
    await page.keyboard.press("f");
    await page.waitForFunction(() => document.fullscreenElement, null, { polling: 10, timeout: 10000 });
    l = await layout(page);
    check(l.shown.length === 0 && l.buttons.every((b) => b),
          `in fullscreen on a touch screen the page shows ${l.shown.join(" ")} and ${l.buttons.filter((b) => b).length} buttons`);
    expectFitted(l, "fullscreen with the touch buttons");
    await page.keyboard.press("f");
    await page.waitForFunction(() => !document.fullscreenElement, null, { polling: 10, timeout: 10000 });
    for (const ratio of [2, 1.25, 2.625]) {
      await setScale(session, page, ratio, { width: 1000, height: 700 });
      l = await layout(page);
      check(l.ratio === ratio, `the page's devicePixelRatio is ${l.ratio}, not ${ratio}`);
      expectFitted(l, `the screen's scale now ${ratio}`);
    }
    console.log(`1000 x 700: ${before} pixels a game pixel, ${full} in fullscreen, ${touch} with the touch buttons`);
  },

  async PictureCentredBetweenTheTouchButtons(session) {
    for (const viewport of [{ width: 800, height: 412 }, { width: 915, height: 412 }, { width: 740, height: 360 }]) {
      const label = `a phone held sideways, ${viewport.width} x ${viewport.height}`;
      const page = await endedPage(session, { viewport, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true });
      const l = await layout(page);
      expectFitted(l, label);
      const [, , , d, fire] = l.buttons;
      const left = l.screen.left - d.right;
      const right = fire.left - l.screen.right;
      check(Math.abs(left - right) <= 1, `${label}: ${left} px from the d-pad to the picture, ${right} from the picture to fire`);
      await page.context().close();
    }
  },
};

// The screen's scale changed under a page, as a window dragged to another
// screen sees it: through Chromium's DevTools protocol, which changes the
// scale but tells no media query of it; the change event that a screen's
// change brings is sent here to the page's queries, kept by keepQueries.
const keepQueries = `(() => {
  const matchMedia = window.matchMedia;
  const kept = window.__queries = [];
  window.matchMedia = (query) => {
    const list = matchMedia.call(window, query);
    kept.push(list);
    return list;
  };
})();`;

async function setScale(session, page, ratio, viewport) {
  const cdp = await session.devtools(page);
  await cdp.send("Emulation.setDeviceMetricsOverride", { ...viewport, deviceScaleFactor: ratio, mobile: false });
  await page.waitForFunction((r) => devicePixelRatio === r, ratio, { polling: 10 });
  await page.evaluate(() => {
    for (const list of window.__queries.filter((list) => /resolution/.test(list.media))) {
      list.dispatchEvent(new MediaQueryListEvent("change", { media: list.media, matches: list.matches }));
    }
  });
}
