// A hidden page: another tab brought to the front (Target.createTarget,
// then Target.activateTarget) hides the game's. While hidden no frame comes,
// the sound is suspended and held keys are let go; shown again, the frames go
// on from the next number, and every frame is still the terminal's for the
// keys the page recorded: the game stood where it was.
import { captured, check, expectTerminalFrames, RawChromium, readKeys, sleep, toFlight, urlBase64 } from "./harness.mjs";

export const tests = {
  async HiddenPageStandsStill(session) {
    const { replay, flight } = toFlight(readKeys(session.options));
    const chromium = new RawChromium(session);
    session.raw = chromium;
    await chromium.launch();
    await chromium.open(session.pageUrl(urlBase64(replay)));
    await chromium.waitFor(`window.asteroides && window.asteroides.frame >= ${flight + 10}`);
    // The sound started, and d held.
    await chromium.key("keyDown", "x", "KeyX", 88);
    await chromium.key("keyUp", "x", "KeyX", 88);
    await chromium.waitFor("window.asteroides.audio && window.asteroides.audio.state === 'running'");
    await chromium.key("keyDown", "d", "KeyD", 68);
    await sleep(300);

    const other = (await chromium.send("Target.createTarget", { url: "about:blank" })).targetId;
    await chromium.send("Target.activateTarget", { targetId: other });
    await chromium.waitFor("document.hidden", 5000);
    const hiddenAt = await chromium.evaluate("window.asteroides.frame");
    await sleep(1500);
    const during = await chromium.evaluate(() => [window.asteroides.frame, window.asteroides.audio.state,
                                                  window.__test.hidden.filter((h) => h).length]);
    check(during[0] <= hiddenAt + 1, `${during[0] - hiddenAt} frames came while the page was hidden`);
    check(during[2] === 0, `${during[2]} frames were presented while hidden`);
    check(during[1] === "suspended", `hidden, the sound is ${during[1]}`);

    await chromium.send("Target.activateTarget", { targetId: chromium.pageTarget });
    await chromium.waitFor("!document.hidden", 5000);
    await chromium.waitFor(`window.asteroides.frame >= ${during[0] + 40}`);
    const c = await captured(chromium);
    const hide = c.visibility.find((v) => v.state === "hidden");
    const show = c.visibility.find((v) => v.state === "visible");
    check(hide && show, `visibility changes: ${JSON.stringify(c.visibility)}`);
    // The first frame after the page came back, and how long the one before it stood.
    const next = c.times.findIndex((t) => t > show.time);
    check(next >= 0 && c.details[next] === show.frame + 1,
          `after showing, frame ${c.details[next]} came, not ${show.frame + 1}`);
    const waited = c.times[next] - c.times[next - 1];
    check(waited >= 1400, `the frame before the hiding stood only ${waited.toFixed(0)} ms`);
    const late = c.times[next] - show.time;
    check(late <= 100, `the next frame came ${late.toFixed(0)} ms after the page was shown`);
    check(await chromium.evaluate("window.asteroides.audio.state") === "running", "shown, the sound did not resume");
    // d, held across the hiding, was let go by it, and its release never came.
    const after = [...c.recording.slice(hide.frame + 1)].filter((k) => k !== ".");
    check(after.length === 0, `keys after the hiding: ${after.join("")}`);
    check(c.recording.slice(hide.frame - 10, hide.frame).split("").every((k) => k === "d"),
          "d was not held before the hiding");
    await expectTerminalFrames(session, chromium, "hidden");
    console.log(`hidden for ${((show.time - hide.time) / 1000).toFixed(1)} s at frame ${hide.frame}; ` +
                `frame ${show.frame + 1} came ${late.toFixed(0)} ms after it was shown`);
  },
};
