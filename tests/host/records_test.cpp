// Records in the terminal: the files in the state folder, written whole or
// not at all, under a lock that keeps the higher of two records; and the
// program, with XDG_STATE_HOME a scratch folder: a run that wins a level
// keeps it with its keys, which --replay plays to the same level frame for
// frame; a worse run keeps the old record; a record that cannot be read or
// written costs one line and nothing else; --records and --no-records.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/Records.h"
#include "tests/game/GameTest.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"

namespace {

namespace fs = std::filesystem;

// A run that reached `level`, kept as the whole of `keys`.
RunLevel reachedIn(int32_t level, const std::string& keys) {
  RunLevel run;
  run.reached = level;
  run.shown = level;
  run.frames = keys.size();
  run.reachedAt = keys.size();
  return run;
}

// Every file in a folder and its bytes ("/" after a folder's name).
std::map<std::string, std::string> filesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    files[entry.is_directory() ? name + "/" : name] =
        entry.is_directory() ? "" : contentOf(entry.path().string());
  }
  return files;
}

int32_t keptLevel(const std::string& folder) {
  KeptRecord record;
  std::string why;
  return readRecord(folder, record, why) == RecordState::kept ? record.level : -1;
}

TEST(RecordFile, TheFolderIsWhereTheBaseDirectoriesSay) {
  struct Case {
    const char* stateHome;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/s", "/h", "/s/asteroides"},
      {nullptr, "/h", "/h/.local/state/asteroides"},
      {"", "/h", "/h/.local/state/asteroides"},
      {"relative", "/h", "/h/.local/state/asteroides"},  // ignored, as the base directories say
      {nullptr, nullptr, ""},
      {"relative", "also", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordsFolder(c.stateHome, c.home), c.folder)
        << (c.stateHome ? c.stateHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
  }
}

TEST(RecordFile, TheTextReadsBackAndAnythingElseIsNoRecord) {
  KeptRecord record;
  record.level = 12;
  record.date = "2027-01-04T12:53:06Z";
  record.version = "1.1";
  record.frames = 3357;
  record.sum = recordingSum("keys");
  const std::string text = formatRecord(record);
  KeptRecord read;
  ASSERT_TRUE(parseRecord(text, read)) << text;
  EXPECT_EQ(read.level, 12);
  EXPECT_EQ(read.date, record.date);
  EXPECT_EQ(read.version, "1.1");
  EXPECT_EQ(read.frames, 3357u);
  EXPECT_EQ(read.sum, record.sum);
  // A later version's lines are left to it.
  ASSERT_TRUE(parseRecord(text + "score 7\n", read));

  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  const std::string corrupt[] = {
      "",
      "level 3\n",
      text.substr(0, text.size() - 1),  // cut short
      replaced("asteroides record", "asteroides"),
      replaced("level 12", "level x"),
      replaced("level 12", "level 0"),
      replaced("level 12", "level -1"),
      replaced("level 12", "level 012"),
      replaced("level 12", "level 99999999999"),
      replaced("level 12\n", ""),
      replaced("frames 3357\n", ""),
      replaced("frames 3357", "frames 3357x"),
      replaced("sum ", "sum 0"),
      replaced("sum ", "sum"),
  };
  for (const std::string& bad : corrupt) {
    EXPECT_FALSE(parseRecord(bad, read)) << bad;
  }
}

TEST(RecordFile, KeptWithTheUmasksModesAndReadBack) {
  Scratch scratch;
  const std::string folder = scratch.file("state/deeper/asteroides");
  mode_t before = umask(027);
  std::string why;
  Keeping kept = keepRecord(folder, reachedIn(3, "..ww dd"), "..ww dd....q", "then", why);
  umask(before);
  ASSERT_EQ(kept, Keeping::kept) << why;
  struct stat status;
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);  // created as the base directories ask
  for (const char* name : {"record", "record.keys"}) {
    ASSERT_EQ(stat((folder + "/" + name).c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_mode & 07777, 0640u) << name;
  }
  EXPECT_EQ(contentOf(folder + "/record.keys"), "..ww dd");  // up to the frame that reached it
  KeptRecord record;
  ASSERT_EQ(readRecord(folder, record, why), RecordState::kept) << why;
  EXPECT_EQ(record.level, 3);
  EXPECT_EQ(record.date, "then");
  EXPECT_EQ(record.frames, 7u);
  auto files = filesIn(folder);
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " left behind";
  }
}

