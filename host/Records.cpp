/*
 * Supplies the POSIX file operations that the shared record keeping calls through the
 * posixRecordFiles table, and picks the folder the record lives in. The public functions only pass
 * that table, and where needed the folder from the environment, on to the shared code. Operations
 * that can fail report through a result and a reason in why, and none of them exits.
 */
#include "host/Records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "vt/Options.h"

namespace {

// Clears bytes first. A missing file is a result of its own and leaves why untouched; after failed
// or tooLarge, bytes may hold part of the file.
FileRead readWhole(const std::string& path,
                   std::size_t most,
                   std::string& bytes,
                   std::string& why) {
  bytes.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return FileRead::missing;
    }
    why = std::strerror(errno);
    return FileRead::failed;
  }
  char buffer[65536];
  FileRead result = FileRead::whole;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      why = std::strerror(errno);
      result = FileRead::failed;
      break;
    }
    if (n == 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A file of exactly most bytes is still whole; one byte more is too large.
    if (bytes.size() > most) {
      result = FileRead::tooLarge;
      break;
    }
  }
  close(fd);
  return result;
}

// Replaces whatever the path holds, and returns true only once the data is synced and the file
// closed.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& why) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  int problem = 0;
  // One write may take only part of the data: if 4096 of 10000 bytes go out, the loop resumes at
  // the 4097th with 5904 left. An interrupted write is simply tried again.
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
  // The file is closed in every case, but an earlier error is the one reported.
  if (close(fd) != 0 && problem == 0) {
    problem = errno;
  }
  if (problem != 0) {
    // A file cut short is removed, so that it cannot be read back later as a whole one.
    unlink(path.c_str());
    why = path + ": " + std::strerror(problem);
    return false;
  }
  return true;
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // A bare name lies in the current folder, hence "."; "/a/b" gives "/a".
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A rename is on the disk once its folder is synced.
bool renameSynced(const std::string& from, const std::string& to, std::string& why) {
  if (rename(from.c_str(), to.c_str()) != 0) {
    why = to + ": " + std::strerror(errno);
    return false;
  }
  // The rename has already taken effect, so a folder that cannot be opened or synced does not turn
  // success into failure.
  int fd = open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

void removeFile(const std::string& path) {
  unlink(path.c_str());
}

bool pathExists(const std::string& path) {
  struct stat status;
  // Only ENOENT counts as absent. Another error, such as a folder that may not be searched, counts
  // as present.
  return stat(path.c_str(), &status) == 0 || errno != ENOENT;
}

bool makeFolders(const std::string& folder, std::string& why) {
  // Makes each level in turn, starting the search at 1 to skip the root's slash: "/a/b" makes
  // "/a", then "/a/b". Levels already there are kept as they are.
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
  // EEXIST above may also have meant a plain file of that name, so the end result is checked.
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    why = folder + ": " + std::strerror(ENOTDIR);
    return false;
  }
  return true;
}

// A whole-file write lock on the lock file, waited for; closing the file
// lets it go. A lock the file system refuses is no lock, and no failure.
struct PosixLock {
  int fd;
};

// Null means the lock file could not be opened, which includes a missing one when create is false.
// Otherwise the caller owns the handle and gives it to unlockFolder once.
void* lockFolder(const std::string& lockPath, bool create, std::string& why) {
  int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (fd < 0) {
    why = lockPath + ": " + std::strerror(errno);
    return nullptr;
  }
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (fcntl(fd, F_SETLKW, &lock) != 0 && errno == EINTR) {
  }
  return new PosixLock{fd};
}

void unlockFolder(void* lock) {
  auto* held = static_cast<PosixLock*>(lock);
  // POSIX drops a process's locks on a file when it closes any descriptor of that file, so the
  // lock file must not be opened and closed elsewhere while the lock is held.
  close(held->fd);
  delete held;
}

// Reads the environment anew at each call. The folder is empty when neither variable gives an
// absolute path.
RecordsHere here() {
  return {&posixRecordFiles, recordsFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
          "neither XDG_STATE_HOME nor HOME names a folder", shellWord};
}

}  // namespace

// Filled by position, so the order has to follow the members of RecordFiles.
const RecordFiles posixRecordFiles = {'/',        readWhole,   writeWhole, renameSynced, removeFile,
                                      pathExists, makeFolders, lockFolder, unlockFolder};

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

RecordState readRecord(const std::string& folder, KeptRecord& record, std::string& why) {
  return readRecordIn(posixRecordFiles, folder, record, why);
}

Keeping keepRecord(const std::string& folder,
                   const RunLevel& run,
                   const std::string& keys,
                   const std::string& date,
                   std::string& why) {
  return keepRecordIn(posixRecordFiles, folder, run, keys, date, why);
}

void recordsEnd() {
  recordsEndIn(here());
}

int TVshowRecords() {
  return showRecordsIn(here());
}
