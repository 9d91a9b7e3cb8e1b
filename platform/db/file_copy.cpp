// Copying a database file out and putting a copy back, each under an
// exclusive hold of the file (see file_copy.h).
#include "platform/db/file_copy.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/lock_file.h"

namespace fs = std::filesystem;

namespace vx::db {

namespace {

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix, ignored);
}

}  // namespace

void CopyDatabaseFile(const std::string& source, const std::string& destination, const std::string& connect) {
  Database src = Database::Open(source, true, false, connect);
  const std::string part = destination + ".part";
  RemoveQuietly(part);
  sqlite3* dst = nullptr;
  int rc = sqlite3_open_v2(part.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src.Handle(), "main");
    rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(dst);
    if (backup && sqlite3_backup_finish(backup) != SQLITE_OK && rc == SQLITE_DONE) rc = sqlite3_errcode(dst);
    // The copy keeps no log of its own: it is the one file.
    if (rc == SQLITE_DONE) rc = sqlite3_exec(dst, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
  }
  const std::string message = dst ? sqlite3_errmsg(dst) : sqlite3_errstr(rc);
  if (sqlite3_close(dst) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR;
  src.Close();
  std::error_code ec;
  if (rc == SQLITE_OK) fs::rename(part, destination, ec);
  if (rc != SQLITE_OK || ec) {
    RemoveQuietly(part);
    Raise(err::DiskOrNetwork, ec ? ec.message() : message);
  }
}

void RestoreDatabaseFile(const std::string& copy, const std::string& target) {
  std::error_code ec;
  if (!fs::is_regular_file(copy, ec)) Raise(err::FileNotFound, copy);
  DatabaseLock hold;
  hold.Acquire(target, true);
  // Changes committed to the target but still in its log are written into
  // it and the log goes: a log left beside the copy would be read into it.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const std::string part = target + ".part";
  RemoveQuietly(part);
  fs::copy_file(copy, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(part, target, ec);
  if (ec) {
    RemoveQuietly(part);
    Raise(err::DiskOrNetwork, ec.message());
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(target + suffix, ec);
}

}  // namespace vx::db
