// Runs browser tests by name: node tests/web/run.mjs [--engine E] [options]
// NAME... (harness.mjs says which options). Status 0 when all pass, 77 when
// one cannot run here or in this engine (it says why), 1 when one fails.
import fs from "node:fs";

import { configure, prepare, Skip, SKIPPED, Unsupported } from "./harness.mjs";
import * as fit from "./fit.mjs";
import * as flashes from "./flashes.mjs";
import * as frames from "./frames.mjs";
import * as hidden from "./hidden.mjs";
import * as keys from "./keys.mjs";
import * as layouts from "./layouts.mjs";
import * as link from "./link.mjs";
import * as network from "./network.mjs";
import * as nowasm from "./nowasm.mjs";
import * as pace from "./pace.mjs";
import * as pad from "./pad.mjs";
import * as pause from "./pause.mjs";
import * as sound from "./sound.mjs";
import * as quit from "./quit.mjs";
import * as records from "./records.mjs";
import * as site from "./site.mjs";
import * as touch from "./touch.mjs";

const all = { ...frames.tests, ...keys.tests, ...touch.tests, ...pad.tests, ...sound.tests, ...hidden.tests, ...pace.tests, ...quit.tests, ...network.tests,
              ...fit.tests, ...site.tests, ...layouts.tests, ...pause.tests, ...link.tests,
              ...flashes.tests, ...nowasm.tests, ...records.tests };

const options = configure(process.argv.slice(2));
const unknown = options.names.filter((name) => !all[name]);
if (options.names.length === 0 || unknown.length > 0) {
  console.log(`usage: node run.mjs [options] NAME...; the tests: ${Object.keys(all).join(" ")}`);
  process.exit(2);
}

// Well within ctest's own timeout, so that the browser is closed, not left.
const limit = Number(process.env.ASTEROIDES_WEB_TEST_SECONDS || 240) * 1000;

let status = 0;
for (const name of options.names) {
  let session = null;
  const timer = setTimeout(() => {
    console.log(`${options.engine}: ${name}: timed out after ${limit / 1000} s`);
    if (session) {
      session.close().finally(() => process.exit(1));
    } else {
      process.exit(1);
    }
  }, limit);
  const label = `${options.engine}: ${name}`;
  try {
    session = await prepare(options, name);
    await all[name](session);
    console.log(`${label}: passed`);
    if (session.temporary) {
      await session.close();
      fs.rmSync(session.scratch, { recursive: true, force: true });
    }
  } catch (error) {
    if (error instanceof Unsupported) {
      console.log(`${label}: skipped: ${error.message}`);
      status = status || SKIPPED;
    } else if (error instanceof Skip && process.env.ASTEROIDES_BROWSER_TESTS_REQUIRED === "1") {
      console.log(`${label}: FAILED: cannot run, and ASTEROIDES_BROWSER_TESTS_REQUIRED is 1: ${error.message}`);
      status = 1;
    } else if (error instanceof Skip) {
      console.log(`${label}: skipped: ${error.message}`);
      status = status || SKIPPED;
    } else {
      console.log(`${label}: FAILED: ${error.stack || error}`);
      status = 1;
    }
  } finally {
    clearTimeout(timer);
    if (session) {
      await session.close();
    }
  }
}
process.exit(status);
