// The link to the run: "Enlace a esta partida" copies it (or, on a touch
// screen that offers it, shares it) and the run goes on, the address as it
// was. A #replay= pasted into the address of the open page still plays it,
// and while a replay plays the page says so.
import { captured, check, expectTerminalFrames, frameNow, readKeys, sleep, toFlight, urlBase64, waitFrames } from "./harness.mjs";
import { recorded } from "./frames.mjs";
import { framesOn, inFlight } from "./keys.mjs";

// Stand-ins for the clipboard and the share sheet, which keep what they
// were given; `fail` makes them refuse, as a browser may.
const standIns = `(() => {
  window.__given = [];
  window.__fail = false;
  const take = (what) => window.__fail ? Promise.reject(new DOMException("refused", "NotAllowedError"))
                                       : (window.__given.push(what), Promise.resolve());
  Object.defineProperty(Navigator.prototype, "clipboard", {
    value: { writeText: (text) => take({ copied: text }) }, configurable: true,
  });
  Object.defineProperty(Navigator.prototype, "share", {
    value: (data) => take({ shared: data.url }), configurable: true,
  });
  window.__hashchanges = 0;
  addEventListener("hashchange", () => window.__hashchanges++);
})();`;

const note = (page) => page.evaluate(() => document.getElementById("note").textContent);

// The run a link carries, as the page would record its replay.
function runOf(url, label) {
  const found = /#replay=([A-Za-z0-9_-]*)$/.exec(url);
  check(found, `${label}: ${url} is no link to a run`);
  return [...Buffer.from(found[1].replace(/-/g, "+").replace(/_/g, "/"), "base64")].map(recorded).join("");
}

export const tests = {
  async LinkCopiesAndTheRunGoesOn(session) {
    const page = await inFlight(session, {}, [standIns]);
    const address = await page.evaluate(() => location.href);
    const before = await frameNow(page);
    await page.click("#link");
    const after = await frameNow(page);
    await framesOn(page, 60);
    let c = await captured(page);
    const given = await page.evaluate(() => [window.__given.slice(), location.href, window.__hashchanges]);
    check(given[1] === address, `the address became ${given[1]}`);
    check(given[2] === 0, "the link changed the address's #");
    check(given[0].length === 1 && given[0][0].copied, `the clipboard got ${JSON.stringify(given[0])}`);
    const run = runOf(given[0][0].copied, "copied");
    check(run.length >= before && run.length <= after + 1 && c.recording.startsWith(run),
          `the copied link holds ${run.length} frames, not the run's ${before} to ${after}`);
    check(c.details.every((d, i) => d === i + 1) && c.count > after + 50, "the run did not go on");
    check(await note(page) === "Enlace copiado", `the page says ${JSON.stringify(await note(page))}`);
    await expectTerminalFrames(session, page, "link");

    // Refused: the page says so, and plays on.
    await page.evaluate(() => (window.__fail = true));
    await page.click("#link");
    await sleep(100);
    check(/No se pudo copiar/.test(await note(page)), `refused, the page says ${JSON.stringify(await note(page))}`);
    await framesOn(page, 20);
    check((await page.evaluate(() => location.href)) === address, "a refused copy changed the address");

    // On a touch screen, the share sheet.
    await page.evaluate(() => {
      window.__fail = false;
      document.body.dispatchEvent(new PointerEvent("pointerdown", { pointerType: "touch", bubbles: true }));
    });
    await page.click("#link");
    await sleep(100);
    const shared = await page.evaluate(() => window.__given.slice(1));
    check(shared.length === 1 && shared[0].shared, `on a touch screen the link went to ${JSON.stringify(shared)}`);
    runOf(shared[0].shared, "shared");
    c = await captured(page);
    check(c.details.every((d, i) => d === i + 1), "sharing restarted the run");
  },

  // "Repetición…" while the replay plays, gone when the keys take over; a
  // #replay= pasted into the address starts that run.
  async ReplayIsSaidAndAPastedLinkPlays(session) {
    const { replay } = toFlight(readKeys(session.options));
    const page = await session.newPage({}, [standIns]);
    await page.goto(session.pageUrl(urlBase64(replay)));
    await waitFrames(page, 20);
    check(await note(page) === "Repetición…", `replaying, the page says ${JSON.stringify(await note(page))}`);
    await waitFrames(page, replay.length + 2);
    check(await note(page) === "", `the keys steering, the page says ${JSON.stringify(await note(page))}`);

    const pasted = Buffer.from(".".repeat(60) + "dddddd" + "q");
    await page.evaluate((hash) => (location.hash = hash), `#replay=${urlBase64(pasted)}`);
    const ended = await page.waitForFunction(() => window.asteroides.ended, null, { polling: 10, timeout: 10000 })
      .then(() => true, () => false);
    const c = await captured(page);
    check(ended, `the pasted link's run did not end at its q (frame ${c.frame})`);
    check(c.recording === pasted.toString("latin1"), `the pasted link played ${JSON.stringify(c.recording)}`);
    const starts = c.details.filter((d) => d === 1).length;
    check(starts === 2, `${starts} runs, not 2`);
  },
};
