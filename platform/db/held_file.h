#pragma once
// A database file held alone: this program's lock file held exclusively and
// SQLite's own exclusive lock, on a connection of its own, from the moment
// it is taken until it is let go. Another program of ours is kept out by
// the lock file, any SQLite connection (a plain SQLite program's included)
// by the engine's lock: one that has the file open cannot let the hold be
// taken, and one that comes later can neither read nor write the file until
// the hold goes. The compaction works under it: it checks the file, compacts
// it into a passing file and writes the compacted pages back into the file
// itself, as one transaction. The file keeps its name and its inode, so a
// program that opened it before the hold (and waited) reads the compacted
// file afterwards: nothing replaces a file another connection has open.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/db/error.h"

struct sqlite3;

namespace vx::db {

class HeldDatabaseFile {
 public:
  HeldDatabaseFile() = default;
  HeldDatabaseFile(HeldDatabaseFile&&) noexcept;
  HeldDatabaseFile& operator=(HeldDatabaseFile&&) noexcept;
  HeldDatabaseFile(const HeldDatabaseFile&) = delete;
  HeldDatabaseFile& operator=(const HeldDatabaseFile&) = delete;
  ~HeldDatabaseFile();

  // Takes the hold of the database `path`, opened with the connect text's
  // password. Raises what Database::Open raises (3024, 3343, 3031 …), and
  // 3356 when another holder of ours has the file, or any other connection
  // of any program has it open (SQLite's lock, waited for as long as the
  // layer waits for a busy file). The connection attaches no other file.
  static HeldDatabaseFile Hold(const std::string& path, const std::string& connect);

  bool Held() const { return impl_ != nullptr; }
  const std::string& Path() const;

  // Compacts the held file into the new file `copy` (VACUUM INTO), which
  // carries the connect text's password, in rollback-journal mode. 3204
  // when `copy` exists (a folder too), 76 when its folder is missing, 3049
  // when the held file fails SQLite's check (nothing is written), 3799 when
  // the disk has no room; any other failure keeps its number and cause. No
  // copy, and nothing beside it, is left after a failure.
  void CompactInto(const std::string& copy);

  // Writes the database `copy` into the held file as one transaction
  // (SQLite's backup interface, through the file's write-ahead log), then
  // moves the log into the file, which ends the file at the copy's size.
  // A failure before the transaction is committed (3799 a disk without
  // room, 3043 a disk that fails …), or a kill, leaves the file as it was,
  // its log holding nothing SQLite takes into it: the failure is raised.
  // From the commit on the file holds the copy, whatever comes after (a kill
  // too): a failure to move the log into the file is then not raised but
  // given back, the log staying beside the file with the copy until SQLite
  // moves it in (at a later checkpoint: the close of the file's last
  // connection at the latest). Nothing is given back when the log is in the
  // file.
  std::optional<DbError> TakeContentsOf(const std::string& copy);

  // Lets the file go (also when destroyed).
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Takes SQLite's own exclusive lock of the main database of `db` and keeps
// it until the connection closes (locking mode EXCLUSIVE): 3356 with `path`
// when another connection has the file open or in use; the engine's error
// for any other failure (a damaged header …).
void TakeEngineLockAlone(sqlite3* db, const std::string& path);

// Removes `path` and the files SQLite keeps beside it (-journal, -wal,
// -shm) that are plain files of one name (app::RemoveOwnFile). Anything
// else at one of those names (a folder, a symbolic link, a second name of a
// file) stays as it is: false then, with the first such name and why
// (errno) in `refused` when given.
bool RemoveDatabaseFiles(const std::string& path, std::pair<std::string, int>* refused = nullptr);

}  // namespace vx::db
