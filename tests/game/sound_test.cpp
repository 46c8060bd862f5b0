// The game's tones through the real sound path: the program runs with
// --sound in a pseudo-terminal, its default device a file on a device that
// takes every write at once, and what it played is read back and cut into
// tones. The headless run of the same keys says which frame called each tone
// and at what pitch; the times at which the frames reach the terminal say
// when that was.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>

#include "tests/game/GameTest.h"
#include "tests/support/PtyJob.h"
#include "tests/support/Tones.h"

namespace {

#ifdef ASTEROIDES_HAVE_ALSA

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 48000;
const std::string kFrameStart = "\033[2K\033[0;0H";

std::vector<ToneCall> headlessTones(const std::string& keys) {
  resetGame();
  Headless host;
  host.keepPixels = false;
  ToneRecorder tones(host);
  host.pushKeys(keys);
  playToQuit();
  return tones.calls;
}

bool isCrash(const ToneCall& call) {
  return !call.noTone && call.frequency >= 60 && call.frequency < 100;
}

// Past the start-up (201 frames) and 29 title frames, space starts level 0;
// nobody steers, and the run quits 20 frames (about 300 ms) after the first
// crash, before the next can come.
std::string scriptedKeys() {
  std::string keys = std::string(230, '.') + " " + std::string(1000, '.') + "q";
  for (const ToneCall& call : headlessTones(keys)) {
    if (isCrash(call)) {
      return keys.substr(0, call.frame + 20) + "q";
    }
  }
  return keys;
}

// A run of the real program with the frames' arrival times, in milliseconds
// after the first bytes it wrote.
struct TimedRun {
  int status = -1;
  std::string output;
  std::vector<double> frameMs;
};

TimedRun runTimed(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment,
                  std::size_t frames) {
  PtySetup setup;
  setup.environment = environment;
  PtyJob job(ASTEROIDES_BINARY, arguments, setup);
  TimedRun run;
  Clock::time_point first;
  bool started = false;
  std::size_t scanned = 0;
  bool all = job.pumpUntil(
      [&] {
        Clock::time_point now = Clock::now();
        if (!started && !job.output.empty()) {
          started = true;
          first = now;
        }
        for (std::size_t at = job.output.find(kFrameStart, scanned); at != std::string::npos;
             at = job.output.find(kFrameStart, at + 1)) {
          run.frameMs.push_back(std::chrono::duration<double, std::milli>(now - first).count());
          scanned = at + 1;
        }
        // A frame start cut in two by a read is found whole by the next scan.
        if (job.output.size() >= kFrameStart.size()) {
          scanned = std::max(scanned, job.output.size() - kFrameStart.size() + 1);
        }
        return run.frameMs.size() >= frames;
      },
      120);
  EXPECT_TRUE(all) << run.frameMs.size() << " of " << frames << " frames";
  run.status = job.finish(20);
  run.output = job.output.substr(std::min(job.output.find(kFrameStart), job.output.size()));
  return run;
}

TEST(Sound, TheCapturedRunHasTheGamesTonesAtTheirPitchesLengthsAndTimes) {
  std::string keys = scriptedKeys();
  std::vector<ToneCall> calls;
  for (const ToneCall& call : headlessTones(keys)) {
    if (!call.noTone) {
      calls.push_back(call);
    }
  }
  // The script's premise: the title's tone, the click of a space well
  // after it, one crash.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].frequency, 1046u);
  EXPECT_EQ(calls[1].frequency, 1046u);
  EXPECT_GT(calls[1].frame, calls[0].frame + 100);
  ASSERT_TRUE(isCrash(calls[2])) << calls[2].frequency;

  SoundHome home;
  std::string capture = home.file("capture.wav");
  home.defaultDevice(captureDevice(capture));
  std::string script = home.file("run.keys");
  writeFile(script, keys);

  TimedRun run = runTimed({"--sound", "--replay", script}, home.environment(), keys.size());
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  ASSERT_EQ(WEXITSTATUS(run.status), 0) << run.output.substr(0, 200);
  ASSERT_EQ(run.frameMs.size(), keys.size());

  std::string problem;
  std::vector<int16_t> samples = readWav(capture, kRate, problem);
  ASSERT_FALSE(samples.empty()) << problem;
  EXPECT_TRUE(wavSizesAgree(capture)) << "the device was not closed before the exit";
  std::vector<ToneSegment> tones = toneSegments(samples, kRate);

  // Three tones, each alone between silences, at its pitch and for its length:
  // the device takes every sample, so a tone is heard as long as it was asked
  // for, to within a sample or two of its ramps.
  ASSERT_EQ(tones.size(), 3u) << "silence between the tones, and nothing else sounding";
  const double expectedHz[] = {1046, 1046, static_cast<double>(calls[2].frequency)};
  const double expectedMs[] = {200, 200, 150};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("tone " + std::to_string(i) + " at " + std::to_string(tones[i].beginMs(kRate)) +
                 " ms");
    EXPECT_NEAR(tones[i].frequency, expectedHz[i], expectedHz[i] * 0.02);
    EXPECT_NEAR(tones[i].lengthMs(kRate), expectedMs[i], 2);
    // Within 50 ms of the frame its call came before. The capture starts
    // with the program's first output, within microseconds; the frames'
    // times are when the test read them, a little after they were written,
    // which only makes a tone look earlier.
    double late = tones[i].beginMs(kRate) - run.frameMs[calls[i].frame];
    EXPECT_GE(late, -30) << "before its call";
    EXPECT_LE(late, 50);
  }

