/*
 * Gives the shared record keeping its Windows file system, as one table of functions that it calls
 * back through. recordsEnd and TVshowRecords each go through here(), which works the folder out
 * from LOCALAPPDATA afresh and hands it over with that table. Paths and messages are UTF-8 outside
 * and become UTF-16 only around the system calls. Nothing is kept here between calls: the lock's
 * handle travels with the caller.
 */
#include "win/Records.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "vt/Options.h"

namespace {

// The first call measures and the second fills. The length is passed, so no terminating null is
// counted. Empty text returns early because the conversion call fails on a length of 0.
std::wstring wide(const std::string& text) {
  if (text.empty()) {
    return L"";
  }
  int count =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count);
  return result;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) {
    return "";
  }
  int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(count), '\0');
  // For CP_UTF8 the two default-character arguments must be null, or the call fails.
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count,
                      nullptr, nullptr);
  return result;
}

// The system's words for an error, on one line.
std::string errorText(DWORD error) {
  // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the cast
  // below; LocalFree must release it.
  wchar_t* message = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length > 0 && message != nullptr) {
    text = narrow(std::wstring(message, length));
  }
  if (message != nullptr) {
    LocalFree(message);
  }
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied", fit to follow a path and a colon.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "error " + std::to_string(error) : text;
}

// Either the file or a folder above it is absent. readWhole reports that apart from a failure and
// leaves `why` alone.
bool missingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

FileRead readWhole(const std::string& path,
                   std::size_t most,
                   std::string& bytes,
                   std::string& why) {
  bytes.clear();
  // Shared every way: a reader never stops another program's move.
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (missingError(error)) {
      return FileRead::missing;
    }
    why = errorText(error);
    return FileRead::failed;
  }
  char buffer[65536];
  FileRead result = FileRead::whole;
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
      why = errorText(GetLastError());
      result = FileRead::failed;
      break;
    }
    if (count == 0) {
      break;
    }
    bytes.append(buffer, count);
    // Checked after appending, so a file of exactly `most` bytes is whole, and `bytes` can pass
    // the limit by up to one buffer. On tooLarge or failed it holds the part read so far.
    if (bytes.size() > most) {
      result = FileRead::tooLarge;
      break;
    }
  }
  CloseHandle(file);
  return result;
}

// Empties a file already there, and deletes it on failure, so no half-written file stays behind
// under this name.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& why) {
  const std::wstring name = wide(path);
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = path + ": " + errorText(GetLastError());
    return false;
  }
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  DWORD problem = 0;
  while (left > 0 && problem == 0) {
    DWORD chunk = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, at, chunk, &written, nullptr)) {
      problem = GetLastError();
    } else if (written == 0) {
      // A write that succeeds with 0 bytes would repeat this loop for ever, so it counts as a full
      // disk.
      problem = ERROR_DISK_FULL;
    }
    at += written;
    left -= written;
  }
  // A full disk may show itself only here, when the data is written out.
  if (problem == 0 && !FlushFileBuffers(file)) {
    problem = GetLastError();
  }
  // CloseHandle stands first in the condition so that it runs after an earlier problem too, whose
  // code is kept. The file was opened unshared, so it must be closed before DeleteFileW can remove
  // it.
  if (!CloseHandle(file) && problem == 0) {
    problem = GetLastError();
  }
  if (problem != 0) {
    DeleteFileW(name.c_str());
    why = path + ": " + errorText(problem);
    return false;
  }
  return true;
}

// Replaces `to` in one step, and returns once the move is on the disk.
bool moveWhole(const std::string& from, const std::string& to, std::string& why) {
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = to + ": " + errorText(GetLastError());
    return false;
  }
  return true;
}

void removeFile(const std::string& path) {
  DeleteFileW(wide(path).c_str());
}

// Only a definite "not found" means no: a path that exists but may not be looked at counts as
// existing.
bool pathExists(const std::string& path) {
  return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES ||
         !missingError(GetLastError());
}

