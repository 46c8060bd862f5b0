#include "host/Records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "vt/Options.h"

#ifndef ASTEROIDES_VERSION
#define ASTEROIDES_VERSION "unknown"
#endif

namespace {

constexpr char kMagic[] = "asteroides record";
constexpr char kText[] = "record";
constexpr char kKeys[] = "record.keys";
constexpr char kLock[] = "record.lock";
constexpr char kTemporary[] = ".tmp";  // beside its file: the same file system, so rename is whole

// Larger than this, a text file is no record; a recording longer than a
// replay can be (Options.cpp) could not be played back.
constexpr std::size_t kLargestText = 4096;
constexpr std::size_t kLargestKeys = 64u << 20;

std::string in(const std::string& folder, const char* name) {
  return folder + "/" + name;
}

// 0 when the whole file is read; else the errno (ENOENT: there is none,
// EFBIG: larger than `most`).
int readWhole(const std::string& path, std::size_t most, std::string& bytes) {
  bytes.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  char buffer[65536];
  int problem = 0;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      problem = errno;
      break;
    }
    if (n == 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > most) {
      problem = EFBIG;
      break;
    }
  }
  close(fd);
  return problem;
}

// Writes the file whole and syncs it, with the umask's mode; on failure
// removes what was written and returns false with `why`.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& why) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  int problem = 0;
  while (left > 0 && problem == 0) {
    ssize_t n = write(fd, at, left);
    if (n > 0) {
      at += n;
      left -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      problem = errno;
    }
  }
  // A full disk may show itself only here, when the data is written out.
  if (problem == 0 && fsync(fd) != 0) {
    problem = errno;
  }
  if (close(fd) != 0 && problem == 0) {
    problem = errno;
  }
  if (problem != 0) {
    unlink(path.c_str());
    why = path + ": " + std::strerror(problem);
    return false;
  }
  return true;
}

// The renames are on the disk once the folder is synced.
void syncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Creates the folder and those above it that are missing.
bool makeFolders(const std::string& folder, std::string& why) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      why = part + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) {
      break;
    }
  }
  struct stat status;
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    why = folder + ": " + std::strerror(ENOTDIR);
    return false;
  }
  return true;
}

