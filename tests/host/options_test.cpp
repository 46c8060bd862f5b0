// The command line: what --help and --version print, and the arguments that
// are refused before the terminal is touched.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildEnvironment.h"
#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"
#include "vt/Options.h"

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

// Where standard output goes: a pipe or a regular file.
enum class Output { pipe, file };

// Runs the game with the two output streams kept apart, and standard input
// from `input` (or /dev/null when it is -1).
GameRun runGame(const std::vector<std::string>& arguments,
                Output output = Output::pipe,
                int input = -1) {
  std::vector<std::string> strings{ASTEROIDES_BINARY};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = pointers(strings);
  Scratch scratch;
  const std::string outFile = scratch.file("out");
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(input >= 0 ? input : open("/dev/null", O_RDONLY), 0);
    dup2(output == Output::pipe ? out[1] : open(outFile.c_str(), O_WRONLY | O_CREAT, 0600), 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // A run that should have been refused, or that never meets its q, plays
    // on for ever: the alarm, which survives the exec, ends it (the game
    // restores and dies by SIGALRM), so that the test fails instead of hanging.
    alarm(30);
    execv(ASTEROIDES_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  GameRun run;
  run.err = readAll(err[0]);  // small: never fills its pipe while out waits
  run.out = readAll(out[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (output == Output::file) {
    run.out = contentOf(outFile);
  }
  return run;
}

// A pseudo-terminal that no program has as its controlling terminal: the
// test's keyboard on standard input while standard output goes elsewhere.
struct LoneTerminal {
  int master = -1, slave = -1;
  struct termios before = {};

  LoneTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    tcgetattr(slave, &before);
  }
  ~LoneTerminal() {
    close(slave);
    close(master);
  }
  LoneTerminal(const LoneTerminal&) = delete;
  LoneTerminal& operator=(const LoneTerminal&) = delete;

  // What the program wrote to the terminal; it never writes much.
  std::string written() const {
    std::string text;
    struct pollfd ready = {master, POLLIN, 0};
    char buffer[4096];
    while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
  bool untouched() const {
    struct termios now = {};
    tcgetattr(slave, &now);
    return sameAttributes(now, before) && (fcntl(slave, F_GETFL) & O_NONBLOCK) == 0;
  }
};

const std::string kToHelp = " (see asteroides --help)\n";

// One refusal, with standard output a pipe, a file and the terminal: status
// 2, one line on standard error naming `names`, and not a byte on standard
// output. `usage`: the line points to --help. `keyboard`: standard input is
// the terminal in the terminal's run (else /dev/null, as in the others).
void expectRefusedQuietly(const std::vector<std::string>& arguments,
                          const std::string& names,
                          bool usage,
                          bool keyboard,
                          const std::string& shown) {
  for (Output output : {Output::pipe, Output::file}) {
    SCOPED_TRACE(shown + (output == Output::pipe ? " > pipe" : " > file"));
    GameRun run = runGame(arguments, output);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(names), std::string::npos) << run.err;
    if (usage) {
      ASSERT_GT(run.err.size(), kToHelp.size()) << run.err;
      EXPECT_EQ(run.err.substr(run.err.size() - kToHelp.size()), kToHelp) << run.err;
    }
    // Nothing typed on the command line reaches a terminal as a control byte.
    for (std::size_t i = 0; i + 1 < run.err.size(); ++i) {
      unsigned char byte = static_cast<unsigned char>(run.err[i]);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << i << " of " << run.err;
    }
  }
  SCOPED_TRACE(shown + " in a terminal");
  PtySetup setup;
  if (!keyboard) {
    setup.inputFile = "/dev/null";
  }
  PtyJob job(ASTEROIDES_BINARY, arguments, setup);
  int status = job.finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(job.output.find('\033'), std::string::npos) << job.output;
  EXPECT_NE(job.output.find(names), std::string::npos) << job.output;
  EXPECT_TRUE(sameAttributes(job.attributes(), job.saved()));
  EXPECT_FALSE(job.nonBlocking());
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
    const char* names;     // what the line must say
    bool keyboard = true;  // refused whatever standard input is
  } cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"-\xC3\xB1"}, "unknown option '-\xC3\xB1'"},
      {{"--fast"}, "unknown option '--fast'"},
      {{"--sond"}, "unknown option '--sond'"},
      {{"--sond=yes"}, "unknown option '--sond'"},
      {{"--help=foo"}, "option '--help' takes no value"},
      {{"--sound=yes"}, "option '--sound' takes no value"},
      {{"--version=1"}, "option '--version' takes no value"},
      {{"--he=1"}, "option '--he' takes no value"},
      {{"-b"}, "option '-b' needs a NAME"},
      {{"-hb"}, "option '-b' needs a NAME"},
      {{"--blitter"}, "option '--blitter' needs a NAME"},
      {{"--record"}, "option '--record' needs a FILE"},
      {{"--rec"}, "option '--rec' is ambiguous: --record or --records"},
      {{"--recor", "keys"}, "option '--recor' is ambiguous: --record or --records"},
      {{"--records=1"}, "option '--records' takes no value"},
      {{"--no-rec=1"}, "option '--no-rec' takes no value"},
      {{"--replay="}, "option '--replay' needs a FILE"},
      {{"-b", "half", "-k"}, "option '-k' needs a MODE"},
      {{"--re"}, "option '--re' is ambiguous: --record, --replay or --records"},
      {{"--re=keys"}, "option '--re' is ambiguous: --record, --replay or --records"},
      {{"-b", "ascii"}, "'ascii'"},
      {{"--blitter=Half"}, "'Half'"},
      {{"-b", "\x03"}, "'\\x03'"},
      // Escape sequences that would clear the screen and colour the text.
      {{"-b", "\x1B[2J\x1B[31mX"}, "'\\x1B[2J\\x1B[31mX'"},
      {{"--keys", "\x10\x1F"}, "'\\x10\\x1F'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"-b", "half", "extra"}, "unexpected argument 'extra'"},
      {{"--version", "-"}, "unexpected argument '-'"},
      {{"--", "-b"}, "unexpected argument '-b'"},
      {{"--replay=/nonexistent/keys"}, "cannot read '/nonexistent/keys'"},
      {{"--replay", "/"}, "cannot read '/'"},
      {{"--record", "/nonexistent/keys"}, "cannot create '/nonexistent/keys'"},
      {{"-b", "half", "--keys=pad"}, "'pad'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) {
      shown += " " + a;
    }
    expectRefusedQuietly(c.arguments, c.names, true, c.keyboard, shown);
  }
  // Held keys with no keyboard to read them from: refused before the
  // terminal is touched, with -b or without it.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"--keys=held"},
        std::vector<std::string>{"-k", "held", "-b", "half"}}) {
    expectRefusedQuietly(arguments, "--keys=held reads the keys from the keyboard", false, false,
                         arguments[0]);
  }
}

