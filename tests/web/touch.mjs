// Touch, with the driver's touch events on a touch screen (in Chromium,
// Emulation.setTouchEmulationEnabled, which makes `pointer: coarse` true,
// and Input.dispatchTouchEvent; session.touchscreen says where there is
// none): the buttons show, steer while touched, two fingers steer
// diagonally or hold one button together, leaving the page lets them go,
// and a tap on fire starts the level.
import {
  captured,
  check,
  expectHeld,
  expectTerminalFrames,
  framesWith,
  sleep,
  waitFrames,
} from "./harness.mjs";
import { framesOn, inFlight } from "./keys.mjs";

const phone = { hasTouch: true, viewport: { width: 412, height: 800 } };

async function centre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  check(box && box.width > 0 && box.height > 0, `${selector} is not shown`);
  return [box.x + box.width / 2, box.y + box.height / 2];
}

// The frames at which finger `id` went down and up, as the page saw them.
function fingerFrames(c, nth) {
  const downs = c.pointers.filter((p) => p.type === "pointerdown" && p.kind === "touch");
  const ups = c.pointers.filter((p) => (p.type === "pointerup" || p.type === "pointercancel") && p.kind === "touch");
  check(downs.length > nth && ups.length > nth, `touch ${nth + 1} did not reach the page as pointer events`);
  const down = downs[nth];
  const up = ups.find((p) => p.id === down.id && p.time >= down.time);
  check(up, `touch ${nth + 1} never came up`);
  return [down.frame, up.frame];
}

async function expectTouchPage(page) {
  const touch = await page.evaluate(() => [matchMedia("(pointer: coarse)").matches,
                                           document.body.classList.contains("touch")]);
  check(touch[0], "pointer: coarse does not match on the touch screen");
  check(touch[1], "the touch buttons are not shown on a touch screen");
  for (const id of ["key-w", "key-a", "key-s", "key-d", "key-fire"]) {
    const box = await page.locator(`#${id}`).boundingBox();
    const screen = await page.locator("#screen").boundingBox();
    check(box, `#${id} is not shown`);
    const covers = box.x < screen.x + screen.width && box.x + box.width > screen.x &&
                   box.y < screen.y + screen.height && box.y + box.height > screen.y;
    check(!covers, `#${id} covers the picture`);
  }
}

