// The record in the player's local application data: %LOCALAPPDATA%\asteroides\.
// What the record is, how it is written and read back, and what the run
// says at its end are vt/RecordKeeping.h's, shared with the terminal; here
// is the Windows file system under it: files written beside and flushed,
// MoveFileExW with write-through, and a LockFileEx lock on the folder's
// lock file.
#pragma once

#include <string>

#include "vt/RecordKeeping.h"

// The folder records live in, from the value of LOCALAPPDATA (UTF-8, null
// when unset); empty when it is not an absolute path.
std::string windowsRecordsFolder(const char* localAppData);

extern const RecordFiles windowsRecordFiles;

// (recordsEnd, vt/RecordKeeping.h, and --records, TVshowRecords in
// vt/Options.h, are defined here for the Windows console.)
