// The record in the player's state folder, as the XDG base directories put
// it: $XDG_STATE_HOME/asteroides/, else ~/.local/state/asteroides/. What the
// record is, how it is written and read back, and what the run says at its
// end are vt/RecordKeeping.h's, shared with the Windows console; here is the
// POSIX file system under it: files written beside and synced, rename, the
// folder synced after it, and an fcntl lock on the folder's lock file.
#pragma once

#include <string>

#include "vt/RecordKeeping.h"

// The folder records live in, from the values of XDG_STATE_HOME and HOME
// (null when unset); empty when neither is an absolute path.
std::string recordsFolder(const char* stateHome, const char* home);

// The POSIX file system, as vt/RecordKeeping.h asks for it: the folder made
// 0700, as the base directories ask, the files with the umask's modes.
extern const RecordFiles posixRecordFiles;

// readRecordIn and keepRecordIn on the POSIX file system.
RecordState readRecord(const std::string& folder, KeptRecord& record, std::string& why);
Keeping keepRecord(const std::string& folder,
                   const RunLevel& run,
                   const std::string& keys,
                   const std::string& date,
                   std::string& why);

// (recordsEnd, vt/RecordKeeping.h, and --records, TVshowRecords in
// vt/Options.h, are defined here for the terminal.)