// The folder's lock, held while alive: a whole-file write lock on its lock
// file, waited for. Where locks cannot be had (some network file systems)
// the work goes on without, still reading again before it writes.
class FolderLock {
 public:
  FolderLock(const std::string& folder, bool create) {
    fd_ = open(in(folder, kLock).c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd_ < 0) {
      problem_ = errno;
      return;
    }
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (fcntl(fd_, F_SETLKW, &lock) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) {
      close(fd_);  // lets the lock go
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  int problem() const { return problem_; }

 private:
  int fd_ = -1;
  int problem_ = 0;
};

// Reads the record as it stands. With `settle`, a recording left under its
// temporary name by a program that died between its two renames is put in
// place first, when the text names it.
RecordState readUnderLock(const std::string& folder,
                          KeptRecord& record,
                          std::string& why,
                          bool settle) {
  const std::string textPath = in(folder, kText);
  std::string text;
  int problem = readWhole(textPath, kLargestText, text);
  if (problem == ENOENT) {
    return RecordState::none;
  }
  if (problem == EFBIG || (problem == 0 && !parseRecord(text, record))) {
    why = textPath + " is not a record this program can read";
    return RecordState::corrupt;
  }
  if (problem != 0) {
    why = "cannot read " + textPath + ": " + std::strerror(problem);
    return RecordState::unreadable;
  }
  auto matches = [&](const std::string& path) {
    std::string keys;
    return readWhole(path, kLargestKeys, keys) == 0 && keys.size() == record.frames &&
           recordingSum(keys) == record.sum;
  };
  const std::string keysPath = in(folder, kKeys);
  if (matches(keysPath)) {
    return RecordState::kept;
  }
  const std::string pending = keysPath + kTemporary;
  if (settle && matches(pending) && rename(pending.c_str(), keysPath.c_str()) == 0) {
    syncFolder(folder);
    return RecordState::kept;
  }
  why = "the recording " + keysPath + " is missing or is not the one " + textPath + " names";
  return RecordState::corrupt;
}

std::string utcNow() {
  std::time_t now = std::time(nullptr);
  struct tm utc;
  char text[32] = "";
  if (gmtime_r(&now, &utc) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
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

std::string recordsFolder(const char* stateHome, const char* home) {
  // The base directories say a relative path in these is to be ignored.
  if (stateHome != nullptr && stateHome[0] == '/') {
    return std::string(stateHome) + "/asteroides";
  }
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.local/state/asteroides";
  }
  return "";
}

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

RecordState readRecord(const std::string& folder, KeptRecord& record, std::string& why) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0 && errno == ENOENT) {
    return RecordState::none;  // nothing to lock, nothing to read
  }
  FolderLock lock(folder, true);
  return readUnderLock(folder, record, why, lock.problem() == 0);
}

Keeping keepRecord(const std::string& folder,
                   const RunLevel& run,
                   const std::string& keys,
                   const std::string& date,
                   std::string& why) {
  if (run.reachedAt > keys.size()) {
    why = "the run's recording is shorter than the frame that reached its level";
    return Keeping::failed;
  }
  if (!makeFolders(folder, why)) {
    return Keeping::failed;
  }
  FolderLock lock(folder, true);
  if (lock.problem() != 0) {
    why = in(folder, kLock) + ": " + std::strerror(lock.problem());
    return Keeping::failed;
  }
  KeptRecord before;
  switch (readUnderLock(folder, before, why, true)) {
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
  const std::string textPath = in(folder, kText);
  const std::string keysPath = in(folder, kKeys);
  const std::string textNew = textPath + kTemporary;
  const std::string keysNew = keysPath + kTemporary;
  if (!writeWhole(keysNew, proof, why)) {
    return Keeping::failed;
  }
  if (!writeWhole(textNew, formatRecord(record), why)) {
    unlink(keysNew.c_str());
    return Keeping::failed;
  }
  if (rename(textNew.c_str(), textPath.c_str()) != 0) {
    why = textPath + ": " + std::strerror(errno);
    unlink(textNew.c_str());
    unlink(keysNew.c_str());
    return Keeping::failed;
  }
  // Committed: from here the text names the new recording, and the next
  // reader finishes this rename should it not happen.
  syncFolder(folder);
  if (rename(keysNew.c_str(), keysPath.c_str()) != 0) {
    why = keysPath + ": " + std::strerror(errno);
    return Keeping::failed;
  }
  syncFolder(folder);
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

std::string folderHere() {
  return recordsFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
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

void recordsEnd() {
  if (followed == nullptr) {
    return;
  }
  followed = nullptr;  // once
  const std::string folder = folderHere();
  if (folder.empty()) {
    if (run.reached > 0) {
      say("level " + std::to_string(run.reached) +
          " is not kept as a record: neither XDG_STATE_HOME nor HOME names a folder");
    }
    return;
  }
  std::string why;
  if (run.reached == 0) {
    KeptRecord kept;
    RecordState state = readRecord(folder, kept, why);
    if (state == RecordState::unreadable || state == RecordState::corrupt) {
      say(why);
    }
    return;
  }
  switch (keepRecord(folder, run, runKeys, reachedDate, why)) {
    case Keeping::kept:
      say("new record: level " + std::to_string(run.reached) + "; watch it again with " +
          "asteroides --replay " + shellWord(folder + "/" + kKeys));
      break;
    case Keeping::notHigher:
      break;
    case Keeping::failed:
      say("level " + std::to_string(run.reached) + " is not kept as a record: " + why);
      break;
  }
}

int TVshowRecords() {
  const std::string folder = folderHere();
  if (folder.empty()) {
    say("no records: neither XDG_STATE_HOME nor HOME names a folder");
    return 1;
  }
  KeptRecord kept;
  std::string why;
  switch (readRecord(folder, kept, why)) {
    case RecordState::none:
      std::printf("No record yet. Records are kept in %s/\n", folder.c_str());
      return 0;
    case RecordState::kept: {
      const std::string keys = shellWord(folder + "/" + kKeys);
      std::printf("Record: level %d, reached %s\nIts run: %s\nWatch it: asteroides --replay %s\n",
                  static_cast<int>(kept.level), kept.date.empty() ? "(no date)" : kept.date.c_str(),
                  (folder + "/" + kKeys).c_str(), keys.c_str());
      return 0;
    }
    case RecordState::unreadable:
    case RecordState::corrupt:
      break;
  }
  say(why);
  return 1;
}
