// The pause: p, Esc, q, the pad's Start and the window losing the focus
// stop the game as a hidden page stops (no frame, the sound suspended), and
// a key, a click on the picture or a pad button goes on from the same
// frame. While paused q ends the run as q always has: the game takes it in
// the next frame and the recording ends with it. Pauses never enter the
// recording: a paused run's frames are still the terminal's for it.
import {
  captured,
  check,
  expectTerminalFrames,
  frameNow,
  framesWith,
  readKeys,
  sleep,
  toFlight,
  urlBase64,
  waitFrames,
} from "./harness.mjs";
import { recorded } from "./frames.mjs";
import { framesOn, inFlight } from "./keys.mjs";
import { pausedShown } from "./layouts.mjs";
import { standIn } from "./pad.mjs";

// The window's focus, as document.hasFocus() says it, and the tab's
// visibility, as document.hidden does; losing the focus sends the window its
// blur, hiding or showing the tab the document its visibilitychange.
const focus = `(() => {
  let focused = true;
  let hidden = false;
  Document.prototype.hasFocus = () => focused;
  Object.defineProperty(Document.prototype, "hidden", { get: () => hidden, configurable: true });
  window.__focus = (now) => {
    focused = now;
    if (!now) dispatchEvent(new Event("blur"));
  };
  window.__hide = (now) => {
    hidden = now;
    document.dispatchEvent(new Event("visibilitychange"));
  };
})();`;

// Paused by `stop`: no frame for a second, the sound suspended, the pause
// said; gone on by `go`: the frames come again, the sound runs. Returns the
// frames presented when it paused.
async function expectPause(page, label, stop, go) {
  await stop();
  // Counted once the page has had the pause, not before asking for it: the
  // round trip to the browser takes frames of its own on a loaded machine.
  // The pad's Start is read with the next frame's keys, which may present.
  const before = await frameNow(page);
  await sleep(1000);
  const still = await page.evaluate(() => [window.asteroides.frame, window.asteroides.audio.state,
                                           !document.getElementById("pause").hidden]);
  check(still[0] <= before + 1, `${label}: ${still[0] - before} frames came while paused`);
  check(still[1] === "suspended", `${label}: paused, the sound is ${still[1]}`);
  check(still[2], `${label}: the page does not say it is paused`);
  await sleep(300);
  check(await frameNow(page) === still[0], `${label}: a frame came late in the pause`);
  await go();
  await framesOn(page, 20);
  const after = await page.evaluate(() => [window.asteroides.audio.state, !document.getElementById("pause").hidden]);
  check(after[0] === "running" && !after[1], `${label}: gone on, the sound is ${after[0]} and the pause ${after[1] ? "still" : "no longer"} said`);
  return still[0];
}

async function endedAfter(page, label) {
  const ended = await page.waitForFunction(() => window.asteroides.ended, null, { polling: 10, timeout: 10000 })
    .then(() => true, () => false);
  const c = await captured(page);
  check(ended, `${label}: the run did not end (frame ${c.frame}, the recording ending ${JSON.stringify(c.recording.slice(-5))})`);
  check(c.recording.endsWith("q") && framesWith(c.recording, "q").length === 1,
        `${label}: the recording ends ${JSON.stringify(c.recording.slice(-3))}`);
  return c;
}

