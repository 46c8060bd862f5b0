#include "vt/RecordKeeping.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#ifndef ASTEROIDES_VERSION
#define ASTEROIDES_VERSION "unknown"
#endif

namespace {

constexpr char kMagic[] = "asteroides record";
constexpr char kText[] = "record";
constexpr char kKeys[] = "record.keys";
constexpr char kLock[] = "record.lock";
constexpr char kTemporary[] = ".tmp";  // beside its file: the same file system, so a move is whole

// Larger than this, a text file is no record; a recording longer than a
// replay can be (Options.cpp) could not be played back.
constexpr std::size_t kLargestText = 4096;
constexpr std::size_t kLargestKeys = 64u << 20;

std::string in(const RecordFiles& files, const std::string& folder, const char* name) {
  return folder + files.separator + name;
}

// The folder's lock, held while alive. Where locks cannot be had (some
// network file systems) the work goes on without, still reading again
// before it writes.
class FolderLock {
 public:
  FolderLock(const RecordFiles& files, const std::string& folder, bool create)
      : files_(files), lock_(files.lock(in(files, folder, kLock), create, why_)) {}
  ~FolderLock() {
    if (lock_ != nullptr) {
      files_.unlock(lock_);
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return lock_ != nullptr; }
  const std::string& why() const { return why_; }

 private:
  const RecordFiles& files_;
  std::string why_;
  void* lock_;
};

// Reads the record as it stands. With `settle`, a recording left under its
// temporary name by a program that died between its two moves is put in
// place first, when the text names it.
RecordState readUnderLock(const RecordFiles& files,
                          const std::string& folder,
                          KeptRecord& record,
                          std::string& why,
                          bool settle) {
  const std::string textPath = in(files, folder, kText);
  std::string text, problem;
  switch (files.read(textPath, kLargestText, text, problem)) {
    case FileRead::missing:
      return RecordState::none;
    case FileRead::failed:
      why = "cannot read " + textPath + ": " + problem;
      return RecordState::unreadable;
    case FileRead::tooLarge:
      why = textPath + " is not a record this program can read";
      return RecordState::corrupt;
    case FileRead::whole:
      if (!parseRecord(text, record)) {
        why = textPath + " is not a record this program can read";
        return RecordState::corrupt;
      }
      break;
  }
  auto matches = [&](const std::string& path) {
    std::string keys, ignored;
    return files.read(path, kLargestKeys, keys, ignored) == FileRead::whole &&
           keys.size() == record.frames && recordingSum(keys) == record.sum;
  };
  const std::string keysPath = in(files, folder, kKeys);
  if (matches(keysPath)) {
    return RecordState::kept;
  }
  const std::string pending = keysPath + kTemporary;
  std::string ignored;
  if (settle && matches(pending) && files.move(pending, keysPath, ignored)) {
    return RecordState::kept;
  }
  why = "the recording " + keysPath + " is missing or is not the one " + textPath + " names";
  return RecordState::corrupt;
}

std::string utcNow() {
  std::time_t now = std::time(nullptr);
  char text[32] = "";
  // Only the frame loop's thread asks: gmtime's shared result is safe here.
  if (const std::tm* utc = std::gmtime(&now)) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  }
  return text;
}

// A decimal number that fits, with no sign and no leading zero.
template <typename Number>
bool parseNumber(const std::string& text, Number most, Number& value) {
  if (text.empty() || text.size() > 20 || (text[0] == '0' && text.size() > 1)) {
    return false;
  }
  Number n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > (most - static_cast<Number>(c - '0')) / 10) {
      return false;
    }
    n = static_cast<Number>(n * 10 + static_cast<Number>(c - '0'));
  }
  value = n;
  return true;
}

}  // namespace

uint64_t recordingSum(const std::string& keys) {
  uint64_t hash = 14695981039346656037u;
  for (char c : keys) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  }
  return hash;
}

std::string formatRecord(const KeptRecord& record) {
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(record.sum));
  return std::string(kMagic) + "\nlevel " + std::to_string(record.level) + "\ndate " + record.date +
         "\nversion " + record.version + "\nframes " + std::to_string(record.frames) + "\nsum " +
         sum + "\n";
}

// Lines of "name value" after the first; names it does not know are left
// for the versions that write them.
bool parseRecord(const std::string& text, KeptRecord& record) {
  KeptRecord read;
  bool level = false, frames = false, sum = false;
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      return false;  // written whole, so it ends with a line end
    }
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != kMagic) {
        return false;
      }
      first = false;
      continue;
    }
    std::size_t space = line.find(' ');
    std::string name = line.substr(0, space);
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (name == "level") {
      level = parseNumber<int32_t>(value, INT32_MAX, read.level) && read.level > 0;
      if (!level) {
        return false;
      }
    } else if (name == "frames") {
      frames = parseNumber<uint64_t>(value, kLargestKeys, read.frames);
      if (!frames) {
        return false;
      }
    } else if (name == "sum") {
      char* stop = nullptr;
      errno = 0;
      read.sum = std::strtoull(value.c_str(), &stop, 16);
      sum = value.size() == 16 && stop == value.c_str() + 16 && errno == 0;
      if (!sum) {
        return false;
      }
    } else if (name == "date") {
      read.date = value;
    } else if (name == "version") {
      read.version = value;
    }
  }
  if (first || !level || !frames || !sum) {
    return false;
  }
  record = read;
  return true;
}

RecordState readRecordIn(const RecordFiles& files,
                         const std::string& folder,
                         KeptRecord& record,
                         std::string& why) {
  if (!files.exists(folder)) {
    return RecordState::none;  // nothing to lock, nothing to read
  }
  FolderLock lock(files, folder, true);
  return readUnderLock(files, folder, record, why, lock.held());
}

