// Held keys, with the driver's key events (playwright's keyboard:
// Chromium's Input.dispatchKeyEvent, Firefox's BiDi key actions; WebDriver's
// in WebKit): a key counts in every frame from its press to its
// release, two make the chord, the arrows are w a s d, repeats change
// nothing, and a blur lets every key go. The frames of each press and
// release are taken inside the page, when the event reaches it.
import {
  captured,
  check,
  expectHeld,
  expectTerminalFrames,
  frameNow,
  framesWith,
  keyEvent,
  readKeys,
  sleep,
  toFlight,
  urlBase64,
  waitFrames,
} from "./harness.mjs";

// A page in level 0's flight, the replay over and the keyboard steering.
export async function inFlight(session, contextOptions = {}, initScripts = []) {
  const { replay, flight } = toFlight(readKeys(session.options));
  const page = await session.newPage(contextOptions, initScripts);
  await page.goto(session.pageUrl(urlBase64(replay)));
  await waitFrames(page, flight + 5);
  return page;
}

// Waits until `count` more frames than now have been presented.
export async function framesOn(page, count) {
  await waitFrames(page, (await frameNow(page)) + count);
}

export const tests = {
  async HeldKeyStaysHeldToItsRelease(session) {
    const page = await inFlight(session);
    await page.keyboard.down("d");
    await sleep(1500);
    await page.keyboard.up("d");
    await framesOn(page, 40);
    const { c } = await expectTerminalFrames(session, page, "held");
    const press = keyEvent(c, "keydown", "d").frame;
    const release = keyEvent(c, "keyup", "d").frame;
    check(framesWith(c.recording, "d", 1, press).length === 0, "d steered before it was pressed");
    const figures = expectHeld(c.recording, "d", press, release, "d held 1.5 s");
    const other = [...c.recording.slice(press, release + 30)].filter((k) => k !== "d" && k !== ".");
    check(other.length === 0, `other keys in the hold: ${other.join("")}`);
    console.log(`d held 1.5 s: ${figures.steered} of the hold's ${figures.of} frames steered, ` +
                `${figures.after} after the release (frames ${press + 1} to ${release})`);
  },

  async TwoKeysMakeTheChord(session) {
    const page = await inFlight(session);
    await page.keyboard.down("w");
    await sleep(300);
    await page.keyboard.down("a");
    await sleep(600);
    await page.keyboard.up("a");
    await sleep(300);
    await page.keyboard.up("w");
    await framesOn(page, 40);
    const { c } = await expectTerminalFrames(session, page, "chord");
    const w = keyEvent(c, "keydown", "w").frame;
    const a = keyEvent(c, "keydown", "a").frame;
    const aUp = keyEvent(c, "keyup", "a").frame;
    const wUp = keyEvent(c, "keyup", "w").frame;
    // w alone, then w with a ('@' + 1 + 2), then w alone again.
    for (let n = w + 2; n <= a - 1; n++) {
      check(c.recording[n - 1] === "w", `frame ${n}, w alone, took ${c.recording[n - 1]}`);
    }
    for (let n = a + 2; n <= aUp - 1; n++) {
      check(c.recording[n - 1] === "C", `frame ${n}, w with a, took ${c.recording[n - 1]}`);
    }
    for (let n = aUp + 2; n <= wUp - 1; n++) {
      check(c.recording[n - 1] === "w", `frame ${n}, w alone again, took ${c.recording[n - 1]}`);
    }
    expectHeld(c.recording, "w", aUp + 1, wUp, "w after a");
    check(framesWith(c.recording, "C").length >= aUp - a - 2, "too few chords");
  },

  // The arrows steer as w a s d, and, like them and space, never scroll the
  // page; with Ctrl, Alt or Meta, a key is the browser's, and steers nothing.
  async ArrowsSteerAsWasd(session) {
    const page = await inFlight(session);
    const arrows = [["ArrowUp", "w"], ["ArrowLeft", "a"], ["ArrowDown", "s"], ["ArrowRight", "d"]];
    for (const [arrow] of arrows) {
      await page.keyboard.down(arrow);
      await sleep(350);
      await page.keyboard.up(arrow);
      await sleep(150);
    }
    await page.keyboard.down("ArrowUp");
    await page.keyboard.down("ArrowLeft");
    await sleep(350);
    await page.keyboard.up("ArrowLeft");
    await page.keyboard.up("ArrowUp");
    await sleep(150);
    const modifiers = ["Control", "Alt", "Meta"];
    for (const modifier of modifiers) {
      await page.keyboard.down(modifier);
      await page.keyboard.press("d");
      await page.keyboard.up(modifier);
      await sleep(150);
    }
    await framesOn(page, 40);
    const { c } = await expectTerminalFrames(session, page, "arrows");
    arrows.forEach(([arrow, letter]) => {
      const press = keyEvent(c, "keydown", arrow).frame;
      const release = keyEvent(c, "keyup", arrow).frame;
      expectHeld(c.recording, letter, press, release, arrow, 8);
    });
    const both = keyEvent(c, "keydown", "ArrowLeft", 1).frame;
    const bothUp = keyEvent(c, "keyup", "ArrowLeft", 1).frame;
    expectHeld(c.recording, "C", both, bothUp, "ArrowUp with ArrowLeft");
    const presses = modifiers.map((modifier, i) => keyEvent(c, "keydown", "d", i).frame);
    modifiers.forEach((modifier, i) => {
      const d = presses[i];
      const steered = framesWith(c.recording, "d", d + 1, i + 1 < presses.length ? presses[i + 1] : c.recording.length);
      check(steered.length === 0, `${modifier}+d, at frame ${d}, steered in frames ${steered.join(" ")}`);
    });
    for (const event of c.prevented) {
      if (event.type !== "keydown") {
        continue;
      }
      const game = event.key.startsWith("Arrow");
      if (game) {
        check(event.prevented, `the browser's own action of ${event.key} was not prevented`);
      }
      if (event.key === "d" || modifiers.includes(event.key)) {
        check(!event.prevented, `${event.key} with ${modifiers.join(", ")} was not left to the browser`);
      }
    }
  },

  // A key's auto-repeats (keydown with repeat set) neither press it nor
  // keep it down: after the release, repeats bring nothing. While d is held,
  // each further press of it is the driver's repeat; after the release, a
  // repeat with no press before it, which no keyboard makes, comes through
  // the protocol where there is one, else as the page's own KeyboardEvent.
  async RepeatsAreIgnored(session) {
    session.need("repeats");
    const page = await inFlight(session);
    const cdp = session.can.devtools ? await session.devtools(page) : null;
    const repeat = (key, code, keyCode) => cdp
      ? cdp.send("Input.dispatchKeyEvent", {
        type: "keyDown", key, code, text: key, unmodifiedText: key,
        windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, autoRepeat: true,
      })
      : page.evaluate(([key, code, keyCode]) => {
        const target = document.activeElement || document.body;
        target.dispatchEvent(new KeyboardEvent("keydown", { key, code, keyCode, repeat: true, bubbles: true, cancelable: true }));
      }, [key, code, keyCode]);
    await page.keyboard.down("d");
    for (let i = 0; i < 15; i++) {
      await sleep(33);
      await page.keyboard.down("d");
    }
    await page.keyboard.up("d");
    await sleep(150);
    await page.evaluate(() => window.__test.mark("repeats"));
    for (let i = 0; i < 20; i++) {
      await repeat("d", "KeyD", 68);
      await repeat(" ", "Space", 32);
      await sleep(33);
    }
    await page.evaluate(() => window.__test.mark("repeats done"));
    await framesOn(page, 20);
    const { c } = await expectTerminalFrames(session, page, "repeats");
    const repeats = c.keys.filter((event) => event.type === "keydown" && event.repeat);
    check(repeats.length === 55, `${repeats.length} repeats reached the page, not 55`);
    const press = keyEvent(c, "keydown", "d").frame;
    const release = keyEvent(c, "keyup", "d").frame;
    expectHeld(c.recording, "d", press, release, "d with its repeats", 10);
    const from = c.marks.find((m) => m.what === "repeats").frame;
    const late = [...c.recording.slice(from)].filter((k) => k !== ".");
    check(late.length === 0, `repeats without a press steered: ${late.join("")}`);
  },

  // Focus goes to another document (an iframe of the page's): the window's
  // blur lets d go, though its release never reaches the page, and the game
  // goes on without it.
  async BlurLetsEveryKeyGo(session) {
    const page = await inFlight(session);
    await page.keyboard.down("d");
    await page.keyboard.down("w");
    await sleep(400);
    await page.evaluate(() => {
      const elsewhere = document.createElement("iframe");
      elsewhere.srcdoc = "<p>elsewhere</p>";
      document.body.append(elsewhere);
      elsewhere.contentWindow.focus();
    });
    await sleep(400);
    await page.keyboard.up("d");
    await page.keyboard.up("w");
    await framesOn(page, 30);
    const { c } = await expectTerminalFrames(session, page, "blur");
    check(c.blurs.length === 1, `${c.blurs.length} blurs`);
    const blur = c.blurs[0];
    check(!c.keys.some((event) => event.type === "keyup"), "a release reached the page after the blur");
    const press = keyEvent(c, "keydown", "w").frame;
    expectHeld(c.recording, "I", press, blur, "w and d (@ + 1 + 8) until the blur", 30);
    const steered = [...c.recording.slice(blur + 1)].filter((k) => k !== ".");
    check(steered.length === 0, `keys after the blur: ${steered.join("")}`);
    check(c.count >= blur + 40, `the game stopped at the blur (${c.count - blur} frames after it)`);
  },
};
