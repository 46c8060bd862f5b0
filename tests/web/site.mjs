// The site the web build writes beside the page (build-web/site), served by
// a web server: it has everything a browser asks of an app to install it,
// its page is the game, and once loaded it plays again with the server
// gone, from what its worker kept.
import fs from "node:fs";
import path from "node:path";

import { check, chromiumFlags, expectTerminalFrames, instrument, waitFrames } from "./harness.mjs";
import { serveFolder } from "./serve.mjs";

function siteOf(session) {
  return path.join(path.dirname(session.options.page), "site");
}

// A page in a profile of its own: Chromium installs nothing from the
// incognito contexts its tests otherwise run in.
async function profilePage(session, options) {
  const context = await session.chromium.launchPersistentContext(path.join(session.scratch, "profile"), {
    executablePath: session.options.chromium, headless: true, args: chromiumFlags, timeout: 60000, ...options,
  });
  await context.addInitScript(instrument);
  // Safari's audio session, where the browser has none.
  await context.addInitScript(() => {
    if (!navigator.audioSession) {
      Object.defineProperty(navigator, "audioSession", { value: { type: "auto" } });
    }
  });
  const page = context.pages()[0] || await context.newPage();
  page.on("pageerror", (error) => console.log(`page error: ${error.message}`));
  return { context, page };
}

// What Chromium finds missing for installing the page, and what its reading
// of the manifest found wrong: through its DevTools protocol.
async function installability(page) {
  const cdp = await page.context().newCDPSession(page);
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  const manifest = await cdp.send("Page.getAppManifest");
  return {
    missing: installabilityErrors.map((e) => e.errorId),
    manifest: manifest.url,
    wrong: manifest.errors.map((e) => e.message),
  };
}

function pngSize(file) {
  const bytes = fs.readFileSync(file);
  check(bytes.readUInt32BE(0) === 0x89504e47, `${file} is not a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

export const tests = {
  async SiteInstallsAndPlaysOffline(session) {
    session.need("devtools");
    const site = siteOf(session);
    check(fs.existsSync(path.join(site, "index.html")), `no site at ${site}`);
    const manifest = JSON.parse(fs.readFileSync(path.join(site, "manifest.webmanifest"), "utf8"));
    check(manifest.start_url === "./" && manifest.scope === "./", "the manifest's start_url and scope are not ./");
    check(manifest.display === "fullscreen" && manifest.display_override.includes("standalone"),
          `the manifest's display is ${manifest.display}, falling back to ${manifest.display_override}`);
    check(manifest.background_color === "#000000" && manifest.theme_color === "#000000", "the manifest's colours are not black");
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
      check(icon, `the manifest has no ${size} px icon`);
      const [w, h] = pngSize(path.join(site, icon.src));
      check(w === size && h === size, `${icon.src} is ${w} x ${h}`);
    }

    const server = await serveFolder(site);
    let stopped = false;
    const { context, page } = await profilePage(session, { viewport: { width: 1000, height: 700 } });
    try {
      await page.goto(server.url);
      await page.waitForFunction(() => navigator.serviceWorker.controller, null, { polling: 20, timeout: 30000 });
      await waitFrames(page, 20);
      const found = await installability(page);
      check(found.manifest === `${server.url}manifest.webmanifest`, `Chromium read the manifest at ${found.manifest}`);
      check(found.wrong.length === 0, `the manifest: ${found.wrong.join("; ")}`);
      check(found.missing.length === 0, `Chromium would not install it: ${found.missing.join(", ")}`);
      const audio = await page.evaluate(() => navigator.audioSession.type);
      check(audio === "playback", `the audio session is ${audio}, not playback`);
      const tab = await page.evaluate(() => document.querySelector("link[rel=icon]").href);
      check(tab.startsWith("data:image/png;base64,"), `the tab's icon is ${tab.slice(0, 40)}`);

      await server.stop();
      stopped = true;
      const asked = server.asked.length;
      await page.reload();
      await waitFrames(page, 40);
      const { c } = await expectTerminalFrames(session, page, "offline");
      check(c.details[0] === 1 && !c.ended, "the page reloaded offline does not play a run from its start");
      console.log(`served: ${asked} requests (${[...new Set(server.asked)].join(", ")}); ` +
                  `offline after a reload: ${c.count} frames, the terminal's`);
    } finally {
      await context.close();
      if (!stopped) {
        await server.stop();
      }
    }
  },
};