Keeping keepRecordIn(const RecordFiles& files,
                     const std::string& folder,
                     const RunLevel& run,
                     const std::string& keys,
                     const std::string& date,
                     std::string& why) {
  if (run.reachedAt > keys.size()) {
    why = "the run's recording is shorter than the frame that reached its level";
    return Keeping::failed;
  }
  if (!files.makeFolder(folder, why)) {
    return Keeping::failed;
  }
  FolderLock lock(files, folder, true);
  if (!lock.held()) {
    why = lock.why();
    return Keeping::failed;
  }
  KeptRecord before;
  switch (readUnderLock(files, folder, before, why, true)) {
    case RecordState::none:
      before.level = 0;
      break;
    case RecordState::kept:
      break;
    case RecordState::unreadable:
    case RecordState::corrupt:
      return Keeping::failed;
  }
  if (!isNewRecord(run, before.level)) {
    return Keeping::notHigher;
  }
  const std::string proof = keys.substr(0, run.reachedAt);
  KeptRecord record;
  record.level = run.reached;
  record.date = date;
  record.version = ASTEROIDES_VERSION;
  record.frames = proof.size();
  record.sum = recordingSum(proof);
  const std::string textPath = in(files, folder, kText);
  const std::string keysPath = in(files, folder, kKeys);
  const std::string textNew = textPath + kTemporary;
  const std::string keysNew = keysPath + kTemporary;
  if (!files.write(keysNew, proof, why)) {
    return Keeping::failed;
  }
  if (!files.write(textNew, formatRecord(record), why)) {
    files.remove(keysNew);
    return Keeping::failed;
  }
  if (!files.move(textNew, textPath, why)) {
    files.remove(textNew);
    files.remove(keysNew);
    return Keeping::failed;
  }
  // Committed: from here the text names the new recording, and the next
  // reader finishes this move should it not happen.
  if (!files.move(keysNew, keysPath, why)) {
    return Keeping::failed;
  }
  return Keeping::kept;
}

std::string shellWord(const std::string& path) {
  bool plain = !path.empty();
  std::string quoted = "'";
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::strchr("/._-+,:@%=", c) != nullptr;
    plain = plain && safe;
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      quoted += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
    } else if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return plain ? path : quoted + "'";
}

std::string windowsWord(const std::string& path) {
  bool plain = !path.empty();
  for (char c : path) {
    // Letters of any script (UTF-8's bytes) are as safe as a to z.
    plain =
        plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  static_cast<unsigned char>(c) >= 0x80 || std::strchr("\\/._-+:", c) != nullptr);
  }
  return plain ? path : "\"" + path + "\"";
}

// ---- The running program ----

namespace {

const int32_t* followed = nullptr;  // the game's level; null: no records this run
RunLevel run;
std::string runKeys;  // every frame's recorded byte so far
std::string reachedDate;

// A run of an hour is about 200 000 frames: this much is taken at once, and
// doubled when it fills.
constexpr std::size_t kFirstKeys = 1u << 18;

// Standard error is unbuffered: the line goes in one write.
void say(const std::string& line) {
  std::fputs(("asteroides: " + line + "\n").c_str(), stderr);
}

}  // namespace

void recordsStart(const int32_t* level) {
  followed = level;
  runKeys.reserve(kFirstKeys);
}

void recordsFrame(char recorded, bool fromRecording) {
  if (followed == nullptr) {
    return;
  }
  if (!run.lost) {
    if (runKeys.size() >= kLargestKeys) {
      recordingLost(run);
    } else {
      try {
        runKeys.push_back(recorded);
      } catch (const std::bad_alloc&) {
        recordingLost(run);
      }
    }
  }
  if (followFrame(run, *followed, fromRecording)) {
    reachedDate = utcNow();
  }
}

void recordsEndIn(const RecordsHere& here) {
  if (followed == nullptr) {
    return;
  }
  followed = nullptr;  // once
  if (here.folder.empty()) {
    if (run.reached > 0) {
      say("level " + std::to_string(run.reached) + " is not kept as a record: " + here.noFolderWhy);
    }
    return;
  }
  std::string why;
  if (run.reached == 0) {
    KeptRecord kept;
    RecordState state = readRecordIn(*here.files, here.folder, kept, why);
    if (state == RecordState::unreadable || state == RecordState::corrupt) {
      say(why);
    }
    return;
  }
  switch (keepRecordIn(*here.files, here.folder, run, runKeys, reachedDate, why)) {
    case Keeping::kept:
      say("new record: level " + std::to_string(run.reached) + "; watch it again with " +
          "asteroides --replay " + here.word(in(*here.files, here.folder, kKeys)));
      break;
    case Keeping::notHigher:
      break;
    case Keeping::failed:
      say("level " + std::to_string(run.reached) + " is not kept as a record: " + why);
      break;
  }
}

int showRecordsIn(const RecordsHere& here) {
  if (here.folder.empty()) {
    say(std::string("no records: ") + here.noFolderWhy);
    return 1;
  }
  KeptRecord kept;
  std::string why;
  const std::string keysPath = in(*here.files, here.folder, kKeys);
  switch (readRecordIn(*here.files, here.folder, kept, why)) {
    case RecordState::none:
      std::printf("No record yet. Records are kept in %s%c\n", here.folder.c_str(),
                  here.files->separator);
      return 0;
    case RecordState::kept:
      std::printf("Record: level %d, reached %s\nIts run: %s\nWatch it: asteroides --replay %s\n",
                  static_cast<int>(kept.level), kept.date.empty() ? "(no date)" : kept.date.c_str(),
                  keysPath.c_str(), here.word(keysPath).c_str());
      return 0;
    case RecordState::unreadable:
    case RecordState::corrupt:
      break;
  }
  say(why);
  return 1;
}