TEST(RecordFile, OnlyAHigherRunReplacesTheRecord) {
  Scratch scratch;
  const std::string folder = scratch.file("asteroides");
  std::string why;
  ASSERT_EQ(keepRecord(folder, reachedIn(2, "two"), "two", "", why), Keeping::kept) << why;
  const auto kept = filesIn(folder);
  EXPECT_EQ(keepRecord(folder, reachedIn(2, "also two"), "also two", "", why), Keeping::notHigher);
  EXPECT_EQ(keepRecord(folder, reachedIn(1, "one"), "one", "", why), Keeping::notHigher);
  EXPECT_EQ(filesIn(folder), kept);
  EXPECT_EQ(keepRecord(folder, reachedIn(3, "three"), "three", "", why), Keeping::kept) << why;
  EXPECT_EQ(keptLevel(folder), 3);
  EXPECT_EQ(contentOf(folder + "/record.keys"), "three");
}

// A record this program cannot read may be another version's: it is left
// exactly as it is, and the run is not kept.
TEST(RecordFile, ARecordThatCannotBeReadIsNeverReplaced) {
  struct Case {
    const char* name;
    void (*make)(const std::string& folder);
    RecordState state;
  } cases[] = {
      {"not a record", [](const std::string& f) { writeFile(f + "/record", "hello\n"); },
       RecordState::corrupt},
      {"a folder", [](const std::string& f) { mkdir((f + "/record").c_str(), 0700); },
       RecordState::unreadable},
      {"its recording missing",
       [](const std::string& f) {
         std::string why;
         keepRecord(f, reachedIn(1, "k"), "k", "", why);
         unlink((f + "/record.keys").c_str());
       },
       RecordState::corrupt},
      {"its recording changed",
       [](const std::string& f) {
         std::string why;
         keepRecord(f, reachedIn(1, "k"), "k", "", why);
         writeFile(f + "/record.keys", "j");
       },
       RecordState::corrupt},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    const std::string folder = scratch.file("asteroides");
    mkdir(folder.c_str(), 0700);
    c.make(folder);
    auto before = filesIn(folder);
    before.erase("record.lock");
    KeptRecord record;
    std::string why;
    EXPECT_EQ(readRecord(folder, record, why), c.state) << c.name;
    EXPECT_NE(why.find(folder), std::string::npos) << c.name << ": " << why;
    why.clear();
    EXPECT_EQ(keepRecord(folder, reachedIn(5, "five"), "five", "", why), Keeping::failed) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    auto after = filesIn(folder);
    after.erase("record.lock");
    EXPECT_EQ(after, before) << c.name;
  }
}

// A write that fails part way, as on a full disk (here: the largest file the
// process may write), leaves the old record whole and nothing beside it.
TEST(RecordFile, AFullDiskLeavesTheOldRecord) {
  struct Case {
    const char* name;
    std::string keys;
    rlim_t largest;  // bytes a file may have
  } cases[] = {
      {"the recording cannot be written", std::string(3000, 'd'), 1000},
      {"the recording can, its text cannot", "dddd", 50},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    const std::string folder = scratch.file("asteroides");
    std::string why;
    ASSERT_EQ(keepRecord(folder, reachedIn(1, "one"), "one", "", why), Keeping::kept) << why;
    const auto before = filesIn(folder);
    pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails instead, as it would on a full disk
      struct rlimit limit = {c.largest, c.largest};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::string childWhy;
      _exit(static_cast<int>(keepRecord(folder, reachedIn(2, c.keys), c.keys, "", childWhy)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Keeping::failed)) << c.name;
    EXPECT_EQ(filesIn(folder), before) << c.name;
    EXPECT_EQ(keptLevel(folder), 1) << c.name;
  }
}

