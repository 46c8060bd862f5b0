// Keyboard layouts: key events as each layout sends them (`code` where the
// key is, `key` what it types there), dispatched in the page. w a s d steer
// by where they are, whatever the layout prints on them; the letters w a s d
// typed elsewhere steer nothing; q, p and Esc pause by the letter typed, and
// while paused the layout's q ends the run.
import { captured, check, expectHeld, expectTerminalFrames, frameNow, framesWith, sleep } from "./harness.mjs";
import { framesOn, inFlight } from "./keys.mjs";

// A key event of a layout, as the page gets it; returns the frames
// presented at that moment.
export function layoutKey(page, type, code, key) {
  return page.evaluate(([type, code, key]) => {
    const event = new KeyboardEvent(type, { code, key, bubbles: true, cancelable: true });
    (document.activeElement || document.body).dispatchEvent(event);
    return window.asteroides.frame;
  }, [type, code, key]);
}

export async function tap(page, code, key) {
  const at = await layoutKey(page, "keydown", code, key);
  await sleep(30);
  await layoutKey(page, "keyup", code, key);
  return at;
}

export function pausedShown(page) {
  return page.evaluate(() => !document.getElementById("pause").hidden);
}

// Per layout: what each steering position types; letters w a s d (and q on
// AZERTY) typed where they steer nothing; the keys that type p and q; the
// key that pauses and asks (q, except where q is at a steering position).
const layouts = [
  {
    name: "AZERTY",
    steer: { KeyW: "z", KeyA: "q", KeyS: "s", KeyD: "d" },
    strays: [["KeyZ", "w"], ["KeyQ", "a"]],
    p: ["KeyP", "p"],
    ask: ["Escape", "Escape"],
    q: ["KeyA", "q"],
  },
  {
    name: "QWERTZ",
    steer: { KeyW: "w", KeyA: "a", KeyS: "s", KeyD: "d" },
    strays: [["KeyZ", "y"], ["KeyY", "z"]],
    p: ["KeyP", "p"],
    ask: ["KeyQ", "q"],
    q: ["KeyQ", "q"],
  },
  {
    name: "Dvorak",
    steer: { KeyW: ",", KeyA: "a", KeyS: "o", KeyD: "e" },
    strays: [["Comma", "w"], ["Semicolon", "s"], ["KeyH", "d"], ["KeyP", "l"]],
    p: ["KeyR", "p"],
    ask: ["KeyX", "q"],
    q: ["KeyX", "q"],
  },
  {
    name: "Russian",
    steer: { KeyW: "ц", KeyA: "ф", KeyS: "ы", KeyD: "в" },
    strays: [["KeyE", "у"], ["KeyF", "а"]],
    p: ["KeyP", "з"],
    ask: ["KeyQ", "й"],
    q: ["KeyQ", "й"],
  },
];

// Stands still: no frame for `ms`, the pause said.
async function expectStill(page, label, ms = 500) {
  const before = await frameNow(page);
  await sleep(ms);
  const after = await frameNow(page);
  check(after === before, `${label}: ${after - before} frames came while paused`);
  check(await pausedShown(page), `${label}: the page does not say it is paused`);
  return before;
}

export const tests = {
  async KeysSteerByTheirPlaceOnAnyLayout(session) {
    for (const layout of layouts) {
      const label = layout.name;
      const page = await inFlight(session);
      const holds = [];
      for (const [code, key] of Object.entries(layout.steer)) {
        const press = await layoutKey(page, "keydown", code, key);
        await sleep(300);
        const release = await layoutKey(page, "keyup", code, key);
        await sleep(150);
        holds.push([code[3].toLowerCase(), press, release]);
      }
      const strays = await frameNow(page);
      for (const [code, key] of layout.strays) {
        await tap(page, code, key);
        await sleep(100);
      }
      check(!(await pausedShown(page)), `${label}: a stray letter paused the game`);
      await framesOn(page, 10);
      const straysEnd = await frameNow(page);

      // p pauses; a stray key goes on.
      await tap(page, ...layout.p);
      const pausedAt = await expectStill(page, `${label}, ${layout.p[1]} at ${layout.p[0]}`);
      await tap(page, ...layout.strays[0]);
      await framesOn(page, 10);
      check(!(await pausedShown(page)), `${label}: the pause is still said after going on`);

      // q (or Esc) pauses and asks; the layout's q ends the run in the next frame.
      await tap(page, ...layout.ask);
      const askedAt = await expectStill(page, `${label}, ${layout.ask[1]} at ${layout.ask[0]}`);
      await tap(page, ...layout.q);
      const ended = await page.waitForFunction(() => window.asteroides.ended, null, { polling: 10, timeout: 10000 })
        .then(() => true, () => false);
      check(ended, `${label}: ${layout.q[1]} at ${layout.q[0]}, paused, did not end the run`);

      const { c } = await expectTerminalFrames(session, page, `layout-${label}`);
      for (const [letter, press, release] of holds) {
        expectHeld(c.recording, letter, press, release, `${label}: ${letter}'s place`, 8);
      }
      const steered = [...c.recording.slice(strays + 1, straysEnd)].filter((k) => k !== ".");
      check(steered.length === 0, `${label}: the strays steered: ${steered.join("")}`);
      check(c.details[pausedAt] === pausedAt + 1, `${label}: the frames did not go on from the pause`);
      check(c.recording.length === askedAt + 1 && c.recording.endsWith("q") &&
            framesWith(c.recording, "q").length === 1,
            `${label}: paused at frame ${askedAt}, the run ended at ${c.recording.length} ` +
            `(${JSON.stringify(c.recording.slice(-3))})`);
      await page.context().close();
    }
  },
};
