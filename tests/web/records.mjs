// The record on the page: a run that wins a level keeps it in localStorage
// with its recording, the bar shows it after the page is opened again, and
// "Ver" plays its run, frame for frame the terminal's. A storage that is full
// or refused costs the record and nothing else.
import {
  captured,
  capturedPixels,
  check,
  expectSameFrames,
  expectTerminalFrames,
  readKeys,
  urlBase64,
} from "./harness.mjs";

// docs/run.keys wins level 0; its win is the frame whose wait asks for the
// win picture's 3 s. A replay of the keys before that frame hands over to
// the keys (nobody presses any) a frame before the win: the keys take over
// in flight, and the level they reach is the run's.
function beforeTheWin(session) {
  const keys = readKeys(session.options);
  const want = session.native(keys.subarray(0, keys.indexOf(0x71) + 1), "run");
  const won = want.sleeps.indexOf(3000000) + 1;
  check(won > 1, "docs/run.keys no longer wins level 0");
  return { replay: keys.subarray(0, won - 1), won };
}

const barOf = (page) => page.evaluate(() => {
  const record = document.getElementById("record");
  const news = document.getElementById("news");
  return {
    shown: !record.hidden,
    text: record.textContent.replace(/\s+/g, " ").trim(),
    watch: document.getElementById("watch").href,
    news: news.hidden ? null : news.textContent,
  };
});

// Plays the replay to the win and three frames of the title after it.
async function winALevel(page, session, replay, won) {
  await page.goto(session.pageUrl(urlBase64(replay)));
  await page.waitForFunction((n) => window.asteroides && window.asteroides.frame >= n, won + 3,
                             { polling: 50, timeout: 150000 });
}

// The page's uncaught errors, kept in the page.
const errorsKept = `window.__errors = [];
  addEventListener("error", (event) => window.__errors.push(event.message));
  addEventListener("unhandledrejection", (event) => window.__errors.push(String(event.reason)));`;
const errorsOf = (page) => page.evaluate(() => window.__errors);

// Stand-ins for localStorage that the page must live with.
const storages = {
  full: `Object.defineProperty(window, "localStorage", { configurable: true, value: {
    getItem: () => null, removeItem() {},
    setItem() { throw new DOMException("the quota is used up", "QuotaExceededError"); } } });`,
  refused: `Object.defineProperty(window, "localStorage", { configurable: true,
    get() { throw new DOMException("storage is refused here", "SecurityError"); } });`,
};

export const tests = {
  async RecordSurvivesAReloadAndReplaysThroughVer(session) {
    const { replay, won } = beforeTheWin(session);
    const page = await session.newPage({}, [errorsKept]);
    await page.goto(session.pageUrl(urlBase64(replay)));
    await page.waitForFunction(() => window.asteroides && window.asteroides.frame >= 1);
    check(!(await barOf(page)).shown, "a record is shown before any run has set one");
    await page.waitForFunction((n) => window.asteroides.frame >= n, won + 3, { polling: 50, timeout: 150000 });
    const { c } = await expectTerminalFrames(session, page, "record-run");
    const keys = c.recording.slice(0, won);
    check(c.recording.slice(0, won - 1) === replay.toString("latin1"), "the run is not the replay's");
    const stored = await page.evaluate(() => localStorage.getItem("asteroides-record"));
    check(stored === `1 ${keys}`, `localStorage keeps ${JSON.stringify((stored || "").slice(0, 40))}...`);
    const bar = await barOf(page);
    check(bar.text === "Récord: nivel 1 Ver", `the bar says ${JSON.stringify(bar.text)}`);
    check(bar.news === "¡Nuevo récord: nivel 1!", `the page says ${JSON.stringify(bar.news)}`);
    const link = session.pageUrl(urlBase64(Buffer.from(keys, "latin1")));
    check(bar.watch === link, "Ver is not the record's run as a link");
    const errors = await errorsOf(page);
    check(errors.length === 0, `page errors: ${errors.join("; ")}`);

    // Opened again: the record is there, and Ver plays it to the same
    // frames as the terminal, then hands over at the title; a replay sets
    // no record.
    await page.goto(session.pageUrl());
    const again = await barOf(page);
    check(again.shown && again.text === "Récord: nivel 1 Ver", `after a reload the bar says ${JSON.stringify(again.text)}`);
    check(again.news === null, "the news is said again after a reload");
    await page.evaluate(() => document.getElementById("watch").click());
    await page.waitForFunction((n) => window.asteroides.recording().length >= n && window.asteroides.frame >= n,
                               won + 3, { polling: 50, timeout: 150000 });
    const played = await page.evaluate(() => ({
      recording: window.asteroides.recording(), hash: location.hash,
    }));
    const { details } = await captured(page);
    check(played.hash === `#replay=${urlBase64(Buffer.from(keys, "latin1"))}`, "Ver did not open the record's run");
    check(played.recording.startsWith(keys), "Ver's run is not the record's");
    const start = details.lastIndexOf(1);
    const want = session.native(keys, "record");
    check(want.count === won, `the terminal drew ${want.count} frames of the record, not ${won}`);
    const got = await capturedPixels(page, start, start + won);
    expectSameFrames(session, got, want.frames, won, "record-replay");
    const after = await barOf(page);
    check(after.news === null, "watching the record said it was a new one");
    check(await page.evaluate(() => localStorage.getItem("asteroides-record")) === stored,
          "watching the record changed it");
    const later = await errorsOf(page);
    check(later.length === 0, `page errors: ${later.join("; ")}`);
    console.log(`the record, level 1 in ${won} frames, replayed frame for frame`);
  },

  // Both at once, each in a page of its own: the runs take the game's time.
  async StorageThatThrowsChangesNothingButTheRecord(session) {
    const { replay, won } = beforeTheWin(session);
    await Promise.all(Object.entries(storages).map(async ([name, storage]) => {
      const page = await session.newPage({}, [errorsKept, storage]);
      await winALevel(page, session, replay, won);
      const { c } = await expectTerminalFrames(session, page, `storage-${name}`);
      check(c.recording.slice(0, won - 1) === replay.toString("latin1"), `${name}: the run is not the replay's`);
      // The page plays on, its buttons work, and the record is this page's
      // alone.
      const muted = await page.evaluate(() => {
        const mute = document.getElementById("mute");
        mute.click();
        return mute.getAttribute("aria-pressed");
      });
      check(muted === "true", `${name}: the mute button no longer mutes`);
      const bar = await barOf(page);
      check(bar.news === "¡Nuevo récord: nivel 1!", `${name}: the page says ${JSON.stringify(bar.news)}`);
      await page.keyboard.press("q");  // pauses, and asks
      await page.keyboard.press("q");
      await page.waitForFunction(() => window.asteroides.ended, null, { polling: 50, timeout: 10000 });
      check(await page.evaluate(() => !document.getElementById("end").hidden), `${name}: the run's end is not shown`);
      const errors = await errorsOf(page);
      check(errors.length === 0, `${name}: page errors: ${errors.join("; ")}`);
      await page.goto(session.pageUrl());
      await page.waitForFunction(() => window.asteroides && window.asteroides.frame >= 1, null, { timeout: 30000 });
      check(!(await barOf(page)).shown, `${name}: a record that could not be kept is shown after a reload`);
      await page.context().close();
    }));
  },
};