export const tests = {
  async PauseStandsStillAndGoesOn(session) {
    const page = await inFlight(session, {}, [standIn(0), focus]);
    await page.keyboard.press("x");  // no key of the game's; starts the sound
    await page.waitForFunction(() => window.asteroides.audio && window.asteroides.audio.state === "running");
    const pad = (i, down) => page.evaluate(([i, down]) => window.__pad.button(i, down), [i, down]);
    const ways = [
      ["p, then a key", () => page.keyboard.press("p"), () => page.keyboard.press("x")],
      ["Esc, then a click on the picture", () => page.keyboard.press("Escape"), () => page.click("#screen")],
      ["the pad's Start, then a pad button",
       async () => { await pad(9, true); await sleep(60); await pad(9, false); },
       async () => { await pad(3, true); await sleep(60); await pad(3, false); }],
      ["the focus lost, then a key",
       () => page.evaluate(() => window.__focus(false)),
       async () => { await page.evaluate(() => window.__focus(true)); await page.keyboard.press("x"); }],
      // Another tab brought to the front takes the focus, then hides this
      // one; coming back to it goes on, as from any hidden page.
      ["the focus lost to another tab, then the tab shown",
       async () => { await page.evaluate(() => window.__focus(false)); await sleep(50);
                     await page.evaluate(() => window.__hide(true)); },
       () => page.evaluate(() => { window.__focus(true); window.__hide(false); })],
      ["p, then the pad's Start", () => page.keyboard.press("p"),
       async () => { await pad(9, true); await sleep(60); await pad(9, false); }],
    ];
    const paused = [];
    for (const [label, stop, go] of ways) {
      paused.push(await expectPause(page, label, stop, go));
    }
    const { c } = await expectTerminalFrames(session, page, "paused");
    check(!c.ended && framesWith(c.recording, "q").length === 0, "a pause ended the run");
    console.log(`paused ${paused.length} times, at frames ${paused.join(" ")}; every frame the terminal's`);
  },

  // A run paused ten times during its replay records and draws what the
  // replay alone does.
  async PausesNeverEnterTheRecording(session) {
    const keys = readKeys(session.options);
    const replay = keys.subarray(0, 700);
    check(!replay.includes(0x71), "the replay has a q");
    const page = await session.newPage();
    await page.goto(session.pageUrl(urlBase64(replay)));
    for (let i = 0; i < 10; i++) {
      await waitFrames(page, 40 + i * 60);
      await page.keyboard.press(i % 2 ? "p" : "Escape");
      await sleep(150 + 37 * i);
      check(await pausedShown(page), `pause ${i + 1} is not said`);
      await page.keyboard.press("x");
    }
    await waitFrames(page, replay.length + 10);
    const { c } = await expectTerminalFrames(session, page, "ten-pauses");
    check(c.recording.slice(0, replay.length) === [...replay].map(recorded).join(""),
          "the paused run's recording is not its replay's");
  },

  // q pauses and asks; a second q ends the run in the next frame, and its
  // recording replays to the same frames. "Terminar" ends it as q does.
  async QPausesAndASecondQEnds(session) {
    const page = await session.newPage();
    await page.goto(session.pageUrl());
    await waitFrames(page, 40);
    await page.keyboard.press("q");
    await sleep(1000);
    const asked = await page.evaluate(() => [window.asteroides.frame, window.asteroides.ended,
                                             document.getElementById("pause").textContent]);
    check(!asked[1], "the first q ended the run");
    check(/\bq\b/.test(asked[2]) && /Terminar/.test(asked[2]), `paused, the page says ${JSON.stringify(asked[2])}`);
    await sleep(300);
    check(await frameNow(page) === asked[0], "frames came after the first q");
    await page.keyboard.press("q");
    const c = await endedAfter(page, "the second q");
    check(c.recording.length === asked[0] + 1, `paused at ${asked[0]}, the run ended at ${c.recording.length}`);
    await expectTerminalFrames(session, page, "q-q");
    const replayed = await session.newPage();
    await replayed.goto(session.pageUrl(urlBase64(Buffer.from(c.recording, "latin1"))));
    const again = await endedAfter(replayed, "the replay of q q");
    check(again.recording === c.recording, "the replay of the run recorded another run");
    await expectTerminalFrames(session, replayed, "q-q-replayed");

    // Esc, then the button.
    await page.keyboard.press("x");
    await waitFrames(page, 30);
    await page.keyboard.press("Escape");
    await sleep(200);
    const at = await frameNow(page);
    await page.click("#quit");
    const ended = await endedAfter(page, "Terminar");
    check(ended.recording.length === at + 1, `paused at ${at}, Terminar ended the run at ${ended.recording.length}`);
  },

  // While a shared run's replay plays, q pauses and asks too, and a second
  // q ends the run there, with the q recorded: the keyboard's q wins over
  // the replay.
  async QDuringAReplayPausesThenEnds(session) {
    const keys = readKeys(session.options);
    const page = await session.newPage();
    await page.goto(session.pageUrl(urlBase64(keys)));
    await waitFrames(page, 300);
    await page.keyboard.press("q");
    await sleep(1000);
    const at = await frameNow(page);
    await sleep(300);
    check(await frameNow(page) === at && await pausedShown(page), "the replay did not stand still at the q");
    await page.keyboard.press("q");
    const c = await endedAfter(page, "q q in the replay");
    check(at < keys.indexOf(0x71) && c.recording.length === at + 1,
          `paused at frame ${at}, the run ended at ${c.recording.length}, the replay's own q is at ${keys.indexOf(0x71) + 1}`);
    await expectTerminalFrames(session, page, "replay-q-q");
  },
};
