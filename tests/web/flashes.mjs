// Gentle flashes: with "reduce motion" (or the page's "Destellos" set to
// gentle), a frame that would light more than a quarter of the picture
// where the frame shown before was not bright is shown dim, so no crash or
// level start flashes the whole picture bright; the game's frames are the
// terminal's all the same. Without it, the page flashes as the terminal
// does, which shows that the run looked at has such flashes.
import { check, expectSameFrames, frameBytes, readKeys, toFlight, urlBase64, waitFrames } from "./harness.mjs";

// Every shown frame, read off the canvas at its `frame` event: which pixels
// are lit (bright or dim) and which are bright; `odd` counts any other colour.
const shows = `(() => {
  const t = window.__shows = { lit: [], bright: [], dimmed: 0, odd: 0 };
  addEventListener("frame", (event) => {
    const data = event.target.getContext("2d").getImageData(0, 0, 128, 96).data;
    const lit = new Uint8Array(1536), bright = new Uint8Array(1536);
    let dim = false;
    for (let i = 0; i < 128 * 96; i++) {
      const [r, g, b] = [data[4 * i], data[4 * i + 1], data[4 * i + 2]];
      if (r === 255 && g === 255 && b === 255) {
        lit[i >> 3] |= 0x80 >> (i & 7);
        bright[i >> 3] |= 0x80 >> (i & 7);
      } else if (r === 0x40 && g === 0x40 && b === 0x40) {
        lit[i >> 3] |= 0x80 >> (i & 7);
        dim = true;
      } else if (r || g || b) {
        t.odd++;
      }
    }
    t.dimmed += dim;
    t.lit.push(btoa(String.fromCharCode(...lit)));
    t.bright.push(btoa(String.fromCharCode(...bright)));
  }, true);
})();`;

const QUARTER = (128 * 96) / 4;

// The shown frames' most pixels turned bright from not bright, and where.
function brightest(bright) {
  let most = 0;
  let at = 0;
  for (let f = 0; f < bright.length; f++) {
    let fresh = 0;
    for (let k = 0; k < frameBytes; k++) {
      const before = f > 0 ? bright[f - 1][k] : 0;
      for (let x = bright[f][k] & ~before; x; x &= x - 1) fresh++;
    }
    if (fresh > most) {
      most = fresh;
      at = f + 1;
    }
  }
  return { most, at };
}

async function shownRun(session, contextOptions, init, frames) {
  const { replay } = toFlight(readKeys(session.options));
  const page = await session.newPage(contextOptions, [shows, ...init]);
  await page.goto(session.pageUrl(urlBase64(replay)));
  await waitFrames(page, frames);
  const got = await page.evaluate(() => {
    const t = window.__shows;
    return { lit: t.lit.slice(), bright: t.bright.slice(), dimmed: t.dimmed, odd: t.odd,
             recording: window.asteroides.recording(),
             button: [document.getElementById("flash").textContent,
                      document.getElementById("flash").getAttribute("aria-pressed")] };
  });
  const decode = (list) => list.map((text) => Buffer.from(text, "base64"));
  const shown = { ...got, lit: decode(got.lit), bright: decode(got.bright), page };
  check(shown.odd === 0, `${shown.odd} pixels neither black, dim nor white`);
  check(shown.lit.length === shown.recording.length, "frames shown and recorded differ");
  return shown;
}

export const tests = {
  async GentleFlashesDimTheCrashes(session) {
    // At level 0, the click that starts the level and the first crashes.
    const frames = 520;
    const gentle = await shownRun(session, { reducedMotion: "reduce" }, [], frames);
    check(gentle.button[0] === "Destellos: suaves" && gentle.button[1] === "true",
          `with reduce motion the setting says ${JSON.stringify(gentle.button)}`);
    const want = session.native(gentle.recording, "gentle");
    expectSameFrames(session, Buffer.concat(gentle.lit), want.frames, gentle.lit.length, "gentle");
    const soft = brightest(gentle.bright);
    check(soft.most <= QUARTER, `gentle, frame ${soft.at} turned ${soft.most} pixels bright`);
    check(gentle.dimmed > 0, "no frame was dimmed");

    // The same run, without: the flashes are bright.
    const bright = await shownRun(session, {}, [], frames);
    check(bright.button[0] === "Destellos: vivos" && bright.button[1] === "false",
          `by default the setting says ${JSON.stringify(bright.button)}`);
    check(bright.dimmed === 0, `${bright.dimmed} frames dimmed by default`);
    const hard = brightest(bright.bright);
    check(hard.most > QUARTER, `the run has no flash to soften (at most ${hard.most} pixels at once)`);

    // The button turns it off, and the page remembers that over reduce motion.
    await gentle.page.click("#flash");
    const kept = await gentle.page.evaluate(() => localStorage.getItem("asteroides-flashes"));
    check(kept === "0", `turned off, the setting is kept as ${JSON.stringify(kept)}`);
    await gentle.page.reload();
    await waitFrames(gentle.page, 2);
    const again = await gentle.page.evaluate(() => document.getElementById("flash").getAttribute("aria-pressed"));
    check(again === "false", "reloaded with reduce motion, the setting turned off is on again");
    const chosen = await shownRun(session, {}, [`localStorage.setItem("asteroides-flashes", "1")`], frames);
    check(chosen.dimmed > 0 && brightest(chosen.bright).most <= QUARTER, "gentle flashes chosen, the flashes are bright");
    console.log(`gentle: ${gentle.dimmed} frames dimmed, at most ${soft.most} pixels turned bright at once; ` +
                `by default ${hard.most} at frame ${hard.at}`);
  },
};
