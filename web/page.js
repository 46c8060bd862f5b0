// The page's side of the browser host: the canvas, the clock, the keys, the
// touch buttons, the game pads and the sound. The game itself (WebHost.cpp)
// calls in through the global asteroidesHost; the page calls back into the
// running instance's exports (_webKey and the others).
//
// What tests and tools may rely on, kept stable:
//   #screen                   the canvas, 128 x 96. After each presented frame,
//                             once drawn, it gets a CustomEvent "frame",
//                             dispatched synchronously, whose detail is the
//                             frame's number in the run, from 1.
//   asteroides.recording()    the run so far, as --record writes it: a
//                             character a presented frame ("." none, the key,
//                             or "@" + mask), with the final "q" once ended.
//   asteroides.link()         the run so far as a #replay= address.
//   asteroides.frame          frames presented in this run.
//   asteroides.asked          ms of sleep the run's frame waits have asked for.
//   asteroides.ended          true once q (or a failure) has ended the run.
//   asteroides.audio          the AudioContext, null until the first key,
//                             click or tap; 48 kHz.
//   asteroides.sound          the GainNode every tone leaves through, after
//                             the mute and before the speakers: connect a tap
//                             (an AudioWorkletNode) to it to hear what plays.
//   asteroides.soundReady     a promise, settled once the tones play (null
//                             before the sound is started).
//   #pad button[data-key]     the touch buttons: data-key "w" "a" "s" "d" and
//                             " " (fire); ids key-w, key-a, key-s, key-d,
//                             key-fire. Shown with body.touch.
//   #mute                     the mute button; aria-pressed "true" when muted,
//                             remembered in localStorage "asteroides-mute".
//   #full                     the fullscreen button (as the f key).
//   #link                     the run so far as a link (its href is set when
//                             it is pointed at, focused or copied).
//   #end                      shown once a run has ended.
//   #pause                    shown while the game is paused; its button
//                             #quit ends the run (as a second q).
//   #note                     what the page has to say: "Repetición…" while a
//                             replay plays, "Enlace copiado", and the like.
//   #flash                    gentle flashes on or off; aria-pressed "true"
//                             when on, remembered in localStorage
//                             "asteroides-flashes" ("1" on, "0" off), by
//                             default prefers-reduced-motion.
//   #record                   "Récord: nivel n", shown once there is a record:
//                             the best level a run has reached here, kept in
//                             localStorage "asteroides-record" ("n KEYS") with
//                             its recording up to the frame that reached it.
//   #watch                    "Ver": a link that plays the record's run
//                             (#replay= of its recording).
//   #news                     "¡Nuevo récord: nivel n!", shown when the run
//                             that set it is back at the title.
"use strict";
(function () {
  const W = 128;
  const H = 96;
  const RATE = 48000;
  const LEAD = 0.05;  // s of sound queued ahead of what plays
  // ms of oversleep (or of a timer that fired early) made up at most, a
  // frame; beyond, it is dropped.
  const MOST_OWED = 15;
  // The game's key codes and their bits, as common/HeldKeys.h has them.
  const CODES = {w: 119, a: 97, s: 115, d: 100, " ": 32,
                 arrowup: 119, arrowleft: 97, arrowdown: 115, arrowright: 100};
  const PRESS = 1;
  const RELEASE = 3;
  const UP = 1, LEFT = 2, DOWN = 4, RIGHT = 8, FIRE = 16;

  const $ = (id) => document.getElementById(id);
  const canvas = $("screen");
  const view = $("view");
  const end = $("end");
  const endText = end.textContent;
  const mute = $("mute");
  const link = $("link");
  const context = canvas.getContext("2d");
  const image = context.createImageData(W, H);
  const shown = new Uint32Array(image.data.buffer);
  const stop = $("pause");
  const note = $("note");
  const flash = $("flash");
  const REPLAY = "Repetición…";

  const page = window.asteroides = {
    frame: 0,
    asked: 0,
    ended: false,
    audio: null,
    sound: null,
    soundReady: null,
    recording: () => recorded,
    link: runLink,
  };

  let game = null;     // the running instance's module
  let memory = null;   // its memory
  let run = 0;         // runs started: an earlier run's wake-ups are dropped
  let recorded = "";
  let owed = 0;        // ms the last sleeps overslept, taken off the next one
  let waiting = null;  // a wake-up held back while the page is hidden
  let muted = false;
  let soundOn = false;  // the sound has started: tones are played from now on
  let tone = null;     // the AudioWorkletNode that plays the samples
  let written = 0;     // samples handed to it so far
  let heard = false;   // the sound has run at least once
  let paused = "";     // why the game stands still ("blur", "key"...), or ""
  let polling = 0;     // the pads' look-out while paused
  let padWas = 0;      // the pads at the last look: 1 a button down, 2 Start
  let hinted = false;  // a pad player has been told how to start the sound
  let told = 0;        // the timer that takes a note away
  let gentle = matchMedia("(prefers-reduced-motion: reduce)").matches;

  try {
    muted = localStorage.getItem("asteroides-mute") === "1";
    const kept = localStorage.getItem("asteroides-flashes");
    gentle = kept ? kept === "1" : gentle;
  } catch (e) {}

  // ---- The game's side calls these ----

  const host = window.asteroidesHost = {
    replay: "",
    start(module, buffer) {
      game = module;
      memory = buffer;
      if (soundOn) {
        game._webSoundOn();
      }
    },
    copyReplay(to) {
      const bytes = new Uint8Array(memory, to, host.replay.length);
      for (let i = 0; i < bytes.length; i++) {
        bytes[i] = host.replay.charCodeAt(i);
      }
    },
    pad,
    record: bestLevel,
    present(pixels, rows, rowBytes, width, height, key, record) {
      const bytes = pixels ? new Uint8Array(memory, pixels, rows * rowBytes) : new Uint8Array(0);
      width = Math.min(width, W, rowBytes * 8);
      height = Math.min(height, H, rows);
      // Gentle flashes: a frame that lights more than a quarter of the
      // picture where the one shown before was not bright is shown dim.
      let fresh = 0;
      for (let i = 0; i < W * H; i++) {
        const x = i % W;
        const y = (i - x) / W;
        const lit = x < width && y < height && bytes[y * rowBytes + (x >> 3)] & (0x80 >> (x & 7));
        fresh += lit && shown[i] !== 0xffffffff;
        shown[i] = lit ? 1 : 0xff000000;
      }
      const color = gentle && fresh > W * H / 4 ? 0xff404040 : 0xffffffff;
      for (let i = 0; i < W * H; i++) {
        if (shown[i] === 1) {
          shown[i] = color;
        }
      }
      context.putImageData(image, 0, 0);
      recorded += String.fromCharCode(key);
      tellRecord(record);
      if (++page.frame === host.replay.length && note.textContent === REPLAY) {
        say("");  // the keys take over
      }
      canvas.dispatchEvent(new CustomEvent("frame", {detail: page.frame}));
    },
    // Sleeps as asked, making up for the browser's timers firing late, so
    // that the game keeps its pace; never tied to the screen's refresh.
    // While the page is hidden the wake-up waits for it to be shown.
    sleep(micros, wake) {
      const mine = run;
      const asked = micros / 1000;
      page.asked += asked;
      const start = performance.now();
      setTimeout(() => {
        if (mine !== run || page.ended) {
          return;
        }
        owed = Math.min(Math.max(owed + performance.now() - start - asked, -MOST_OWED), MOST_OWED);
        if (document.hidden || paused) {
          waiting = wake;
        } else {
          wake();
        }
      }, Math.max(asked - owed, 0));
    },
    end(message, length) {
      page.ended = true;
      say("");
      if (message) {
        const bytes = new Uint8Array(memory, message, length);
        end.textContent = "No se puede jugar: " + String.fromCharCode(...bytes);
      }
      end.hidden = false;
      link.href = runLink();
    },
  };

  // ---- Runs ----

  function replayOf(hash) {
    const found = /^#replay=([A-Za-z0-9_+/-]*)=*$/.exec(hash);
    if (!found) {
      return "";
    }
    try {
      return atob(found[1].replace(/-/g, "+").replace(/_/g, "/"));
    } catch (e) {
      return "";
    }
  }

  function runLink(keys = recorded) {
    const data = btoa(keys).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
    return location.href.split("#")[0] + "#replay=" + data;
  }

  function startRun() {
    run++;
    game = null;
    recorded = "";
    owed = 0;
    waiting = null;
    paused = "";
    stop.hidden = true;
    clearInterval(polling);
    page.frame = 0;
    page.asked = 0;
    page.ended = false;
    end.hidden = true;
    end.textContent = endText;
    news.hidden = true;
    newLevel = 0;
    let hash = location.hash;
    try {
      hash = decodeURIComponent(hash);
    } catch (e) {}
    host.replay = replayOf(hash);
    say(host.replay ? REPLAY : "");
    makeGame();
  }

  // Where WebAssembly is missing (iOS's Lockdown Mode, some hardened
  // browsers) or does not start, the page says so in place of the picture.
  function makeGame() {
    const cannot = (why) => {
      view.textContent = "Este navegador no puede ejecutar el juego: " + why;
      view.className = "said";
      $("bar").hidden = true;
    };
    const failed = () => cannot("no pudo arrancar su WebAssembly (la consola del navegador dice por qué).");
    if (!window.WebAssembly) {
      return cannot("no tiene WebAssembly, o lo tiene desactivado (como el modo de aislamiento de iOS).");
    }
    try {
      makeAsteroides().catch(failed);
    } catch (e) {
      failed();
    }
  }

  // A few words over the picture, for `ms` (or until replaced).
  function say(text, ms) {
    clearTimeout(told);
    note.textContent = text;
    if (ms) {
      told = setTimeout(() => say(page.frame < host.replay.length && !page.ended ? REPLAY : ""), ms);
    }
  }

  // After q, a key or a tap starts the game again from its start, without
  // the replay that the address may still carry.
  function newRun() {
    try {
      history.replaceState(null, "", location.href.split("#")[0]);
    } catch (e) {}
    startRun();
  }

  addEventListener("hashchange", startRun);

  // ---- The record: the best level reached here, kept with its run ----

  const RECORD = "asteroides-record";
  const news = $("news");
  const watch = $("watch");
  let best = null;  // {level, keys}: the record as this page knows it
  let newLevel = 0;  // a new record's level, said at the next frame: the title's

  // The stored record, when there is one and it reads as one.
  function storedRecord() {
    try {
      const found = /^([1-9]\d{0,8}) ([ -~]+)$/.exec(localStorage.getItem(RECORD));
      return found && {level: +found[1], keys: found[2]};
    } catch (e) {
      return null;
    }
  }

  // The record's level, for the game to compare with: another page may have
  // kept a higher one meanwhile.
  function bestLevel() {
    const stored = storedRecord();
    if (stored && (!best || stored.level > best.level)) {
      best = stored;
    }
    $("record").hidden = !best;
    if (best) {
      $("best").textContent = best.level;
      watch.href = runLink(best.keys);
    }
    return best ? best.level : 0;
  }

  // The game says this frame reached a new record (0: it did not). Kept when
  // the browser lets it be; the page goes on the same either way.
  function tellRecord(level) {
    if (newLevel) {
      news.textContent = "¡Nuevo récord: nivel " + newLevel + "!";
      news.hidden = false;
      newLevel = 0;
    }
    if (level && level > bestLevel()) {
      best = {level, keys: recorded};
      try {
        localStorage.setItem(RECORD, level + " " + recorded);
      } catch (e) {}
      bestLevel();
      newLevel = level;
    }
  }

  // The same address again starts its run again: no hashchange says so.
  watch.addEventListener("click", () => {
    if (watch.href === location.href) {
      startRun();
    }
  });
  addEventListener("storage", bestLevel);

  // ---- Keys ----

  // The key as typed, in lower case (caps lock and Shift change nothing);
  // on a keyboard whose letters are not Latin, the key where a US keyboard
  // has the letter.
  function typed(event) {
    const key = event.key.toLowerCase();
    const where = /^Key([A-Z])$/.exec(event.code);
    return key.length === 1 && key > "~" && where ? where[1].toLowerCase() : key;
  }

  // The key in play: w a s d by where the key is, whatever the layout
  // prints on it (z q s d on AZERTY); the others as typed. A w a s d typed
  // elsewhere is none, unless the keyboard does not say where its keys are.
  function keyOf(event) {
    const at = /^Key([WASD])$/.exec(event.code);
    const key = typed(event);
    return at ? at[1].toLowerCase() : event.code && /^[wasd]$/.test(key) ? "" : key;
  }

  document.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) {
      return;  // the browser's
    }
    startSound();
    const key = keyOf(event);
    const code = CODES[key];
    if (code !== undefined || /^[fmpq]$/.test(key)) {
      event.preventDefault();  // no scrolling, no find-as-you-type
    }
    if (event.repeat) {
      return;
    }
    if (page.ended) {
      if (event.key.length === 1 || code !== undefined) {
        newRun();
      }
      return;
    }
    // While paused the letter typed counts: q ends the run, any other key
    // goes on (p and Esc only that). Playing, q p and Esc pause.
    if (paused) {
      if (typed(event) === "q") {
        return quit();
      }
      goOn();
      if (key === "p" || key === "escape") {
        return;
      }
    } else if (key === "q" || key === "p" || key === "escape") {
      return pause("key");
    }
    if (key === "f") {
      fullscreen();
    } else if (key === "m") {
      toggleMute();
    } else if (code !== undefined && game) {
      game._webKey(code, PRESS);
    }
  });

  document.addEventListener("keyup", (event) => {
    const code = CODES[keyOf(event)];
    if (code !== undefined) {
      event.preventDefault();
      if (game) {
        game._webKey(code, RELEASE);
      }
    }
  });

  function releaseAll() {
    if (game) {
      game._webReleaseAll();
    }
  }

  // The pause stands still as a hidden page does: the frame wait keeps its
  // wake-up, the sound is suspended, the keys are let go. It goes on from
  // the same frame, and so never enters the recording.
  function pause(why) {
    if (paused || page.ended) {
      return;
    }
    paused = why;
    releaseAll();
    if (page.audio) {
      page.audio.suspend();
    }
    stop.hidden = false;
    polling = setInterval(pad, 50);
  }

  function goOn() {
    if (!paused) {
      return;
    }
    paused = "";
    stop.hidden = true;
    clearInterval(polling);
    if (!document.hidden) {
      wakeUp();
    }
  }

  // q as the game takes it, in the next frame, which ends the run.
  function quit() {
    if (game) {
      game._webKey(113, PRESS);
    }
    goOn();
  }
  $("quit").addEventListener("click", quit);

  function wakeUp() {
    if (page.audio) {
      page.audio.resume();
    }
    if (waiting) {
      const wake = waiting;
      waiting = null;
      owed = 0;
      wake();
    }
  }

  // A key let go in another window never says so here. Focus gone to
  // another window pauses the game; to a frame in the page, it only lets the
  // keys go. Hiding the page also stops the game and its sound, and showing
  // it again goes on, from a pause that the hiding's blur made too.
  addEventListener("blur", () => {
    releaseAll();
    setTimeout(() => document.hasFocus() || pause("blur"));
  });
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
      releaseAll();
      if (page.audio) {
        page.audio.suspend();
      }
    } else if (paused === "blur") {
      goOn();
    } else if (!paused) {
      wakeUp();
    }
  });

  // ---- Touch buttons: several fingers at once, each on one button ----

  const fingers = new Map();  // pointer id: the code its button stands for
  const pressed = {};         // code: fingers on it

  function touchKey(code, down) {
    pressed[code] = (pressed[code] || 0) + (down ? 1 : -1);
    if (game && pressed[code] === (down ? 1 : 0)) {
      game._webTouch(code, down ? PRESS : RELEASE);
    }
  }

  function buttonAt(event) {
    const button = document.elementFromPoint(event.clientX, event.clientY);
    return button && button.dataset && button.dataset.key !== undefined ? button : null;
  }

  function moveFinger(event, button) {
    const before = fingers.get(event.pointerId);
    const now = button ? CODES[button.dataset.key] : undefined;
    if (before === now) {
      return;
    }
    if (before !== undefined) {
      touchKey(before, false);
      fingers.delete(event.pointerId);
    }
    if (now !== undefined) {
      touchKey(now, true);
      fingers.set(event.pointerId, now);
    }
  }

  function showTouch() {
    if (!document.body.classList.contains("touch")) {
      document.body.classList.add("touch");
      fit();
    }
  }

  if (matchMedia("(pointer: coarse)").matches) {
    showTouch();
  }

  document.addEventListener("pointerdown", (event) => {
    startSound();
    if (event.pointerType === "touch") {
      showTouch();
    }
    if (paused && event.target.closest("#game") && event.target.id !== "quit") {
      goOn();
    }
    if (page.ended && event.target.closest("#game")) {
      event.preventDefault();
      newRun();
      return;
    }
    const button = event.target.closest("#pad [data-key]");
    if (button) {
      event.preventDefault();
      moveFinger(event, button);
    }
  });
  document.addEventListener("pointermove", (event) => {
    if (fingers.has(event.pointerId)) {
      moveFinger(event, buttonAt(event));
    }
  });
  for (const type of ["pointerup", "pointercancel"]) {
    document.addEventListener(type, (event) => {
      if (type === "pointerup") {
        startSound();
      }
      moveFinger(event, null);
    });
  }
  $("pad").addEventListener("contextmenu", (event) => event.preventDefault());

  // ---- Game pads: the standard mapping, read every frame ----

  function pad() {
    let keys = 0;
    let now = 0;
    let pads = [];
    try {
      pads = navigator.getGamepads ? navigator.getGamepads() : [];
    } catch (e) {}
    for (const one of pads) {
      if (!one) {
        continue;
      }
      const button = (i) => one.buttons[i] && one.buttons[i].pressed;
      const x = one.axes[0] || 0;
      const y = one.axes[1] || 0;
      if (button(12) || y < -0.5) keys |= UP;
      if (button(14) || x < -0.5) keys |= LEFT;
      if (button(13) || y > 0.5) keys |= DOWN;
      if (button(15) || x > 0.5) keys |= RIGHT;
      if (button(0)) keys |= FIRE;
      if (button(9)) now |= 2;
      if (one.buttons.some((b) => b.pressed)) now |= 1;
    }
    // A button pressed: Start pauses, any button goes on. The sound cannot
    // start from a pad (browsers do not count it as a gesture): say so once.
    const went = now & ~padWas;
    padWas = now;
    if (went && !heard && !hinted) {
      hinted = true;
      say("Pulsa una tecla o toca la pantalla para oír el sonido", 8000);
    }
    if (went && paused) {
      goOn();
    } else if (went & 2) {
      setTimeout(pause, 0, "pad");  // once the frame that read it is out
    }
    return keys;
  }

  // ---- Sound: the game's tone generator, played through Web Audio ----

  // Plays the samples posted to it in order, and silence when there are none.
  // Loaded from a data: address: a blob: one counts as another origin's on a
  // page opened from disk.
  const PLAYER = "data:text/javascript," + encodeURIComponent(
      "registerProcessor('asteroides',class extends AudioWorkletProcessor{" +
      "constructor(){super();this.q=[];this.at=0;this.port.onmessage=e=>this.q.push(e.data)}" +
      "process(i,o){const out=o[0][0];let n=0;while(n<out.length&&this.q.length){" +
      "const b=this.q[0],k=Math.min(out.length-n,b.length-this.at);" +
      "out.set(b.subarray(this.at,this.at+k),n);n+=k;this.at+=k;" +
      "if(this.at===b.length){this.q.shift();this.at=0}}out.fill(0,n);return true}})");

  // Browsers let a page sound only after a key, a click or a tap, and a
  // touch's first pointerdown is not one yet: its pointerup is.
  function startSound() {
    const audio = page.audio;
    if (audio) {
      if (audio.state === "suspended" && !document.hidden && !paused) {
        audio.resume();
      }
      return;
    }
    if (!window.AudioContext) {
      return;
    }
    try {
      page.audio = new AudioContext({sampleRate: RATE});
    } catch (e) {
      return;
    }
    page.audio.onstatechange = showMute;
    const gain = page.sound = page.audio.createGain();
    gain.gain.value = muted ? 0 : 1;
    gain.connect(page.audio.destination);
    // Without an AudioWorklet (a page served over plain http, say) the
    // samples go as buffers, each started where the last one ends.
    const worklet = page.audio.audioWorklet;
    page.soundReady = (worklet ? worklet.addModule(PLAYER) : Promise.reject())
        .then(() => {
          tone = new AudioWorkletNode(page.audio, "asteroides",
                                      {numberOfInputs: 0, outputChannelCount: [1]});
          tone.connect(gain);
        })
        .catch(() => {})
        .then(() => {
          soundOn = true;
          written = Math.floor(page.audio.currentTime * RATE);
          if (game) {
            game._webSoundOn();
          }
          setInterval(feed, 10);
        });
  }

  function play(samples) {
    if (tone) {
      tone.port.postMessage(samples, [samples.buffer]);
      return;
    }
    const buffer = page.audio.createBuffer(1, samples.length, RATE);
    buffer.copyToChannel(samples, 0);
    const source = page.audio.createBufferSource();
    source.buffer = buffer;
    source.connect(page.sound);
    source.start(written / RATE);
  }

  // Hands over the samples up to LEAD ahead of what plays. After a gap (a
  // page too busy to feed it) the tones go on from now.
  function feed() {
    const audio = page.audio;
    if (!game || audio.state !== "running") {
      return;
    }
    written = Math.max(written, Math.floor(audio.currentTime * RATE));
    const wanted = Math.ceil((audio.currentTime + LEAD) * RATE);
    while (written < wanted) {
      const count = Math.min(wanted - written, RATE / 10);
      const samples = new Int16Array(memory, game._webSamples(count), count);
      const out = new Float32Array(count);
      for (let i = 0; i < count; i++) {
        out[i] = samples[i] / 32768;
      }
      play(out);
      written += count;
    }
  }

  // Until the sound has run (after a key, a click or a tap), the button says
  // it has not.
  function showMute() {
    heard = heard || (page.audio && page.audio.state === "running");
    mute.textContent = muted ? "Sonido: no" : heard ? "Sonido: sí" : "Sonido: aún no";
    mute.setAttribute("aria-pressed", String(muted));
    flash.textContent = gentle ? "Destellos: suaves" : "Destellos: vivos";
    flash.setAttribute("aria-pressed", String(gentle));
  }

  // A setting kept for the next visit, where the browser lets the page.
  function keep(name, on) {
    try {
      localStorage.setItem("asteroides-" + name, on ? "1" : "0");
    } catch (e) {}
    showMute();
  }

  function toggleMute() {
    keep("mute", (muted = !muted));
    if (page.sound) {
      page.sound.gain.value = muted ? 0 : 1;
    }
  }

  mute.addEventListener("click", toggleMute);
  flash.addEventListener("click", () => keep("flashes", (gentle = !gentle)));
  showMute();

  // ---- The picture: each game pixel the largest whole number of screen
  // pixels that fits, on whole screen pixels, centred ----

  function fit() {
    const r = devicePixelRatio || 1;
    const box = view.getBoundingClientRect();
    const k = Math.max(1, Math.floor(Math.min(box.width * r / W, box.height * r / H)));
    // The offset in the box that puts the picture's corner on a screen pixel.
    const at = (start, size, length) => Math.round(start * r + (size * r - length * k) / 2) / r - start;
    canvas.style.width = W * k / r + "px";
    canvas.style.height = H * k / r + "px";
    canvas.style.left = at(box.left, box.width, W) + "px";
    canvas.style.top = at(box.top, box.height, H) + "px";
  }

  // Whatever changes the box (the end-of-run line, the touch buttons, the
  // bar hidden in fullscreen) and a new screen scale (another screen, the
  // browser's zoom) fit it again.
  function refit() {
    if (window.ResizeObserver) {
      new ResizeObserver(fit).observe(view);
    }
    const ratio = () => matchMedia(`(resolution: ${devicePixelRatio}dppx)`)
        .addEventListener("change", () => (fit(), ratio()), {once: true});
    ratio();
  }

  function fullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  addEventListener("resize", fit);
  addEventListener("orientationchange", fit);
  document.addEventListener("fullscreenchange", fit);
  $("full").addEventListener("click", fullscreen);
  $("full").hidden = !document.fullscreenEnabled;
  for (const type of ["pointerenter", "pointerdown", "focus", "contextmenu"]) {
    link.addEventListener(type, () => (link.href = runLink()));
  }
  // The link never leaves the run: it is copied, or on a phone shared.
  link.addEventListener("click", (event) => {
    event.preventDefault();
    const url = link.href = runLink();
    const share = navigator.share && document.body.classList.contains("touch");
    new Promise((done) => done(share ? navigator.share({url}) : navigator.clipboard.writeText(url)))
        .then(() => share || say("Enlace copiado", 3000),
              (e) => e.name === "AbortError" || say(`No se pudo ${share ? "compartir" : "copiar"} el enlace`, 5000));
  });

  // ---- Installed as an app ----

  // The site's page names its manifest; the worker beside it keeps the page
  // for playing offline. Opened from disk nothing is fetched.
  function install() {
    if (document.querySelector("link[rel=manifest]") && /^https?:$/.test(location.protocol) &&
        navigator.serviceWorker) {
      navigator.serviceWorker.register("sw.js").catch(() => {});
    }
    // The beeps are a game's: heard with a phone's ring switch on silent.
    if (navigator.audioSession) {
      navigator.audioSession.type = "playback";
    }
  }

  fit();
  refit();
  install();
  startRun();
})();
