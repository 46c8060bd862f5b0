// The sound: what the page plays, heard through an AudioWorklet tap of our
// own connected to asteroides.sound (loaded from a data: address: a blob:
// one counts as another origin's on a page opened from disk), cut into tones
// and checked as the ALSA test (tests/game/sound_test.cpp) checks the
// terminal's: pitch, length, level, ramps, and time.
import { captured, check, readKeys, sleep, toFlight, urlBase64, waitFrames } from "./harness.mjs";

const RATE = 48000;
const PEAK = 8192;                               // a quarter of full scale
const RAMP_STEP = Math.ceil(PEAK / 144);         // full height over 3 ms at most, a sample
const LEAD_MS = 50;                              // the page queues this much ahead

// Posts what reaches its input, 4096 samples at a time, with the context's
// frame of the first.
const TAP = "data:text/javascript," + encodeURIComponent(`registerProcessor("tap", class extends AudioWorkletProcessor {
  constructor() { super(); this.chunk = new Float32Array(4096); this.filled = 0; this.start = 0; }
  process(inputs) {
    const input = inputs[0] && inputs[0][0];
    if (this.filled === 0) this.start = currentFrame;
    if (input) this.chunk.set(input, this.filled); else this.chunk.fill(0, this.filled, this.filled + 128);
    this.filled += 128;
    if (this.filled === this.chunk.length) {
      this.port.postMessage({start: this.start, samples: this.chunk});
      this.chunk = new Float32Array(4096);
      this.filled = 0;
    }
    return true;
  }
});`);