// -k held with the keyboard a terminal but standard output not: the
// terminal cannot be asked, and with no X server nothing can give held keys.
// Refused with neither the terminal nor standard output touched, and no
// recording left behind.
TEST(Options, HeldKeysThatNothingCanGiveAreRefusedBeforeTheTerminalIsTouched) {
  for (Output output : {Output::pipe, Output::file}) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"-k", "held"},
          std::vector<std::string>{"-b", "half", "--keys=held"}}) {
      SCOPED_TRACE(arguments[0] + (output == Output::pipe ? " > pipe" : " > file"));
      Scratch scratch;
      arguments.insert(arguments.end(), {"--record", scratch.file("keys")});
      LoneTerminal keyboard;
      GameRun run = runGame(arguments, output, keyboard.slave);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find("--keys=held needs the kitty keyboard protocol"), std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      EXPECT_EQ(keyboard.written(), "");
      EXPECT_TRUE(keyboard.untouched());
      EXPECT_NE(access(scratch.file("keys").c_str(), F_OK), 0) << "the recording left behind";
    }
  }
}

// -k auto without -b runs as -b auto, standard output a terminal or not:
// fitted frames (half blocks where the window is unknown), never the
// classic ones.
TEST(Options, KeysAutoWithoutBRunsAsBAutoWhateverTheOutput) {
  Scratch scratch;
  writeFile(scratch.file("keys"), "q");
  for (Output output : {Output::pipe, Output::file}) {
    int keys = open(scratch.file("keys").c_str(), O_RDONLY);
    GameRun run = runGame({"-k", "auto"}, output, keys);
    close(keys);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("\033[7;38;5;16;48;5;231m"), std::string::npos) << "the classic start";
    EXPECT_EQ(run.out.find("\033[2K\033[0;0H"), std::string::npos) << "a classic frame";
    EXPECT_NE(run.out.find("\033[38;5;231;48;5;16m\033[H\033[2J"), std::string::npos)
        << "no fitted frame";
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
      {{"--record", "NEW", "--sound=yes"}, "'--sound' takes no value"},
      {{"--record", "NEW", "--re"}, "'--re' is ambiguous"},
      {{"--record", "NEW", "-x"}, "'-x'"},
      {{"--record", "NEW", "stray"}, "'stray'"},
      {{"--record", "NEW", "-b"}, "'-b' needs a NAME"},
      {{"--record", "NEW", "-b", "half", "--keys", "bogus"}, "'bogus'"},
      // Refused once the recording exists, for want of a keyboard (standard
      // input is /dev/null here); it goes with the run. Without -b, -k held
      // runs as -b auto and is refused the same way.
      {{"--record", "NEW", "--keys=held"}, "--keys=held reads the keys from the keyboard"},
      {{"--record", "NEW", "-b", "half", "--keys=held"}, "--keys=held"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    std::string shown;
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) {
      arguments.push_back(a == "NEW" || a == "MISSING" ? scratch.file(a) : a);
      shown += " " + a;
    }
    GameRun run = runGame(arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << shown << ": " << run.err;
    EXPECT_NE(access(scratch.file("NEW").c_str(), F_OK), 0) << shown << " left NEW behind";
  }
}

TEST(Options, ParsedIntoTheirSettings) {
  struct Case {
    std::vector<std::string> arguments;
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
      {{"-k", "auto"}, nullptr, Presentation::automatic, true, KeysMode::automatic},
      {{"--keys=held"}, nullptr, Presentation::automatic, true, KeysMode::held},
      {{"--ke=held", "--blit", "braille"}, nullptr, Presentation::braille, true, KeysMode::held},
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
    HostOptions options;
    std::string message;
    ASSERT_EQ(
        parseOptions(static_cast<int>(argv.size() - 1), argv.data(), c.noColor, options, message),
        OptionsVerdict::run)
        << message;
    EXPECT_EQ(options.presentation, c.presentation);
    EXPECT_EQ(options.colour, c.colour);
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