// Creates the folder and those above it that are missing, from the first
// separator after the drive's (C:\) or the share's (\\server\share\) root.
bool makeFolders(const std::string& folder, std::string& why) {
  // 3 skips a drive's root: in C:\Users\me the search starts at the U, finds the separator at 8
  // and makes C:\Users first.
  std::size_t start = 3;
  if (folder.rfind("\\\\", 0) == 0) {
    std::size_t server = folder.find('\\', 2);
    start = server == std::string::npos ? folder.size() : folder.find('\\', server + 1);
    if (start == std::string::npos) {
      start = folder.size();
    }
  }
  for (std::size_t at = folder.find('\\', start);; at = folder.find('\\', at + 1)) {
    std::string part = folder.substr(0, at);
    if (!CreateDirectoryW(wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      why = part + ": " + errorText(GetLastError());
      return false;
    }
    // The last pass has no separator left, so `part` was the whole folder. Leave before the step:
    // npos + 1 wraps to 0 and would start the search over.
    if (at == std::string::npos) {
      break;
    }
  }
  // ERROR_ALREADY_EXISTS also comes when a plain file has the name, so the end result is checked
  // to be a folder.
  DWORD attributes = GetFileAttributesW(wide(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    why = folder + ": " + errorText(ERROR_DIRECTORY);
    return false;
  }
  return true;
}

// An exclusive lock on the whole lock file, waited for; closing the file
// lets it go. A lock the file system refuses is no lock, and no failure.
void* lockFolder(const std::string& lockPath, bool create, std::string& why) {
  HANDLE file = CreateFileW(wide(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = lockPath + ": " + errorText(GetLastError());
    return nullptr;
  }
  // Offset 0 and the largest length cover any file size; a range may pass the end, so an empty
  // lock file works.
  OVERLAPPED whole = {};
  LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
  return file;
}

void unlockFolder(void* lock) {
  HANDLE file = static_cast<HANDLE>(lock);
  OVERLAPPED whole = {};
  // The range must be the one lockFolder locked. Unlocking before the close frees it at once, not
  // when the system gets to it.
  UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(file);
}

std::string localAppData() {
  DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size == 0) {
    return "";
  }
  std::wstring value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size);
  // `size` counts the terminating null, `length` does not: a value of 8 characters gives 9, then
  // 8. Had the value grown between the calls, `length` would be the larger size needed, and the
  // result is empty.
  value.resize(length < size ? length : 0);
  return narrow(value);
}

RecordsHere here() {
  const std::string value = localAppData();
  return {&windowsRecordFiles, windowsRecordsFolder(value.empty() ? nullptr : value.c_str()),
          "LOCALAPPDATA names no folder", windowsWord};
}

}  // namespace

// Filled by position, so the order must follow RecordFiles' fields.
const RecordFiles windowsRecordFiles = {'\\',        readWhole,  writeWhole,
                                        moveWhole,   removeFile, pathExists,
                                        makeFolders, lockFolder, unlockFolder};

std::string windowsRecordsFolder(const char* localAppData) {
  if (localAppData == nullptr) {
    return "";
  }
  std::string folder = localAppData;
  for (char& c : folder) {
    if (c == '/') {
      c = '\\';
    }
  }
  // A drive's root (C:\) or a share's (\\server\share): a relative path
  // would put the record wherever the program was started.
  bool drive = folder.size() >= 3 &&
               ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
               folder[1] == ':' && folder[2] == '\\';
  // C:folder and \folder fail both tests, as they depend on the current folder or drive.
  bool share = folder.size() > 2 && folder[0] == '\\' && folder[1] == '\\';
  if (!drive && !share) {
    return "";
  }
  while (folder.size() > 3 && folder.back() == '\\') {
    folder.pop_back();
  }
  return folder + (folder.back() == '\\' ? "" : "\\") + "asteroides";
}

void recordsEnd() {
  recordsEndIn(here());
}

int TVshowRecords() {
  return showRecordsIn(here());
}
