#pragma once
// The lock file kept beside an open database: the database's path with its
// last three characters replaced by "ldb". Its first line lists, separated by
// blanks, a machine name and a user name for every connection that holds the
// database open (the start-up's 3356 message reads it). The lines after it
// are this program's own: one "pid mode token" line per holder, in the same
// order, so that entries left by a program that died can be dropped.
//
// Who holds the database is decided by the operating system, not by the
// text: every holder keeps the lock file open with a shared flock (an
// exclusive one for an exclusive open), so a holder that dies releases its
// hold at once, and a damaged text can never block an opening.
#include <string>
#include <utility>
#include <vector>

namespace vx::db {

struct LockHolder {
  std::string machine;
  std::string user;
  long pid = 0;  // 0 when unknown (a line written by another program)
  bool exclusive = false;
};

// The lock file's path for a database path.
std::string LockFilePath(const std::string& databasePath);

// This connection's hold on a database; releases it when destroyed.
class DatabaseLock {
 public:
  DatabaseLock() = default;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  ~DatabaseLock() { Release(); }

  // Becomes a holder of the database. Raises DbError 3356 when another
  // holder has it exclusively, or when `exclusive` is asked while anyone
  // else holds it; 70 when the lock file cannot be written; 3055 when the
  // lock file's name is a symbolic link and 3050 when the file has another
  // name (neither is rewritten).
  void Acquire(const std::string& databasePath, bool exclusive);
  // Turns this exclusive hold into a shared one without letting go of the
  // database, so that no other opener can take it in between; the entry
  // says so. A shared hold stays as it is.
  void Share();
  // Removes this holder's entry; the file goes when no holder is left.
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
  long token_ = 0;
};

// Reads the holders listed in a lock file (a missing or unreadable file
// gives none). Used by tests and by the start-up message.
std::vector<LockHolder> ReadLockFile(const std::string& lockPath);

// Removes the lock file of a database that nobody holds (one left by a
// program that was killed while it held the database); true when removed.
// A lock file a holder still keeps stays, and so does a symbolic link at its
// name.
bool RemoveStaleLockFile(const std::string& databasePath);

// This machine's and user's names as written into lock files.
std::string MachineName();
std::string UserName();

}  // namespace vx::db