export const tests = {
  async TouchButtonsSteer(session) {
    const page = await inFlight(session, phone);
    await expectTouchPage(page);
    const touch = await session.touchscreen(page);
    const buttons = [["#key-w", "w"], ["#key-a", "a"], ["#key-s", "s"], ["#key-d", "d"]];
    for (const [button] of buttons) {
      await touch.send("touchStart", { 0: await centre(page, button) });
      await sleep(350);
      await touch.send("touchEnd", {});
      await sleep(150);
    }
    // A finger slid from one button to another steers as the one it is on.
    await touch.send("touchStart", { 0: await centre(page, "#key-w") });
    await sleep(350);
    // Marked when the move reaches the page, not when it is sent.
    await page.evaluate(() => addEventListener("pointermove", () => window.__test.mark("slid"), { capture: true, once: true }));
    await touch.send("touchMove", { 0: await centre(page, "#key-d") });
    await sleep(350);
    await touch.send("touchEnd", {});
    await framesOn(page, 30);
    const { c } = await expectTerminalFrames(session, page, "touch");
    buttons.forEach(([button, letter], i) => {
      const [down, up] = fingerFrames(c, i);
      expectHeld(c.recording, letter, down, up, button, 8);
    });
    const [down, up] = fingerFrames(c, 4);
    const slid = c.marks.find((m) => m.what === "slid").frame;
    expectHeld(c.recording, "w", down, slid, "a finger on w", 0);
    expectHeld(c.recording, "d", slid, up, "the finger slid onto d", 20);
  },

  async TwoTouchesSteerDiagonally(session) {
    const page = await inFlight(session, phone);
    await expectTouchPage(page);
    const touch = await session.touchscreen(page);
    const w = await centre(page, "#key-w");
    const a = await centre(page, "#key-a");
    await touch.send("touchStart", { 0: w });
    await sleep(300);
    await touch.send("touchStart", { 0: w, 1: a });
    await sleep(600);
    await touch.send("touchEnd", { 1: a });
    await sleep(300);
    await touch.send("touchEnd", {});
    await framesOn(page, 30);
    const { c } = await expectTerminalFrames(session, page, "two-touches");
    const [wDown, wUp] = fingerFrames(c, 0);
    const [aDown, aUp] = fingerFrames(c, 1);
    expectHeld(c.recording, "w", wDown, aDown, "w alone", 0);
    expectHeld(c.recording, "C", aDown, aUp, "w and a, two fingers", 0);
    expectHeld(c.recording, "w", aUp, wUp, "w alone again", 20);
  },

  // Two fingers on one button: lifting one leaves it held by the other.
  async TwoFingersOnOneButtonHoldItTillBothLift(session) {
    const page = await inFlight(session, phone);
    await expectTouchPage(page);
    const touch = await session.touchscreen(page);
    const [x, y] = await centre(page, "#key-w");
    const first = [x - 4, y];
    const second = [x + 4, y];
    await touch.send("touchStart", { 0: first });
    await sleep(300);
    await touch.send("touchStart", { 0: first, 1: second });
    await sleep(300);
    await touch.send("touchEnd", { 0: first });
    await sleep(500);
    await touch.send("touchEnd", {});
    await framesOn(page, 30);
    const { c } = await expectTerminalFrames(session, page, "two-on-one");
    const [down, firstUp] = fingerFrames(c, 0);
    const [, secondUp] = fingerFrames(c, 1);
    check(firstUp < secondUp, `the first finger came up at frame ${firstUp}, the second at ${secondUp}`);
    expectHeld(c.recording, "w", down, secondUp, "w under one finger, two, then the second alone", 20);
  },

  // A finger held on a button as the page loses the focus, or is hidden,
  // lets the button go: when the game goes on (here after a tap on the
  // picture), the finger still down steers nothing.
  async LeavingThePageLetsTheTouchButtonsGo(session) {
    const hidden = `(() => {
      for (const [name, value] of [["hidden", () => window.__hidden === true],
                                   ["visibilityState", () => (window.__hidden === true ? "hidden" : "visible")]]) {
        Object.defineProperty(document, name, { get: value, configurable: true });
      }
    })();`;
    const ways = {
      "a blur": {
        leave: () => {
          window.__test.mark("left");
          const elsewhere = document.createElement("iframe");
          elsewhere.srcdoc = "<p>elsewhere</p>";
          document.body.append(elsewhere);
          elsewhere.contentWindow.focus();
        },
        back: () => {
          document.querySelector("iframe").remove();
          window.focus();
        },
      },
      "a hidden page": {
        leave: () => {
          window.__test.mark("left");
          window.__hidden = true;
          document.dispatchEvent(new Event("visibilitychange"));
        },
        back: () => {
          window.__hidden = false;
          document.dispatchEvent(new Event("visibilitychange"));
        },
      },
    };
    for (const [name, way] of Object.entries(ways)) {
      const page = await inFlight(session, phone, [hidden]);
      await expectTouchPage(page);
      const touch = await session.touchscreen(page);
      const w = await centre(page, "#key-w");
      const picture = await centre(page, "#screen");
      await touch.send("touchStart", { 0: w });
      await sleep(400);
      await page.evaluate(way.leave);
      await sleep(400);
      await page.evaluate(way.back);
      await page.evaluate(() => window.__test.mark("back"));
      await touch.send("touchStart", { 0: w, 1: picture });
      await touch.send("touchEnd", { 1: picture });
      await framesOn(page, 30);
      await touch.send("touchEnd", {});
      await framesOn(page, 10);
      const { c } = await expectTerminalFrames(session, page, `leaving-${name.replace(/\W+/g, "-")}`);
      const left = c.marks.find((m) => m.what === "left").frame;
      const back = c.marks.find((m) => m.what === "back").frame;
      check(c.recording.slice(left - 10, left).split("").every((k) => k === "w"), `${name}: w was not held before it`);
      const steered = framesWith(c.recording, "w", left + 2, c.recording.length);
      check(steered.length === 0, `${name} at frame ${left}: the finger still down steered in frames ${steered.join(" ")}`);
      check(c.count >= back + 30, `${name}: the game did not go on (${c.count - back} frames after)`);
      await page.context().close();
    }
  },

  // At the title, a tap on fire (down and up between two frames) is space
  // in the next frame, and the level starts: the click's two waits follow.
  async TapOnFireStartsTheLevel(session) {
    const page = await session.newPage(phone);
    await page.goto(session.pageUrl());
    await waitFrames(page, 215);
    await expectTouchPage(page);
    const touch = await session.touchscreen(page);
    const fire = await centre(page, "#key-fire");
    await touch.send("touchStart", { 0: fire });
    await touch.send("touchEnd", {});
    await framesOn(page, 30);
    const { c, want } = await expectTerminalFrames(session, page, "tap");
    const [down] = fingerFrames(c, 0);
    const spaces = framesWith(c.recording, " ");
    check(spaces.length === 1, `the tap was taken by ${spaces.length} frames: ${spaces.join(" ")}`);
    check(spaces[0] === down + 1 || spaces[0] === down + 2,
          `the tap, at frame ${down}, was taken by frame ${spaces[0]}`);
    const [first, second] = [want.sleeps[spaces[0]], want.sleeps[spaces[0] + 1]];
    check(first === 200000 && second === 200000,
          `after the tap no click of the level's start (sleeps ${first} and ${second} µs)`);
  },
};