  // As long as the run: its start is the first output, its end about 30 ms
  // of queued sound after the quit's frame.
  double captureMs = 1000.0 * static_cast<double>(samples.size()) / kRate;
  EXPECT_NEAR(captureMs, run.frameMs.back(), 100);

  // A quarter of full scale.
  int peak = 0;
  for (const ToneSegment& t : tones) {
    peak = std::max(peak, t.peak);
  }
  EXPECT_EQ(peak, 32768 / 4);
  EXPECT_LE(largestStep(samples), kRampStep) << "a tone starts or ends without its ramp";

  // And the very frames of the same keys without --sound.
  TimedRun silent = runTimed({"--replay", script}, home.environment(), keys.size());
  ASSERT_TRUE(WIFEXITED(silent.status));
  EXPECT_EQ(WEXITSTATUS(silent.status), 0);
  EXPECT_TRUE(silent.output == run.output) << "the frames differ with --sound";
}

// The title's tone, stopped by Ctrl-Z some 60 ms after its call: it is cut,
// and after the continue the stream goes on without it.
TEST(Sound, CtrlZCutsTheToneForGoodAndTheStreamGoesOnAfterTheContinue) {
  SoundHome home;
  std::string capture = home.file("capture.wav");
  home.defaultDevice(captureDevice(capture));
  PtySetup setup;
  setup.environment = home.environment();
  PtyJob job(ASTEROIDES_BINARY, {"--sound"}, setup);
  // The tone is called just before the second frame; four frames on, it
  // has sounded for a while, and has far from ended.
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 6; }));
  std::size_t mark = job.output.size();
  job.type("\x1a");
  // Stopped for real before the continue, which would otherwise be lost.
  ASSERT_TRUE(job.pumpUntil(
      [&] {
        return job.echoing() && job.output.find("\033[0m", mark) != std::string::npos &&
               job.stopped();
      },
      10));
  kill(job.job(), SIGCONT);
  ASSERT_TRUE(job.pumpUntil([&] { return job.raw(); }, 10));
  std::size_t resumed = job.count(kFrameStart);
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= resumed + 30; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);

  std::string problem;
  std::vector<int16_t> samples = readWav(capture, kRate, problem);
  ASSERT_FALSE(samples.empty()) << problem;
  std::vector<ToneSegment> tones = toneSegments(samples, kRate);
  ASSERT_EQ(tones.size(), 1u) << "the tone came back";
  EXPECT_NEAR(tones[0].frequency, 1046, 1046 * 0.02);
  EXPECT_LT(tones[0].lengthMs(kRate), 180) << "the tone was not cut";
  EXPECT_LE(largestStep(samples), kRampStep) << "the cut tone stops without its fall";
  // The 30 frames after the continue (450 ms of sleeps) were sounded, silent.
  double afterMs = 1000.0 * static_cast<double>(samples.size() - tones[0].end) / kRate;
  EXPECT_GT(afterMs, 400);
}

// The program ends during the title's tone, by q or by a signal: the tone
// falls to silence in its ramp, and the device is drained and closed before
// the end.
TEST(Sound, QuitOrAnEndingSignalFadesTheToneAndClosesTheDevice) {
  struct Case {
    const char* name;
    std::function<void(PtyJob&)> send;
    int signal;  // 0: the program exits, with status 0
  } cases[] = {
      {"q", [](PtyJob& j) { j.type("q"); }, 0},
      {"Ctrl-C", [](PtyJob& j) { j.type("\x03"); }, SIGINT},
      {"SIGTERM", [](PtyJob& j) { kill(j.job(), SIGTERM); }, SIGTERM},
      {"SIGHUP", [](PtyJob& j) { kill(j.job(), SIGHUP); }, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundHome home;
    std::string capture = home.file("capture.wav");
    home.defaultDevice(captureDevice(capture));
    PtySetup setup;
    setup.environment = home.environment();
    PtyJob job(ASTEROIDES_BINARY, {"--sound"}, setup);
    ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 6; }));
    c.send(job);
    int status = job.finish();
    if (c.signal == 0) {
      expectExitedRestoring(job, status, 0);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.signal);
      EXPECT_TRUE(sameAttributes(job.attributes(), job.saved()));
    }
    EXPECT_TRUE(wavSizesAgree(capture)) << "the device was not closed before the end";
    std::string problem;
    std::vector<int16_t> samples = readWav(capture, kRate, problem);
    std::vector<ToneSegment> tones = toneSegments(samples, kRate);
    ASSERT_EQ(tones.size(), 1u) << problem;
    EXPECT_LT(tones[0].lengthMs(kRate), 180) << "the tone was not cut";
    EXPECT_LE(largestStep(samples), kRampStep) << "the cut tone stops without its fall";
  }
}

#else

TEST(Sound, ThisBuildHasNoSoundDevice) {
  GTEST_SKIP() << "built without libasound: the capture needs it";
}

#endif

}  // namespace
