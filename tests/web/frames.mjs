// The same frames: the page opened from disk with a recording in its
// address shows, at every frame event, exactly what the terminal's program
// draws for the same keys.
import {
  captured,
  capturedPixels,
  check,
  expectSameFrames,
  expectTerminalFrames,
  readKeys,
  sleep,
  toFlight,
  urlBase64,
  waitFrames,
} from "./harness.mjs";

// The byte a recording keeps of a replayed byte, as common/Recording.cpp
// writes it: the key, a chord ('A' to '_'), the final q, else '.'.
export function recorded(byte) {
  const isKey = [0x77, 0x61, 0x73, 0x64, 0x20, 0x71].includes(byte);
  const isChord = byte > 0x40 && byte <= 0x5f;
  return isKey || isChord ? String.fromCharCode(byte) : ".";
}

export const tests = {
  // docs/run.keys, the whole run to its q: every frame, pixel for pixel.
  async SameFramesAsTheTerminal(session) {
    const keys = readKeys(session.options);
    const quit = keys.indexOf(0x71);
    check(quit > 0, "docs/run.keys has no q");
    const run = keys.subarray(0, quit + 1);
    const want = session.native(keys, "run");
    check(want.count === run.length, `the terminal drew ${want.count} frames for ${run.length} keys`);

    const page = await session.newPage();
    const started = Date.now();
    await page.goto(session.pageUrl(urlBase64(keys, true)));
    await waitFrames(page, 1);
    const firstFrameMs = Date.now() - started;
    await page.waitForFunction(() => window.asteroides.ended, null, { polling: 50, timeout: 150000 });
    const c = await captured(page);
    check(c.count === run.length, `the page drew ${c.count} frames, the terminal ${run.length}`);
    c.details.forEach((detail, i) => check(detail === i + 1, `frame event ${i + 1} says ${detail}`));
    check(c.wrong === 0, `${c.wrong} pixels neither black nor white`);
    check(c.notScreen === 0, `${c.notScreen} frame events not from the 128 x 96 #screen`);
    check(c.recording === run.toString("latin1"), "the page's recording is not docs/run.keys to its q");
    const got = await capturedPixels(page, 0, c.count);
    expectSameFrames(session, got, want.frames, run.length, "run");

    // Nothing after the q's frame; the run is offered as a link that replays it.
    await sleep(300);
    check((await captured(page)).count === c.count, "frames came after the q");
    const link = await page.evaluate(() => {
      const a = document.getElementById("link");
      a.dispatchEvent(new Event("focus"));
      return [a.href, window.asteroides.link()];
    });
    const expected = `${session.pageUrl(urlBase64(run))}`;
    check(link[1] === expected, `asteroides.link() is ${link[1].slice(0, 120)}..., not the run's`);
    check(link[0] === expected, `the link on the page is ${link[0].slice(0, 120)}..., not the run's`);
    const seconds = (c.times[c.count - 1] - c.times[0]) / 1000;
    console.log(`${c.count} frames, each the terminal's; the first ${firstFrameMs} ms after opening; ${seconds.toFixed(1)} s`);
  },

  // Every byte of #replay= is one frame's key, read as --replay reads it:
  // '@' to '_' chords (so ESC [ C is no key, then w+a+d+space, then w+a),
  // every other byte but the keys no key, and q the end. In URL-safe
  // base64 with or without its padding, in the standard alphabet, and
  // percent-encoded.
  async ReplayReadsEveryByteAsReplayDoes(session) {
    const { replay } = toFlight(readKeys(session.options));
    const bytes = [...replay, 0x1b, 0x5b, 0x43];
    for (let b = 0; b < 256; b++) {
      const byte = (b * 167 + 13) % 256;  // every byte once, in a scrambled order
      if (byte !== 0x71) {
        bytes.push(byte);
      }
    }
    for (let b = 0x40; b <= 0x5f; b++) {
      bytes.push(b, b, b);
    }
    bytes.push(0x71);
    const data = Buffer.from(bytes);
    const want = session.native(data, "bytes");
    check(want.count === data.length, `the terminal drew ${want.count} frames for ${data.length} bytes`);
    const expected = [...data].map(recorded).join("");

    const page = await session.newPage();
    await page.goto(session.pageUrl(urlBase64(data)));
    await page.waitForFunction(() => window.asteroides.ended, null, { polling: 50, timeout: 60000 });
    const { c } = await expectTerminalFrames(session, page, "bytes");
    check(c.count === data.length, `the page drew ${c.count} frames for ${data.length} bytes`);
    check(c.recording === expected, "the recording is not the bytes as --record keeps them");
    await page.context().close();

    // The other spellings of DATA, on a short run whose base64 has every
    // character that differs between them ('-' '_' and '+' '/') and needs
    // padding.
    const short = Buffer.from([...Buffer.from(".".repeat(20)), 0xfb, 0xef, 0xbe, 0xff, 0xff, 0xff, 0x43, 0x71]);
    const shortExpected = [...short].map(recorded).join("");
    const spellings = {
      "URL-safe, padded": urlBase64(short, true),
      "URL-safe, no padding": urlBase64(short),
      standard: short.toString("base64"),
      "standard, no padding": short.toString("base64").replace(/=+$/, ""),
      // As a messenger may pass the link on, its padding percent-encoded.
      "URL-safe, padding percent-encoded": urlBase64(short, true).replace(/=/g, "%3D"),
      "standard, percent-encoded": encodeURIComponent(short.toString("base64")),
    };
    check(/[-_]/.test(spellings["URL-safe, padded"]) && /=$/.test(spellings["URL-safe, padded"]),
          "the short run's base64 does not have the characters it should");
    for (const [name, text] of Object.entries(spellings)) {
      const page = await session.newPage();
      await page.goto(session.pageUrl(text));
      await page.waitForFunction(() => window.asteroides.ended, null, { polling: 20, timeout: 30000 })
        .catch(() => check(false, `${name}: the replay never came to its q`));
      const { c } = await expectTerminalFrames(session, page, `short-${name.replace(/\W+/g, "-")}`);
      check(c.recording === shortExpected, `${name}: the recording is ${JSON.stringify(c.recording)}`);
      await page.context().close();
    }
  },
};
