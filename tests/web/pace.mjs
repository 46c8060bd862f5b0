// Pace: 300 flight frames take the sum of the sleeps their waits asked for,
// plus the time the page spent presenting them, within 5%, whatever
// requestAnimationFrame does: as the browser runs it, never called back, or
// called back at 144 Hz. Frames tied to it would stop, or run ahead. After
// a stall the pace goes on, with no burst of frames to catch up.
import { captured, check, readKeys, toFlight, urlBase64, waitFrames } from "./harness.mjs";

const FRAMES = 300;

// Each timer's firing, taken as the game's wake-up (the page's frame waits
// are its only timeouts): the time from it to the next frame event is the
// time spent presenting.
const wakes = `(() => {
  const setTimeoutAsGiven = window.setTimeout;
  window.__wakes = [];
  window.setTimeout = function (callback, ...rest) {
    return setTimeoutAsGiven.call(this, function (...args) {
      window.__wakes.push(performance.now());
      return callback.apply(this, args);
    }, ...rest);
  };
})();`;

const animation = {
  "as the browser runs it": null,
  "never called back": "window.requestAnimationFrame = () => 1;",
  "called back at 144 Hz": `(() => {
    const setTimeoutAsGiven = window.setTimeout;
    window.requestAnimationFrame = (callback) =>
      setTimeoutAsGiven(() => callback(performance.now()), 1000 / 144);
  })();`,
};

// The sleep the frames before each frame event have asked for, in ms
// (asteroides.asked when the frame is presented).
const askedAt = `addEventListener("frame", () => {
  (window.__asked = window.__asked || []).push(window.asteroides.asked);
}, true);`;

// What the page makes up of a sleep that overran: one frame's sleep at most.
const MOST_MADE_UP_MS = 15;
const STALL_MS = 500;

export const tests = {
  // A stall of half a second in flight (a busy page, a tab brought back) is
  // made up by one frame's sleep at most, never by a burst of quick frames:
  // the frames after it take at least what their waits asked for less that.
  // Load only makes them later, so no lock is needed.
  async AStallIsNotMadeUpByABurst(session) {
    const { replay, flight } = toFlight(readKeys(session.options));
    const page = await session.newPage({}, [wakes, askedAt]);
    await page.goto(session.pageUrl(urlBase64(replay)));
    await waitFrames(page, flight + 20);
    await page.evaluate((ms) => {
      window.__test.mark("stall");
      const until = performance.now() + ms;
      while (performance.now() < until) {}
      window.__test.mark("stalled");
    }, STALL_MS);
    const FOLLOWING = 40;
    await waitFrames(page, (await page.evaluate(() => window.asteroides.frame)) + FOLLOWING + 2);
    const c = await captured(page);
    const [frameWakes, asked] = await page.evaluate(() => [window.__wakes.slice(), window.__asked.slice()]);
    // The first frame after the stall, by its number: Firefox's clock counts
    // whole milliseconds, so a frame's time can equal the stall's end.
    const stalled = c.marks.find((m) => m.what === "stalled").frame;
    const first = c.details.findIndex((n) => n > stalled);
    check(first > 0 && first + FOLLOWING < c.count, "too few frames after the stall");
    const stood = c.times[first] - c.times[first - 1];
    check(stood >= STALL_MS - 50, `the stall held a frame back only ${stood.toFixed(0)} ms`);
    let presenting = 0;
    let quick = 0;
    for (let i = first + 1; i <= first + FOLLOWING; i++) {
      const woken = frameWakes.filter((t) => t <= c.times[i]).pop();
      check(woken !== undefined && woken >= c.times[i - 1], `no wake-up before frame ${i + 1}`);
      presenting += c.times[i] - woken;
      quick += c.times[i] - c.times[i - 1] < 5 ? 1 : 0;
    }
    const took = c.times[first + FOLLOWING] - c.times[first];
    const sleeps = asked[first + FOLLOWING] - asked[first];
    // Presenting only adds to the time the frames take, so the bound holds
    // without it; the figure shows how near the pace comes to it.
    const madeUp = sleeps - took;
    console.log(`after a stall of ${stood.toFixed(0)} ms: ${FOLLOWING} frames took ${took.toFixed(0)} ms for ${sleeps} ms asked ` +
                `(${presenting.toFixed(1)} presenting, ${(madeUp + presenting).toFixed(1)} made up), ` +
                `${quick} of them within 5 ms of the one before`);
    check(madeUp <= MOST_MADE_UP_MS + 2,
          `after a stall, ${FOLLOWING} frames took ${took.toFixed(0)} ms for the ${sleeps} ms their waits asked: ` +
          `${madeUp.toFixed(0)} ms made up, ${quick} quick frames`);
  },

  async PaceIsTheSleepsAskedFor(session) {
    const { replay, flight } = toFlight(readKeys(session.options));
    const first = flight + 20;  // a frame well into level 0's flight
    const figures = [];
    for (const [name, script] of Object.entries(animation)) {
      const page = await session.newPage({}, script ? [script, wakes] : [wakes]);
      await page.goto(session.pageUrl(urlBase64(replay)));
      await waitFrames(page, first + FRAMES + 1);
      const c = await captured(page);
      const frameWakes = await page.evaluate(() => window.__wakes.slice());
      const want = session.native(c.recording, "pace");
      check(want.count === c.count, "the terminal's run is not as long as the page's");
      // Frame n (from 1) is at index n - 1; the sleep after frame n is sleeps[n - 1].
      let asked = 0;
      let presenting = 0;
      for (let n = first; n < first + FRAMES; n++) {
        asked += want.sleeps[n - 1] / 1000;
        check(want.sleeps[n - 1] === 15000, `frame ${n} is no flight frame (it sleeps ${want.sleeps[n - 1]} µs)`);
        const shown = c.times[n];  // frame n + 1
        const woken = frameWakes.filter((t) => t <= shown).pop();
        check(woken !== undefined && woken >= c.times[n - 1], `no wake-up between frames ${n} and ${n + 1}`);
        presenting += shown - woken;
      }
      const took = c.times[first + FRAMES - 1] - c.times[first - 1];
      const expected = asked + presenting;
      const ratio = took / expected;
      figures.push(`${name}: ${took.toFixed(0)} ms for ${asked} ms asked + ${presenting.toFixed(0)} ms presenting (${(100 * (ratio - 1)).toFixed(1)}%)`);
      check(Math.abs(ratio - 1) <= 0.05,
            `requestAnimationFrame ${name}: ${FRAMES} flight frames took ${took.toFixed(0)} ms, ` +
            `not ${asked} ms of sleep + ${presenting.toFixed(0)} ms presenting within 5%`);
      await page.context().close();
    }
    console.log(figures.join("\n"));
  },
};
