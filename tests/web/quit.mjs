// q, pressed twice (the first pauses and asks), ends the run as q ends the
// program in the terminal, and says so on the page; a key or a tap then
// starts a new run from the start, as running asteroides again would: the
// start-up, then the title at level 0, frames counted from 1 again and the
// recording empty.
import {
  captured,
  capturedPixels,
  check,
  expectSameFrames,
  sleep,
  urlBase64,
  waitFrames,
} from "./harness.mjs";

// The frames of each run the page has shown, by where their numbers start
// again from 1.
function runsOf(c) {
  const starts = [];
  c.details.forEach((detail, i) => {
    if (detail === 1) {
      starts.push(i);
    }
  });
  return starts.map((start, k) => ({ start, end: k + 1 < starts.length ? starts[k + 1] : c.count }));
}

async function expectEnded(page, label) {
  await page.waitForFunction(() => window.asteroides.ended, null, { polling: 10, timeout: 30000 });
  const c = await captured(page);
  const end = await page.evaluate(() => {
    const element = document.getElementById("end");
    return [element.hidden, element.textContent, element.getBoundingClientRect().height];
  });
  check(!end[0] && end[2] > 0, `${label}: the page does not say that the run has ended`);
  check(/partida/i.test(end[1]), `${label}: the page says ${JSON.stringify(end[1])}`);
  await sleep(400);
  check((await captured(page)).count === c.count, `${label}: frames came after the end`);
  return c;
}

// Run k's frames are the terminal's for its recording.
async function expectRun(session, page, c, run, recording, label) {
  check(run.end - run.start === recording.length,
        `${label}: ${run.end - run.start} frames, ${recording.length} in its recording`);
  for (let i = run.start; i < run.end; i++) {
    check(c.details[i] === i - run.start + 1, `${label}: frame ${i - run.start + 1} is numbered ${c.details[i]}`);
  }
  const want = session.native(recording, label);
  const got = await capturedPixels(page, run.start, run.end);
  expectSameFrames(session, got, want.frames, recording.length, label);
}

export const tests = {
  async QuitEndsTheRunAndAKeyStartsANewOne(session) {
    const page = await session.newPage();
    await page.goto(session.pageUrl());
    await waitFrames(page, 40);
    await page.keyboard.press("q");
    await page.keyboard.press("q");
    let c = await expectEnded(page, "q");
    const first = c.recording;
    check(first.endsWith("q") && first.indexOf("q") === first.length - 1, "the recording does not end at its q");
    check(first.length === c.count && c.details[c.count - 1] === c.count, "the q's frame was not presented");

    // A key: a new run, at the start-up and then the title, without the end's words.
    await page.keyboard.press("x");
    await page.waitForFunction((n) => window.__test.count > n && !window.asteroides.ended, c.count, { polling: 10 });
    check(await page.evaluate(() => document.getElementById("end").hidden), "the end's words stay in the new run");
    const started = await page.evaluate(() => window.asteroides.recording().length);
    check(started <= 2, `the new run's recording starts with ${started} frames`);
    await waitFrames(page, 230);
    await page.keyboard.press("q");
    await page.keyboard.press("q");
    c = await expectEnded(page, "second q");
    let runs = runsOf(c);
    check(runs.length === 2, `${runs.length} runs, not 2`);
    const second = c.recording;
    await expectRun(session, page, c, runs[0], first, "first-run");
    await expectRun(session, page, c, runs[1], second, "second-run");

    // A click on the picture (as a tap) starts one too.
    await page.click("#screen");
    await waitFrames(page, 20);
    c = await captured(page);
    runs = runsOf(c);
    check(runs.length === 3 && !c.ended, "a click after the end started no new run");
    await expectRun(session, page, c, runs[2], c.recording, "third-run");
  },

  // After a replay's q a key starts a run of the keyboard's: the address
  // loses its #replay=, and the recording is not the replay's.
  async AKeyAfterAReplaysQStartsAFreshRun(session) {
    const replay = ".".repeat(40) + "ddddd" + "q";
    const page = await session.newPage();
    await page.goto(session.pageUrl(urlBase64(Buffer.from(replay))));
    let c = await expectEnded(page, "the replay's q");
    check(c.recording === replay, `the replay's run recorded ${JSON.stringify(c.recording)}`);
    await page.keyboard.press("x");
    await waitFrames(page, replay.length + 20);
    c = await captured(page);
    const hash = await page.evaluate(() => location.hash);
    check(hash === "", `the address still has ${hash}`);
    const runs = runsOf(c);
    check(runs.length === 2 && !c.ended, "no second run");
    check(/^\.+$/.test(c.recording), `the new run recorded ${JSON.stringify(c.recording)}, not the keyboard's nothing`);
    await expectRun(session, page, c, runs[0], replay, "replay-run");
    await expectRun(session, page, c, runs[1], c.recording, "fresh-run");
  },
};
