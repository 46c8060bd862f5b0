// The record in the player's state folder, as the XDG base directories put
// it: $XDG_STATE_HOME/asteroides/, else ~/.local/state/asteroides/. Two
// files: `record`, a few lines of text (the level, when it was reached, the
// program's version, and the length and hash of its recording), and
// `record.keys`, the recording of the run up to the frame that reached the
// level (common/RunLevel.h says why), which --replay plays.
//
// Written so that nothing is ever half a record: both files are written
// whole beside the others and synced, then renamed into place, the text
// first (the rename that commits), then the recording. A program that dies
// between the two leaves the new recording under its temporary name, and
// the next one to look finishes the rename, since the text says which
// recording is its. Two programs ending at once each take the folder's lock,
// read the record again, compare, and only then write.
#pragma once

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

// The folder records live in, from the values of XDG_STATE_HOME and HOME
// (null when unset); empty when neither is an absolute path.
std::string recordsFolder(const char* stateHome, const char* home);

// The text file, and reading it back: false for anything that is not one.
std::string formatRecord(const KeptRecord& record);
bool parseRecord(const std::string& text, KeptRecord& record);
uint64_t recordingSum(const std::string& keys);  // FNV-1a, 64 bits

enum class RecordState : uint8_t {
  none,        // no record yet
  kept,        // read, and its recording is the one it names
  unreadable,  // the file is there and cannot be read
  corrupt,     // not a record, or its recording is missing or not its own
};

// The record in `folder`, read under the folder's lock; `why` says what is
// wrong when it is unreadable or corrupt.
RecordState readRecord(const std::string& folder, KeptRecord& record, std::string& why);

enum class Keeping : uint8_t { kept, notHigher, failed };

// Keeps the run as the record when it is a new one (common/RunLevel.h):
// `keys` is the run's whole recording, of which the first `run.reachedAt`
// bytes are kept; `date` is when the level was reached. Creates the folder
// (0700, as the base directories ask) and writes with the umask's modes. A
// record that cannot be read is never replaced: it may be another version's.
// On `failed`, `why` names the problem and the record is as it was.
Keeping keepRecord(const std::string& folder,
                   const RunLevel& run,
                   const std::string& keys,
                   const std::string& date,
                   std::string& why);

// The text of a path as a shell reads it: as it is where that is safe,
// else in single quotes. Control characters show as \xNN.
std::string shellWord(const std::string& path);

// The running program's side. recordsStart, from main before the terminal is
// set up, follows `*level` in every frame from then on, unless --no-records;
// the terminal host calls recordsFrame with each frame's recorded byte, and
// recordsEnd once the terminal is restored after q: the record is kept, and
// at most one line goes to standard error, never to standard output.
void recordsStart(const int32_t* level);
void recordsFrame(char recorded, bool fromRecording);
void recordsEnd();

// (--records: TVshowRecords, vt/Options.h, prints the record, its date and
// its recording's path.)
