// A game pad: a stand-in navigator.getGamepads, in the standard mapping,
// with no gamepadconnected event ever sent. Button 0 fires (and so starts
// the level), the d-pad (12 to 15) and the left stick beyond ±0.5 steer,
// in whichever slot the pad is.
import { captured, check, expectHeld, expectTerminalFrames, framesWith, sleep, waitFrames } from "./harness.mjs";
import { framesOn } from "./keys.mjs";

// Each change is marked with the frame count at that moment. The pad is in
// slot `slot` of four, the others empty.
export const standIn = (slot) => `(() => {
  const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
  const axes = [0, 0, 0, 0];
  const pad = {id: "stand-in (STANDARD GAMEPAD)", index: ${slot}, connected: true, mapping: "standard",
               timestamp: 0, buttons, axes, hapticActuators: [], vibrationActuator: null};
  const changed = (what) => {
    pad.timestamp = performance.now();
    window.__test.mark(what);
  };
  window.__pad = {
    button(i, down) {
      buttons[i].pressed = buttons[i].touched = down;
      buttons[i].value = down ? 1 : 0;
      changed((down ? "down " : "up ") + i);
    },
    axis(i, value) {
      axes[i] = value;
      changed("axis " + i + " " + value);
    },
  };
  Object.defineProperty(Navigator.prototype, "getGamepads", {
    value: function () { return [0, 1, 2, 3].map((i) => (i === ${slot} ? pad : null)); },
    configurable: true,
  });
})();`;

function marked(c, what, nth = 0) {
  const found = c.marks.filter((m) => m.what === what);
  check(found.length > nth, `no ${what}`);
  return found[nth].frame;
}

export const tests = {
  async GamePadSteersAndFires(session) {
    const page = await session.newPage({}, [standIn(0)]);
    await page.goto(session.pageUrl());
    await waitFrames(page, 215);
    const pad = (call, arg) => page.evaluate(call, arg);
    // Fire at the title: the level starts.
    await pad(() => window.__pad.button(0, true));
    await sleep(60);
    await pad(() => window.__pad.button(0, false));
    await framesOn(page, 15);

    const holds = [];
    const hold = async (label, letter, down, up) => {
      await pad(down);
      await sleep(350);
      await pad(up);
      await sleep(150);
      holds.push([label, letter]);
    };
    await hold("d-pad up", "w", () => window.__pad.button(12, true), () => window.__pad.button(12, false));
    await hold("d-pad down", "s", () => window.__pad.button(13, true), () => window.__pad.button(13, false));
    await hold("d-pad left", "a", () => window.__pad.button(14, true), () => window.__pad.button(14, false));
    await hold("d-pad right", "d", () => window.__pad.button(15, true), () => window.__pad.button(15, false));
    await hold("stick right", "d", () => window.__pad.axis(0, 0.9), () => window.__pad.axis(0, 0));
    await hold("stick left", "a", () => window.__pad.axis(0, -0.9), () => window.__pad.axis(0, 0));
    await hold("stick up", "w", () => window.__pad.axis(1, -0.9), () => window.__pad.axis(1, 0));
    await hold("stick down", "s", () => window.__pad.axis(1, 0.9), () => window.__pad.axis(1, 0));
    await hold("stick just right of half", "d", () => window.__pad.axis(0, 0.55), () => window.__pad.axis(0, 0));
    await hold("stick just left of half", "a", () => window.__pad.axis(0, -0.55), () => window.__pad.axis(0, 0));
    await hold("stick just above half", "w", () => window.__pad.axis(1, -0.55), () => window.__pad.axis(1, 0));
    await hold("stick just below half", "s", () => window.__pad.axis(1, 0.55), () => window.__pad.axis(1, 0));
    await hold("d-pad up and left", "C",
               () => { window.__pad.button(12, true); window.__pad.button(14, true); },
               () => { window.__pad.button(12, false); window.__pad.button(14, false); });
    // Within ±0.5 the stick is at rest: a stick that drifts steers nothing.
    const rests = [[0, 0.45], [0, -0.45], [1, 0.45], [1, -0.45], [0, 0.3], [0, -0.3], [1, 0.3], [1, -0.3]];
    for (const [axis, value] of rests) {
      await pad(([a, v]) => window.__pad.axis(a, v), [axis, value]);
      await sleep(250);
      await pad((a) => window.__pad.axis(a, 0), axis);
      await sleep(100);
    }
    await framesOn(page, 20);

    const { c, want } = await expectTerminalFrames(session, page, "pad");
    const fire = marked(c, "down 0");
    const spaces = framesWith(c.recording, " ");
    check(spaces.length > 0 && spaces[0] <= fire + 2, `button 0 at frame ${fire} was taken by ${spaces.join(" ")}`);
    const level = spaces[0];
    check(want.sleeps[level] === 200000, "button 0 did not start the level");
    const downs = c.marks.filter((m) => /^(down (1[2-5])|axis [01] -?0\.(9|55))$/.test(m.what));
    const ups = c.marks.filter((m) => /^(up (1[2-5])|axis [01] 0)$/.test(m.what));
    // The chord is two downs and two ups, marked in the same frame.
    holds.forEach(([label, letter], i) => {
      expectHeld(c.recording, letter, downs[i].frame, ups[i].frame, label, 8);
    });
    for (const [axis, value] of rests) {
      const at = c.marks.findIndex((m) => m.what === `axis ${axis} ${value}`);
      check(at >= 0 && at + 1 < c.marks.length, `no stick at ${value} on axis ${axis}`);
      const [from, to] = [c.marks[at].frame, c.marks[at + 1].frame];
      const moved = [...c.recording.slice(from, to + 2)].filter((k) => k !== ".");
      check(moved.length === 0, `the stick at ${value} on axis ${axis} steered: ${moved.join("")}`);
    }
  },

  // The pads are every slot's: one in the second slot, the first empty,
  // steers as the first would.
  async GamePadInALaterSlotSteers(session) {
    const page = await session.newPage({}, [standIn(1)]);
    await page.goto(session.pageUrl());
    await waitFrames(page, 20);
    await page.evaluate(() => window.__pad.button(15, true));
    await sleep(350);
    await page.evaluate(() => window.__pad.button(15, false));
    await framesOn(page, 15);
    const c = await captured(page);
    expectHeld(c.recording, "d", marked(c, "down 15"), marked(c, "up 15"), "d-pad right of the pad in slot 1", 8);
  },
};
