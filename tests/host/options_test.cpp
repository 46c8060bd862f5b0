// The command line: what --help and --version print, and the arguments that
// are refused before the terminal is touched.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/Options.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"

namespace {

// Checks the command line in two ways. Some tests start the built game as a child process and
// judge its exit status and its two output streams; the others call parseOptions directly and
// compare the settings it fills in. Child runs go through runGame, which gathers everything into a
// GameRun, except the last test, which needs a real terminal and uses PtyJob.
struct GameRun {
  int status = -1;
  std::string out, err;
};

// Reads until read returns 0, which on a pipe happens only once every write end is closed, so the
// caller must close its own copy first. A read error ends the loop too and returns what had
// arrived by then.
std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Runs the game with standard input from /dev/null and the two output
// streams kept apart.
GameRun runGame(const std::vector<std::string>& arguments) {
  std::vector<std::string> strings{ASTEROIDES_BINARY};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  // execv needs a null pointer after the last argument. The parsing tests below subtract one from
  // argv.size() to leave that entry out of the count.
  std::vector<char*> argv = pointers(strings);
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execv(ASTEROIDES_BINARY, argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stdio flushing inherited from
    // the test process, and 127 matches no status expected here.
    _exit(127);
  }
  // While the parent holds these write ends, readAll would never see the end of the output and the
  // test would hang.
  close(out[1]);
  close(err[1]);
  GameRun run;
  run.err = readAll(err[0]);  // small: never fills its pipe while out waits
  run.out = readAll(out[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  // Waits only after both pipes are drained: a child blocked on a full pipe could not exit.
  waitpid(child, &status, 0);
  // A death by signal becomes 128 plus its number, as shells report it: SIGSEGV (11) gives 139,
  // which cannot pass for the 0 or 2 the tests expect.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(Options, HelpAndVersionPrintAndExitWithoutTheTerminal) {
  GameRun help = runGame({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usageText());
  EXPECT_EQ(help.err, "");
  for (const char* name :
       {"half", "quadrant", "sextant", "braille", "sixel", "kitty", "auto", "typed", "held"}) {
    // The two spaces before and one after make the search match a name set out as a list entry,
    // not the same word inside a phrase or an option.
    EXPECT_NE(help.out.find(std::string("  ") + name + " "), std::string::npos) << name;
  }
  EXPECT_EQ(runGame({"-h"}).out, help.out);

  GameRun version = runGame({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "asteroides " ASTEROIDES_TEST_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST(Options, BadArgumentsAreOneLineAndStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* names;  // what the line must mention
  } cases[] = {
      {{"-x"}, "'-x'"},
      {{"--fast"}, "'--fast'"},
      {{"-b"}, "'-b' needs an argument"},
      {{"--blitter"}, "'--blitter' needs an argument"},
      {{"-b", "ascii"}, "'ascii'"},
      {{"--blitter=Half"}, "'Half'"},
      {{"stray"}, "'stray'"},
      {{"-b", "half", "extra"}, "'extra'"},
      {{"--record"}, "'--record' needs an argument"},
      {{"--replay=/nonexistent/keys"}, "cannot read '/nonexistent/keys'"},
      {{"--replay", "/"}, "cannot read '/'"},
      {{"--record", "/nonexistent/keys"}, "cannot create '/nonexistent/keys'"},
      {{"-b", "half", "--keys=pad"}, "'pad'"},
      {{"-b", "half", "-k"}, "'-k' needs an argument"},
      {{"--keys=held"}, "need -b"},
      {{"-k", "auto"}, "need -b"},
  };
  for (const Case& c : cases) {
    std::string shown = c.arguments[0];
    GameRun run = runGame(c.arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    // Must stop the test here: for an empty string, find returns npos and size() - 1 wraps round
    // to the same value, so the next check would pass with no message at all.
    ASSERT_FALSE(run.err.empty()) << shown;
    // The first newline must be the last character, which means exactly one finished line. "ab\n"
    // gives 2 and 2; "a\nb\n" gives 1 and 3.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
}

// A refused run creates no recording: an empty file left behind would make
// the next run with the same --record refuse too. NEW stands for a file
// that does not exist yet and MISSING for one that never will.
TEST(Options, ARefusedRunLeavesNoRecordingBehind) {
  struct Case {
    std::vector<std::string> arguments;
    const char* names;  // what the refusal must mention
  } cases[] = {
      {{"--record", "NEW", "--replay", "MISSING"}, "cannot read"},
      {{"--replay", "MISSING", "--record", "NEW"}, "cannot read"},
      {{"--record", "NEW", "--replay", "NEW"}, "cannot record into the file being replayed"},
      {{"--record", "NEW", "-b", "ascii"}, "'ascii'"},
      {{"-b", "ascii", "--record", "NEW"}, "'ascii'"},
      {{"--record", "NEW", "--fast"}, "'--fast'"},
      {{"--record", "NEW", "-x"}, "'-x'"},
      {{"--record", "NEW", "stray"}, "'stray'"},
      {{"--record", "NEW", "-b"}, "'-b' needs an argument"},
      {{"--record", "NEW", "-b", "half", "--keys", "bogus"}, "'bogus'"},
      {{"--record", "NEW", "--keys=held"}, "need -b"},
      // Refused only once the terminal has been asked (here: no terminal at
      // all), when the recording already exists; it goes with the run.
      {{"--record", "NEW", "-b", "half", "--keys=held"}, "--keys=held"},
  };
  for (const Case& c : cases) {
    // A new Scratch for each case, so a file left by one case cannot decide the next.
    Scratch scratch;
    std::string shown;
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) {
      // Only a whole argument is replaced, so a new case must write "--record", "NEW" as two
      // strings; "--record=NEW" would go through unchanged.
      arguments.push_back(a == "NEW" || a == "MISSING" ? scratch.file(a) : a);
      shown += " " + a;
    }
    GameRun run = runGame(arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << shown << ": " << run.err;
    EXPECT_NE(access(scratch.file("NEW").c_str(), F_OK), 0) << shown << " left NEW behind";
  }
}

TEST(Options, ParsedIntoTheirSettings) {
  struct Case {
    std::vector<std::string> arguments;
    // Passed to parseOptions in place of the environment. Null and the empty string both keep
    // colour; "1" and "yes" turn it off.
    const char* noColor;
    Presentation presentation;
    bool colour;
    KeysMode keys;
  } cases[] = {
      {{}, nullptr, Presentation::classic, true, KeysMode::typed},
      {{}, "", Presentation::classic, true, KeysMode::typed},
      {{}, "1", Presentation::classic, false, KeysMode::typed},
      {{"-b", "half"}, nullptr, Presentation::half, true, KeysMode::automatic},
      {{"-bquadrant"}, nullptr, Presentation::quadrant, true, KeysMode::automatic},
      {{"--blitter=sextant"}, "yes", Presentation::sextant, false, KeysMode::automatic},
      {{"--blitter", "braille"}, nullptr, Presentation::braille, true, KeysMode::automatic},
      {{"-b", "sixel"}, nullptr, Presentation::sixel, true, KeysMode::automatic},
      {{"-b", "kitty"}, nullptr, Presentation::kitty, true, KeysMode::automatic},
      {{"-b", "half", "-b", "auto"}, nullptr, Presentation::automatic, true, KeysMode::automatic},
      {{"--keys=typed"}, nullptr, Presentation::classic, true, KeysMode::typed},
      {{"-b", "half", "-k", "held"}, nullptr, Presentation::half, true, KeysMode::held},
      {{"-b", "half", "--keys", "typed"}, nullptr, Presentation::half, true, KeysMode::typed},
      {{"-kheld", "-b", "auto", "--keys=auto"},
       nullptr,
       Presentation::automatic,
       true,
       KeysMode::automatic},
  };
  for (const Case& c : cases) {
    std::vector<std::string> strings{"asteroides"};
    strings.insert(strings.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv = pointers(strings);
    // Fresh for each case, so every expected value comes from the defaults and this case's
    // arguments alone.
    HostOptions options;
    std::string message;
    ASSERT_EQ(
        parseOptions(static_cast<int>(argv.size() - 1), argv.data(), c.noColor, options, message),
        OptionsVerdict::run)
        << message;
    // A repeated option takes its last value: "-b half -b auto" gives automatic.
    EXPECT_EQ(options.presentation, c.presentation);
    EXPECT_EQ(options.colour, c.colour);
    // Without -b the keys are typed; with -b they are automatic unless -k or --keys says
    // otherwise. "-kheld" ahead of "-b" is accepted, so the need for -b cannot be judged until all
    // arguments are read.
    EXPECT_EQ(options.keys, c.keys) << strings.back();
  }
}

TEST(Options, SoundOnlyWhenAskedFor) {
  struct Case {
    std::vector<std::string> arguments;
    bool sound;
  } cases[] = {
      {{}, false},
      {{"--sound"}, true},
      {{"-b", "half", "--sound", "--replay", "keys"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> strings{"asteroides"};
    strings.insert(strings.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv = pointers(strings);
    HostOptions options;
    std::string message;
    ASSERT_EQ(
        parseOptions(static_cast<int>(argv.size() - 1), argv.data(), nullptr, options, message),
        OptionsVerdict::run)
        << message;
    // The label is the argument count with the program name: 1, 2 or 6, which tells the three
    // cases apart.
    EXPECT_EQ(options.sound, c.sound) << strings.size();
  }
}

TEST(Options, AnExistingRecordingIsNeverOverwrittenNorTheTerminalTouched) {
  Scratch scratch;
  std::string keys = scratch.file("keys");
  // The file has content so that truncating it would show as well as replacing it.
  writeFile(keys, "an earlier run");
  PtyJob job(ASTEROIDES_BINARY, {"--record", keys});
  int status = job.finish();
  // WEXITSTATUS means something only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(contentOf(keys), "an earlier run");
  // Only the one line: no attribute sequence, no clear.
  EXPECT_EQ(job.output.find('\033'), std::string::npos) << job.output;
  EXPECT_NE(job.output.find("cannot create"), std::string::npos) << job.output;
  // Compares the terminal's attributes after the run with those saved by the job, so a change that
  // was not undone fails even if nothing was printed.
  EXPECT_TRUE(sameAttributes(job.attributes(), job.saved()));
  EXPECT_FALSE(job.nonBlocking());
}

}  // namespace