// A program that died between the two renames left the new text in place and
// its recording under the temporary name: the next one to look finishes.
TEST(RecordFile, AnInterruptedWriteIsFinishedByTheNextReader) {
  Scratch scratch;
  const std::string folder = scratch.file("asteroides");
  std::string why;
  ASSERT_EQ(keepRecord(folder, reachedIn(1, "old"), "old", "", why), Keeping::kept) << why;
  KeptRecord next;
  next.level = 2;
  next.frames = 3;
  next.sum = recordingSum("new");
  writeFile(folder + "/record", formatRecord(next));
  writeFile(folder + "/record.keys.tmp", "new");
  KeptRecord record;
  ASSERT_EQ(readRecord(folder, record, why), RecordState::kept) << why;
  EXPECT_EQ(record.level, 2);
  EXPECT_EQ(contentOf(folder + "/record.keys"), "new");
  EXPECT_FALSE(fs::exists(folder + "/record.keys.tmp"));
}

// Whether the kernel lists a lock of `pid` as waiting.
bool waitingForALock(pid_t pid) {
  std::string locks = contentOf("/proc/locks");
  std::size_t at = 0;
  while ((at = locks.find("-> ", at)) != std::string::npos) {
    std::size_t end = locks.find('\n', at);
    std::string line = locks.substr(at, end - at);
    if (line.find(" " + std::to_string(pid) + " ") != std::string::npos) {
      return true;
    }
    at = end;
  }
  return false;
}

// Two programs ending at once: the one that waits for the lock reads the
// record again once it has it, and keeps the higher.
TEST(RecordFile, AWriterWaitsForTheLockAndReadsAgain) {
  Scratch scratch;
  const std::string folder = scratch.file("asteroides");
  std::string why;
  ASSERT_EQ(keepRecord(folder, reachedIn(1, "one"), "one", "", why), Keeping::kept) << why;
  int lockFd = open((folder + "/record.lock").c_str(), O_RDWR);
  ASSERT_GE(lockFd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(lockFd, F_SETLK, &lock), 0);
  pid_t child = fork();
  if (child == 0) {
    std::string childWhy;
    _exit(static_cast<int>(keepRecord(folder, reachedIn(3, "three"), "three", "", childWhy)));
  }
  bool waiting = false;
  for (int i = 0; i < 1000 && !(waiting = waitingForALock(child)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waiting) << "the second writer did not wait for the lock";
  // This process holds the lock: its own write goes ahead, and closing the
  // lock file lets the waiting one go.
  EXPECT_EQ(keepRecord(folder, reachedIn(5, "five"), "five", "", why), Keeping::kept) << why;
  close(lockFd);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Keeping::notHigher));
  EXPECT_EQ(keptLevel(folder), 5);
  EXPECT_EQ(contentOf(folder + "/record.keys"), "five");
}

TEST(RecordFile, TwoWritersAtOnceLeaveTheHigherWhole) {
  for (int round = 0; round < 20; ++round) {
    Scratch scratch;
    const std::string folder = scratch.file("asteroides");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (int level : {4, 6}) {
      pid_t child = fork();
      if (child == 0) {
        close(go[1]);
        char byte;
        (void)!read(go[0], &byte, 1);
        const std::string keys(static_cast<std::size_t>(level) * 1000,
                               static_cast<char>('0' + level));
        std::string childWhy;
        _exit(static_cast<int>(keepRecord(folder, reachedIn(level, keys), keys, "", childWhy)));
      }
      children[level == 6] = child;
    }
    close(go[0]);
    close(go[1]);  // both start
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != static_cast<int>(Keeping::failed));
    }
    ASSERT_EQ(keptLevel(folder), 6) << "round " << round;
    EXPECT_EQ(contentOf(folder + "/record.keys"), std::string(6000, '6'));
  }
}