// Starts the page's sound with a key that is none of the game's, and taps
// it once it plays; marks "sound on" with the frames presented by then.
async function startAndTap(page) {
  await page.keyboard.press("x");
  const state = await page.evaluate(async (tap) => {
    const audio = window.asteroides.audio;
    if (!audio || !window.asteroides.soundReady) {
      return "no AudioContext after a key";
    }
    await window.asteroides.soundReady;
    window.__test.mark("sound on");
    await audio.audioWorklet.addModule(tap);
    const node = new AudioWorkletNode(audio, "tap", { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
    window.__tap = [];
    node.port.onmessage = (event) => window.__tap.push(event.data);
    window.asteroides.sound.connect(node);
    node.connect(audio.destination);
    window.__tapNode = node;
    return `${audio.state} ${audio.sampleRate}`;
  }, TAP);
  check(state === `running ${RATE}`, `the sound is ${state}, not running at ${RATE} Hz`);
}

// What the tap heard, as 16-bit samples, and the context frame of the first.
async function heard(page) {
  const { start, text } = await page.evaluate(() => {
    const chunks = window.__tap;
    const all = new Int16Array(chunks.length * 4096);
    chunks.forEach((chunk, i) => {
      for (let k = 0; k < 4096; k++) {
        all[i * 4096 + k] = Math.round(chunk.samples[k] * 32768);
      }
    });
    let text = "";
    const bytes = new Uint8Array(all.buffer);
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return { start: chunks.length ? chunks[0].start : 0, text: btoa(text) };
  });
  const bytes = Buffer.from(text, "base64");
  return { start, samples: new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2) };
}

// Stretches of sound between silences of 1 ms or more, with the pitch from
// the rising zero crossings and the largest magnitude (tests/support/Tones).
function toneSegments(samples) {
  const gap = RATE / 1000;
  const segments = [];
  let i = 0;
  while (i < samples.length) {
    if (samples[i] === 0) {
      i++;
      continue;
    }
    let last = i;
    for (let j = i; j < samples.length && j - last < gap; j++) {
      if (samples[j] !== 0) {
        last = j;
      }
    }
    const segment = { begin: i, end: last + 1, frequency: 0, peak: 0 };
    const rises = [];
    for (let k = segment.begin; k < segment.end; k++) {
      segment.peak = Math.max(segment.peak, Math.abs(samples[k]));
      if (k > segment.begin && samples[k - 1] < 0 && samples[k] >= 0) {
        rises.push(k);
      }
    }
    if (rises.length >= 3) {
      segment.frequency = ((rises.length - 1) * RATE) / (rises[rises.length - 1] - rises[0]);
    }
    segments.push(segment);
    i = segment.end;
  }
  return segments;
}

function largestStep(samples) {
  let largest = 0;
  let before = 0;
  for (const sample of samples) {
    const height = Math.abs(sample);
    largest = Math.max(largest, Math.abs(height - before));
    before = height;
  }
  return Math.max(largest, before);
}

const isCrash = (call) => call.frequency >= 60 && call.frequency < 100;

// The tones' lengths as the game has them, written here rather than taken
// from the code that makes them: heard within two milliseconds of these.
const CLICK_MS = 200;
const CRASH_MS = 150;
const LENGTH_SLACK_MS = 2;

export const tests = {
  // Past the start-up and some title frames, space starts level 0 with its
  // click; nobody steers, and the run quits 20 frames after the first crash,
  // before the next can come: two tones, a 1046 Hz click of 200 ms and a
  // crash's buzz of 150 ms.
  async SoundHasTheGamesTones(session) {
    let keys = ".".repeat(230) + " " + ".".repeat(1000) + "q";
    const crash = session.native(keys, "long").tones.find(isCrash);
    check(crash, "no crash in the scripted run");
    keys = keys.slice(0, crash.frame + 20) + "q";
    const want = session.native(keys, "sound");

    const page = await session.newPage();
    await page.goto(session.pageUrl(urlBase64(Buffer.from(keys, "latin1"))));
    await waitFrames(page, 3);
    await startAndTap(page);
    await page.waitForFunction(() => window.asteroides.ended, null, { polling: 50, timeout: 60000 });
    await sleep(400);
    const c = await captured(page);
    const on = c.marks.find((m) => m.what === "sound on").frame;
    const calls = want.tones.filter((call) => call.frequency > 0 && call.frame >= on);
    check(calls.length === 2 && calls[0].frequency === 1046 && isCrash(calls[1]),
          `the script's premise: ${JSON.stringify(calls)}`);

    const { start, samples } = await heard(page);
    const tones = toneSegments(samples);
    check(tones.length === calls.length,
          `heard ${tones.length} tones, not ${calls.length}: ${JSON.stringify(tones.map((t) => [t.begin, t.end, t.frequency]))}`);
    const report = [];
    calls.forEach((call, i) => {
      const tone = tones[i];
      const lengthMs = ((tone.end - tone.begin) * 1000) / RATE;
      check(Math.abs(tone.frequency - call.frequency) <= call.frequency * 0.02,
            `tone ${i + 1} is at ${tone.frequency.toFixed(1)} Hz, not ${call.frequency}`);
      check(Math.abs(lengthMs - call.durationMs) <= 20, `tone ${i + 1} lasts ${lengthMs.toFixed(1)} ms, not ${call.durationMs}`);
      const written = i === 0 ? CLICK_MS : CRASH_MS;
      check(Math.abs(lengthMs - written) <= LENGTH_SLACK_MS, `tone ${i + 1} lasts ${lengthMs.toFixed(1)} ms, not ${written}`);
      check(tone.peak === PEAK, `tone ${i + 1} peaks at ${tone.peak}, not ${PEAK}`);
      // When: the frame presented right after the call, on the context's clock.
      const frameTime = c.audio[call.frame];
      const late = ((start + tone.begin) / RATE - frameTime) * 1000;
      check(late >= -30 && late <= LEAD_MS + 50,
            `tone ${i + 1} starts ${late.toFixed(1)} ms after the frame that called it`);
      report.push(`${tone.frequency.toFixed(1)} Hz for ${lengthMs.toFixed(1)} ms, ${late.toFixed(0)} ms after its frame`);
    });
    check(largestStep(samples) <= RAMP_STEP, `a tone starts or stops without its ramp (a step of ${largestStep(samples)})`);
    console.log(`heard ${report.join("; ")}`);
  },

  // Muted, the level's click is silence; the choice is kept in localStorage
  // and the page comes back muted; unmuted, it sounds again.
  async MuteSilencesAndIsRemembered(session) {
    const { replay, flight } = toFlight(readKeys(session.options));
    const page = await session.newPage();
    await page.goto(session.pageUrl(urlBase64(replay)));
    await waitFrames(page, 3);
    await startAndTap(page);
    await page.click("#mute");
    const muted = await page.evaluate(() => [document.getElementById("mute").getAttribute("aria-pressed"),
                                             localStorage.getItem("asteroides-mute"),
                                             window.asteroides.sound.gain.value]);
    check(muted[0] === "true" && muted[1] === "1" && muted[2] === 0, `muted: ${JSON.stringify(muted)}`);
    await waitFrames(page, flight + 20);
    const c = await captured(page);
    const want = session.native(c.recording, "mute");
    check(want.tones.some((call) => call.frequency === 1046 && call.frame > 3), "no click in the run");
    const { samples } = await heard(page);
    check(samples.length > RATE, "the tap heard too little");
    check(samples.every((s) => s === 0), "muted, the page still sounded");

    await page.reload();
    await waitFrames(page, 2);
    const again = await page.evaluate(() => [document.getElementById("mute").getAttribute("aria-pressed"),
                                             document.getElementById("mute").textContent]);
    check(again[0] === "true", `reloaded, the mute button says ${JSON.stringify(again)}`);
    await page.keyboard.press("x");
    await page.evaluate(() => window.asteroides.soundReady);
    check(await page.evaluate(() => window.asteroides.sound.gain.value) === 0, "reloaded, the sound is not muted");
    await page.click("#mute");
    const unmuted = await page.evaluate(() => [localStorage.getItem("asteroides-mute"), window.asteroides.sound.gain.value]);
    check(unmuted[0] === "0" && unmuted[1] === 1, `unmuted: ${JSON.stringify(unmuted)}`);
  },
};
