// Pace: 300 flight frames take the sum of the sleeps their waits asked for,
// plus the time the page spent presenting them, within 5%, whatever
// requestAnimationFrame does: as the browser runs it, never called back, or
// called back at 144 Hz. Frames tied to it would stop, or run ahead.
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

export const tests = {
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