TEST(RecordFile, APathIsShownAsTheShellReadsIt) {
  EXPECT_EQ(shellWord("/home/ana/.local/state/asteroides/record.keys"),
            "/home/ana/.local/state/asteroides/record.keys");
  EXPECT_EQ(shellWord("/home/ana b/x"), "'/home/ana b/x'");
  EXPECT_EQ(shellWord("/o'neil/x"), "'/o'\\''neil/x'");
  EXPECT_EQ(shellWord("/a\nb"), "'/a\\x0Ab'");
}

// ---- The program ----

const std::string kRunKeys = ASTEROIDES_SOURCE_DIR "/docs/run.keys";
const std::string kFrameStart = "\033[2K\033[0;0H";

struct Ended {
  int status = -1;
  std::string err;
  std::string outPath;
};

// The program started with standard input from `input` (a file), standard
// output and error to files, and XDG_STATE_HOME set to `stateHome`.
class Launched {
 public:
  Launched(const Scratch& scratch,
           const std::string& name,
           const std::string& stateHome,
           const std::string& input,
           const std::vector<std::string>& arguments = {})
      : out_(scratch.file(name + ".out")), err_(scratch.file(name + ".err")) {
    std::vector<std::string> strings{ASTEROIDES_BINARY};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = environmentWith({"XDG_STATE_HOME=" + stateHome});
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv = pointers(strings);
      std::vector<char*> envp = pointers(environment);
      dup2(open(input.c_str(), O_RDONLY), 0);
      dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      alarm(200);  // a run that never meets its q fails instead of hanging
      execve(ASTEROIDES_BINARY, argv.data(), envp.data());
      _exit(127);
    }
  }

  Ended finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), contentOf(err_),
            out_};
  }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

Ended runProgram(const Scratch& scratch,
                 const std::string& stateHome,
                 const std::string& input,
                 const std::vector<std::string>& arguments = {}) {
  static int runs = 0;
  return Launched(scratch, "run" + std::to_string(++runs), stateHome, input, arguments).finish();
}

