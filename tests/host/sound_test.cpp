// --sound refused before anything else happens: a sound device that cannot be
// opened, or a build without the sound library, is one line on standard error
// and status 2, with the terminal untouched and no recording created. And a
// device lost during the run.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/PtyJob.h"
#include "tests/support/Tones.h"

namespace {

TEST(Sound, RefusedInOneLineWithTheTerminalUntouchedAndNoRecording) {
  SoundHome home;
#ifdef ASTEROIDES_HAVE_ALSA
  home.defaultDevice("{\n  type hw\n  card \"nosuchcard\"\n}");
  const std::string says = "asteroides: cannot open the sound device: ";
#else
  const std::string says = "asteroides: --sound needs libasound";
#endif
  std::string keys = home.file("keys");
  PtySetup setup;
  setup.environment = home.environment();
  PtyJob job(ASTEROIDES_BINARY, {"--sound", "--record", keys}, setup);
  int status = job.finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // The terminal turns the line's end into CR LF; nothing else is written.
  EXPECT_EQ(job.output.rfind(says, 0), 0u) << job.output;
  EXPECT_EQ(job.output.find('\n'), job.output.size() - 1) << job.output;
  EXPECT_EQ(job.output.find('\033'), std::string::npos) << job.output;
  EXPECT_TRUE(sameAttributes(job.attributes(), job.saved()));
  EXPECT_FALSE(job.nonBlocking());
  struct stat file;
  EXPECT_NE(stat(keys.c_str(), &file), 0) << "a recording was created";
}

#ifdef ASTEROIDES_HAVE_ALSA

// The output with its control sequences taken out.
std::string withoutControlSequences(const std::string& out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\033' && i + 1 < out.size() && out[i + 1] == '[') {
      for (i += 2; i < out.size() && !(out[i] >= '@' && out[i] <= '~'); ++i) {
      }
    } else {
      text += out[i];
    }
  }
  return text;
}

// The threads the process has.
std::size_t threadsOf(pid_t pid) {
  std::size_t count = 0;
  if (DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
    while (struct dirent* entry = readdir(tasks)) {
      count += entry->d_name[0] != '.';
    }
    closedir(tasks);
  }
  return count;
}

// The device is a pipe to a program that reads one second of sound and
// leaves: the writes after it fail. The sound's thread ends, the frames go
// on, and nothing but frames reaches the terminal.
TEST(Sound, ADeviceLostDuringTheRunEndsTheSoundQuietly) {
  SoundHome home;
  home.defaultDevice(
      "{\n  type file\n  slave.pcm \"null\"\n  file \"|head -c 96000 >/dev/null\"\n"
      "  format \"raw\"\n}");
  PtySetup setup;
  setup.environment = home.environment();
  PtyJob job(HOSTPROBE_BINARY, {"--sound"}, setup);
  const std::string frameStart = "\033[2K\033[0;0H";
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(frameStart) >= 2; }));
  EXPECT_EQ(threadsOf(job.job()), 2u);
  ASSERT_TRUE(job.pumpUntil([&] { return threadsOf(job.job()) == 1; }));
  std::size_t frames = job.count(frameStart);
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(frameStart) >= frames + 20; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  std::string text = withoutControlSequences(job.output);
  std::size_t letter =
      text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:");
  EXPECT_EQ(letter, std::string::npos)
      << text.substr(letter == std::string::npos ? 0 : letter, 200);
}

#endif

}  // namespace
