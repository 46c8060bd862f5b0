// What the page says when it cannot play, or cannot sound yet: without
// WebAssembly (or with one that will not start) and without JavaScript, in
// place of the picture; before the first key, click or tap, on the mute
// button, and once to a player who has only pressed a pad's buttons.
import { check, sleep, waitFrames } from "./harness.mjs";
import { standIn } from "./pad.mjs";

// What a player sees of the page: the words in place of the picture, and
// which of the picture and the buttons show.
function seen(page) {
  return page.evaluate(() => {
    const shows = (id) => {
      const element = document.getElementById(id);
      if (!element) {
        return false;
      }
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== "hidden";
    };
    return { words: document.getElementById("view").innerText.trim(), screen: shows("screen"),
             buttons: ["mute", "full", "link", "flash"].filter(shows) };
  });
}

const cases = {
  "no WebAssembly": { init: "delete window.WebAssembly;", says: /no tiene WebAssembly/ },
  "a WebAssembly that does not start": {
    init: `WebAssembly.instantiate = WebAssembly.instantiateStreaming =
             () => Promise.reject(new WebAssembly.CompileError("stand-in"));`,
    says: /no pudo arrancar su WebAssembly/,
  },
  "no JavaScript": { context: { javaScriptEnabled: false }, says: /tiene JavaScript desactivado/ },
};

const muteSays = (page) => page.evaluate(() => {
  const mute = document.getElementById("mute");
  return [mute.textContent, mute.getAttribute("aria-pressed")];
});

export const tests = {
  async WithoutWebAssemblyThePageSaysWhy(session) {
    for (const [label, { init, context, says }] of Object.entries(cases)) {
      const page = await session.newPage(context || {}, init ? [init] : []);
      await page.goto(session.pageUrl());
      await sleep(500);
      const got = await seen(page);
      check(says.test(got.words) && /no puede ejecutar el juego/.test(got.words),
            `${label}: the page says ${JSON.stringify(got.words)}`);
      check(!got.screen, `${label}: the picture shows`);
      check(got.buttons.length === 0, `${label}: ${got.buttons.join(" ")} show`);
      await page.context().close();
    }
  },

  // The sound waits for a key, a click or a tap: the mute button says so,
  // and a pad's button tells the player, once. m mutes and unmutes, and
  // aria-pressed says muted whenever the button does. The picture has a name.
  async SoundWaitsForAKeyAndSaysSo(session) {
    const page = await session.newPage({}, [standIn(0)]);
    await page.goto(session.pageUrl());
    await waitFrames(page, 5);
    const before = await muteSays(page);
    check(before[0] === "Sonido: aún no" && before[1] === "false",
          `before any key the mute button says ${JSON.stringify(before)}`);
    const name = await page.evaluate(() => {
      const screen = document.getElementById("screen");
      return [screen.getAttribute("role"), screen.getAttribute("aria-label")];
    });
    check(name[0] === "img" && /juego/.test(name[1] || ""), `the picture is named ${JSON.stringify(name)}`);

    const note = () => page.evaluate(() => document.getElementById("note").textContent);
    const press = async (i) => {
      await page.evaluate((i) => window.__pad.button(i, true), i);
      await sleep(80);
      await page.evaluate((i) => window.__pad.button(i, false), i);
      await sleep(80);
    };
    await press(0);
    check(/tecla|toca/.test(await note()), `after a pad's button the page says ${JSON.stringify(await note())}`);
    await page.waitForFunction(() => document.getElementById("note").textContent === "", null,
                               { polling: 100, timeout: 15000 });
    await press(1);
    await sleep(200);
    check(await note() === "", `told a second time: ${JSON.stringify(await note())}`);
    check(await page.evaluate(() => window.asteroides.audio) === null, "a pad's button started the sound");

    await page.keyboard.press("m");
    await page.evaluate(() => window.asteroides.soundReady);
    const muted = await muteSays(page);
    check(muted[0] === "Sonido: no" && muted[1] === "true", `m, the mute button says ${JSON.stringify(muted)}`);
    check(await page.evaluate(() => window.asteroides.sound.gain.value) === 0, "m did not mute");
    await page.keyboard.press("m");
    await page.waitForFunction(() => window.asteroides.audio.state === "running");
    const unmuted = await muteSays(page);
    check(unmuted[0] === "Sonido: sí" && unmuted[1] === "false", `m again, the mute button says ${JSON.stringify(unmuted)}`);
    check(await page.evaluate(() => window.asteroides.sound.gain.value) === 1, "m again did not unmute");
  },
};