std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The frames of a classic output, each from its start to the next.
std::vector<std::string> framesOf(const std::string& output) {
  std::vector<std::string> frames;
  std::size_t at = output.find(kFrameStart);
  while (at != std::string::npos) {
    std::size_t next = output.find(kFrameStart, at + 1);
    frames.push_back(output.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return frames;
}

// The frame (from 1) at which the game, on these keys through the headless
// host, first shows `wanted` as its level.
uint64_t firstFrameShowing(const std::string& keys, int32_t wanted) {
  static int32_t want;
  want = wanted;
  resetGame();
  TV.end();
  Headless host;
  host.keepFrames = false;
  host.onFrame = [](const Headless&) {
    if (level == want) {
      throw HeadlessQuit{0};
    }
  };
  host.pushKeys(keys.substr(0, keys.find('q')) + "q");
  playToQuit();
  return level == wanted ? host.presented : 0;
}

TEST(Records, AWinningRunKeepsItsRecordWhichReplaysToTheSameLevel) {
  Scratch scratch;
  const std::string state = scratch.file("state");
  const std::string folder = state + "/asteroides";
  const std::string keysPath = folder + "/record.keys";
  const std::string empty = scratch.file("empty");
  writeFile(empty, "");

  Ended none = runProgram(scratch, state, empty, {"--records"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "");
  EXPECT_NE(contentOf(none.outPath).find("No record yet"), std::string::npos)
      << contentOf(none.outPath);
  EXPECT_FALSE(fs::exists(folder)) << "--records made the folder";

  // Keys from a file are the run's keys: standard input stands for the keyboard.
  Ended won = runProgram(scratch, state, kRunKeys);
  ASSERT_EQ(won.status, 0) << won.err;
  EXPECT_EQ(lines(won.err), 1u) << won.err;
  EXPECT_NE(won.err.find("level 1"), std::string::npos) << won.err;
  EXPECT_NE(won.err.find("asteroides --replay " + keysPath), std::string::npos) << won.err;
  const std::string output = contentOf(won.outPath);
  EXPECT_EQ(output.find("record"), std::string::npos) << "standard output mentions the record";

  const uint64_t reached = firstFrameShowing(contentOf(kRunKeys), 1);
  ASSERT_GT(reached, 0u);
  const std::string kept = contentOf(keysPath);
  EXPECT_EQ(kept, contentOf(kRunKeys).substr(0, reached));
  KeptRecord record;
  std::string why;
  ASSERT_EQ(readRecord(folder, record, why), RecordState::kept) << why;
  EXPECT_EQ(record.level, 1);
  EXPECT_EQ(record.version, ASTEROIDES_TEST_VERSION);
  EXPECT_EQ(record.date.size(), 20u) << record.date;

  Ended shown = runProgram(scratch, state, empty, {"--records"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.err, "");
  const std::string said = contentOf(shown.outPath);
  EXPECT_NE(said.find("level 1"), std::string::npos) << said;
  EXPECT_NE(said.find(record.date), std::string::npos) << said;
  EXPECT_NE(said.find(keysPath), std::string::npos) << said;

  // The replay shows the same frames up to the level, then hands over to
  // the keyboard at the title; it sets no record of its own.
  const auto before = filesIn(folder);
  PtySetup setup;
  setup.environment = {"XDG_STATE_HOME=" + state};
  PtyJob replayed(ASTEROIDES_BINARY, {"--replay", keysPath}, setup);
  // Counted as it comes: the whole output is tens of megabytes.
  std::size_t counted = 0, scanned = 0;
  auto enoughFrames = [&] {
    for (std::size_t at; (at = replayed.output.find(kFrameStart, scanned)) != std::string::npos;) {
      ++counted;
      scanned = at + kFrameStart.size();
    }
    scanned = std::max(
        scanned, replayed.output.size() - std::min(replayed.output.size(), kFrameStart.size()));
    return counted > reached + 3;
  };
  ASSERT_TRUE(replayed.pumpUntil(enoughFrames, 150));
  replayed.type("q");
  expectExitedRestoring(replayed, replayed.finish(60), 0);
  const std::vector<std::string> want = framesOf(output);
  // The terminal ends each line it shows with a carriage return as well.
  std::string shownReplay;
  shownReplay.reserve(replayed.output.size());
  for (std::size_t i = 0; i < replayed.output.size(); ++i) {
    if (replayed.output[i] != '\r' || i + 1 == replayed.output.size() ||
        replayed.output[i + 1] != '\n') {
      shownReplay += replayed.output[i];
    }
  }
  const std::vector<std::string> got = framesOf(shownReplay);
  ASSERT_GT(want.size(), reached);
  ASSERT_GT(got.size(), reached);
  for (std::size_t i = 0; i < reached; ++i) {
    ASSERT_TRUE(got[i] == want[i]) << "frame " << i + 1 << " of the replay differs";
  }
  EXPECT_EQ(replayed.output.find("record"), std::string::npos);
  auto after = filesIn(folder);
  EXPECT_EQ(after, before);
}

TEST(Records, AWorseRunKeepsTheOldRecord) {
  Scratch scratch;
  const std::string state = scratch.file("state");
  const std::string folder = state + "/asteroides";
  std::string why;
  ASSERT_EQ(keepRecord(folder, reachedIn(2, "two"), "two", "then", why), Keeping::kept) << why;
  const auto before = filesIn(folder);
  Ended won = runProgram(scratch, state, kRunKeys);  // level 1
  EXPECT_EQ(won.status, 0);
  EXPECT_EQ(won.err, "");
  EXPECT_EQ(filesIn(folder), before);
}

// Read at the end of every run, so that a run that wins nothing says so too.
TEST(Records, ARecordThatCannotBeReadCostsOneLine) {
  struct Case {
    const char* name;
    void (*make)(const std::string& folder);
  } cases[] = {
      {"corrupt", [](const std::string& f) { writeFile(f + "/record", "level: lots\n"); }},
      {"unreadable", [](const std::string& f) { mkdir((f + "/record").c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    const std::string state = scratch.file("state");
    const std::string folder = state + "/asteroides";
    fs::create_directories(folder);
    c.make(folder);
    const std::string keys = scratch.file("keys");
    writeFile(keys, " ....q");
    Ended ended = runProgram(scratch, state, keys);
    EXPECT_EQ(ended.status, 0) << c.name;
    EXPECT_EQ(lines(ended.err), 1u) << c.name << ": " << ended.err;
    EXPECT_NE(ended.err.find(folder + "/record"), std::string::npos) << c.name << ": " << ended.err;
    EXPECT_EQ(framesOf(contentOf(ended.outPath)).size(), 6u) << c.name;
    auto after = filesIn(folder);
    after.erase("record.lock");
    EXPECT_EQ(after.size(), 1u) << c.name;

    Ended shown = runProgram(scratch, state, keys, {"--records"});
    EXPECT_EQ(shown.status, 1) << c.name;
    EXPECT_EQ(lines(shown.err), 1u) << c.name << ": " << shown.err;
    EXPECT_EQ(contentOf(shown.outPath), "") << c.name;
  }
}

// Runs that win a level, side by side: where the record cannot be written,
// and with --no-records.
TEST(Records, AFolderThatCannotBeWrittenCostsOneLine) {
  Scratch scratch;
  // A file where the folder would be: nobody, not even root, can make it.
  const std::string blocked = scratch.file("blocked");
  fs::create_directories(blocked);
  writeFile(blocked + "/asteroides", "");
  std::vector<std::string> homes{blocked};
  if (geteuid() != 0) {  // permissions bind everyone else
    const std::string readOnly = scratch.file("read-only");
    fs::create_directories(readOnly + "/asteroides");
    chmod((readOnly + "/asteroides").c_str(), 0500);
    homes.push_back(readOnly);
  }
  std::vector<Launched> runs;
  runs.reserve(homes.size());
  for (std::size_t i = 0; i < homes.size(); ++i) {
    runs.emplace_back(scratch, "blocked" + std::to_string(i), homes[i], kRunKeys);
  }
  for (std::size_t i = 0; i < homes.size(); ++i) {
    Ended ended = runs[i].finish();
    EXPECT_EQ(ended.status, 0) << homes[i];
    EXPECT_EQ(lines(ended.err), 1u) << homes[i] << ": " << ended.err;
    EXPECT_NE(ended.err.find("level 1"), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find(homes[i] + "/asteroides"), std::string::npos) << ended.err;
    EXPECT_EQ(framesOf(contentOf(ended.outPath)).size(), contentOf(kRunKeys).find('q') + 1);
  }
}

TEST(Records, NoRecordsLeavesTheFolderUntouched) {
  Scratch scratch;
  // One folder with a record that cannot be read (reading it would say so),
  // one with none (keeping one would make it).
  const std::string corrupt = scratch.file("corrupt");
  fs::create_directories(corrupt + "/asteroides");
  writeFile(corrupt + "/asteroides/record", "not a record\n");
  const std::string bare = scratch.file("bare");
  fs::create_directories(bare);
  Launched first(scratch, "corrupt", corrupt, kRunKeys, {"--no-records"});
  Launched second(scratch, "bare", bare, kRunKeys, {"--no-records"});
  for (auto* run : {&first, &second}) {
    Ended ended = run->finish();
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.err, "");
  }
  EXPECT_EQ(filesIn(corrupt + "/asteroides"),
            (std::map<std::string, std::string>{{"record", "not a record\n"}}));
  EXPECT_TRUE(filesIn(bare).empty());
}

}  // namespace
