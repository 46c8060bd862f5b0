// The record as every host with a file system keeps it, written once: two
// files in the player's state folder (the host says where), `record`, a few
// lines of text (the level, when it was reached, the program's version, and
// the length and hash of its recording), and `record.keys`, the recording of
// the run up to the frame that reached the level (common/RunLevel.h says
// why), which --replay plays.
//
// Written so that nothing is ever half a record: both files are written
// whole beside the others and synced, then moved into place, the text first
// (the move that commits), then the recording. A program that dies between
// the two leaves the new recording under its temporary name, and the next
// one to look finishes the move, since the text says which recording is its.
// Two programs ending at once each take the folder's lock, read the record
// again, compare, and only then write.
//
// What is the system's (reading, writing, moving and locking files) each
// host gives as a `RecordFiles` (host/Records.cpp, win/Records.cpp); the rest
// is here, with no platform header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/RunLevel.h"

struct KeptRecord {
  int32_t level = 0;    // 1 or more
  std::string date;     // when the level was reached: UTC, as 2027-01-04T12:53:06Z
  std::string version;  // of the program that reached it
  uint64_t frames = 0;  // bytes of its recording
  uint64_t sum = 0;     // the recording's hash (recordingSum)
};

// The text file, and reading it back: false for anything that is not one.
std::string formatRecord(const KeptRecord& record);
bool parseRecord(const std::string& text, KeptRecord& record);
uint64_t recordingSum(const std::string& keys);  // FNV-1a, 64 bits

// The text of a path as a POSIX shell reads it: as it is where that is
// safe, else in single quotes. Control characters show as \xNN.
std::string shellWord(const std::string& path);
// As the Windows command prompt and PowerShell read it: as it is where that
// is safe, else in double quotes (which no Windows file name holds).
std::string windowsWord(const std::string& path);

enum class FileRead : uint8_t {
  whole,     // every byte read
  missing,   // no such file
  tooLarge,  // more than the most asked for
  failed,    // there, and cannot be read: `why` says why
};

// A host's file system, as the records need it. Paths are UTF-8.
struct RecordFiles {
  char separator;  // between a folder and its files' names
  // Reads the whole file, up to `most` bytes.
  FileRead (*read)(const std::string& path, std::size_t most, std::string& bytes, std::string& why);
  // Writes a new file whole and syncs it, with the system's default mode;
  // on failure removes what was written, and `why` names the problem.
  bool (*write)(const std::string& path, const std::string& bytes, std::string& why);
  // Moves `from` onto `to`, replacing it in one step, and makes the move
  // durable.
  bool (*move)(const std::string& from, const std::string& to, std::string& why);
  void (*remove)(const std::string& path);
  bool (*exists)(const std::string& path);
  // Creates the folder and those above it that are missing (only the
  // user's to read, where the system says so).
  bool (*makeFolder)(const std::string& folder, std::string& why);
  // Takes the folder's lock on its lock file, waiting for it; null, with
  // `why`, where the lock file cannot be opened (or, without `create`, is
  // not there). The lock goes with `unlock`.
  void* (*lock)(const std::string& lockPath, bool create, std::string& why);
  void (*unlock)(void* lock);
};

enum class RecordState : uint8_t {
  none,        // no record yet
  kept,        // read, and its recording is the one it names
  unreadable,  // the file is there and cannot be read
  corrupt,     // not a record, or its recording is missing or not its own
};

// The record in `folder`, read under the folder's lock; `why` says what is
// wrong when it is unreadable or corrupt.
RecordState readRecordIn(const RecordFiles& files,
                         const std::string& folder,
                         KeptRecord& record,
                         std::string& why);

enum class Keeping : uint8_t { kept, notHigher, failed };

// Keeps the run as the record when it is a new one (common/RunLevel.h):
// `keys` is the run's whole recording, of which the first `run.reachedAt`
// bytes are kept; `date` is when the level was reached. Creates the folder.
// A record that cannot be read is never replaced: it may be another
// version's. On `failed`, `why` names the problem and the record is as it
// was.
Keeping keepRecordIn(const RecordFiles& files,
                     const std::string& folder,
                     const RunLevel& run,
                     const std::string& keys,
                     const std::string& date,
                     std::string& why);

// The running program's side, the same on every host. recordsStart, from
// main before the console or terminal is set up, follows `*level` in every
// frame from then on, unless --no-records; the host's spine calls
// recordsFrame with each frame's recorded byte, and recordsEnd once the
// terminal is restored after q (each host defines it, with recordsEndIn).
void recordsStart(const int32_t* level);
void recordsFrame(char recorded, bool fromRecording);
void recordsEnd();

// Where a host keeps the records, and how it writes a path for its shell.
struct RecordsHere {
  const RecordFiles* files;
  std::string folder;       // empty: the host found none
  const char* noFolderWhy;  // why, when there is none: "LOCALAPPDATA is not set"
  std::string (*word)(const std::string& path);
};

// The end of the run: the record kept, and at most one line on standard
// error, never on standard output.
void recordsEndIn(const RecordsHere& here);
// --records: the record, its date and its recording's path on standard
// output; the status to exit with.
int showRecordsIn(const RecordsHere& here);
