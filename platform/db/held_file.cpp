// A database file held alone, its compaction into a passing file and the
// compacted pages written back into it (see held_file.h).
#include "platform/db/held_file.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "platform/app/save_file.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/jet_functions.h"

namespace fs = std::filesystem;

namespace vx::db {

namespace {

// The failure of a statement of `db` as the layer's error.
[[noreturn]] void Fail(sqlite3* db, int rc, const std::string& sql) {
  RaiseSqlite(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), sql, SystemCause(db, rc));
}

// A disk without room for the compaction is the compaction's own failure;
// every other keeps its number and cause.
[[noreturn]] void RaiseCompactionFailure(const DbError& e) {
  if (e.DiskFull()) throw DbError(err::CompactFailed, ErrorText(err::CompactFailed, e.Description()), e.SystemError());
  throw e;
}

// A raw connection of its own to a file only this process touches (a
// passing file): nothing of the layer's (no lock file, no links).
class RawFile {
 public:
  RawFile(const std::string& path, int flags) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) Fail(db_, rc, {});
    sqlite3_extended_result_codes(db_, 1);
  }
  ~RawFile() { sqlite3_close_v2(db_); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

void TakeEngineLockAlone(sqlite3* db, const std::string& path) {
  // In this mode the connection keeps every lock it takes until it closes;
  // the first write transaction takes the file's exclusive lock, which no
  // other connection is granted while it reads or writes, nor this one
  // while another has the file open (in log mode each keeps a lock of its
  // own on it for as long as it is open).
  char* message = nullptr;
  int rc = sqlite3_exec(db, "PRAGMA main.locking_mode = EXCLUSIVE", nullptr, nullptr, &message);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc == SQLITE_OK) return;
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  const int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) Raise(err::ExclusivelyLocked, path);
  Fail(db, rc, "BEGIN EXCLUSIVE");
}

bool RemoveDatabaseFiles(const std::string& path, std::pair<std::string, int>* refused) {
  bool removed = true;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const std::string file = path + suffix;
    if (app::RemoveOwnFile(file)) continue;
    if (removed && refused) *refused = {file, errno};
    removed = false;
  }
  return removed;
}

struct HeldDatabaseFile::Impl {
  Database db;
  std::string path;
  std::string connect;
};

HeldDatabaseFile::HeldDatabaseFile(HeldDatabaseFile&&) noexcept = default;
HeldDatabaseFile& HeldDatabaseFile::operator=(HeldDatabaseFile&& other) noexcept {
  if (this != &other) {
    Release();
    impl_ = std::move(other.impl_);
  }
  return *this;
}
HeldDatabaseFile::~HeldDatabaseFile() { Release(); }

HeldDatabaseFile HeldDatabaseFile::Hold(const std::string& path, const std::string& connect) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->connect = connect;
  // The lock file first: no program of ours opens the file from here on.
  impl->db = Database::Open(path, true, false, connect);
  // The files its links name are let go (a front end attaches the data
  // file), so that the hold of each is this file's alone.
  Connection& c = *impl->db.Shared();
  c.DetachLinks();
  try {
    TakeEngineLockAlone(c.db, path);
  } catch (...) {
    impl->db.Close();
    throw;
  }
  HeldDatabaseFile held;
  held.impl_ = std::move(impl);
  return held;
}

const std::string& HeldDatabaseFile::Path() const {
  if (!impl_) Raise(err::ObjectClosed);
  return impl_->path;
}

void HeldDatabaseFile::CompactInto(const std::string& copy) {
  if (!impl_) Raise(err::ObjectClosed);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(copy, ec))) Raise(err::DatabaseExists);
  const fs::path parent = fs::path(copy).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) Raise(err::PathNotFound, copy);
  // A damaged file is not compacted: the copy would carry what the damage
  // left of it as good rows, or lose them, and then replace the file.
  if (!impl_->db.PassesCheck()) Raise(err::Damaged, impl_->path);
  sqlite3* db = impl_->db.Handle();
  try {
    sqlite3_stmt* vacuum = nullptr;
    int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &vacuum, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(vacuum, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(vacuum);
    sqlite3_finalize(vacuum);
    if (rc != SQLITE_DONE) Fail(db, sqlite3_extended_errcode(db), "VACUUM INTO");
    // The copy takes the password the connect text names.
    RawFile out(copy, SQLITE_OPEN_READWRITE);
    RegisterJetFunctions(out.Handle());
    SetPassword(out.Handle(), ConnectValue(impl_->connect, "pwd"));
  } catch (const DbError& e) {
    RemoveDatabaseFiles(copy);
    RaiseCompactionFailure(e);
  } catch (...) {
    RemoveDatabaseFiles(copy);
    throw;
  }
}

std::optional<DbError> HeldDatabaseFile::TakeContentsOf(const std::string& copy) {
  if (!impl_) Raise(err::ObjectClosed);
  std::error_code ec;
  if (!fs::is_regular_file(copy, ec)) Raise(err::FileNotFound, copy);
  sqlite3* db = impl_->db.Handle();
  try {
    // The passing file, in rollback-journal mode, is only read: nothing is
    // made beside it.
    RawFile in(copy, SQLITE_OPEN_READONLY);
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", in.Handle(), "main");
    if (!backup) Fail(db, sqlite3_extended_errcode(db), "backup");
    int rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) rc = finished;
    if (rc != SQLITE_OK && rc != SQLITE_DONE) Fail(db, sqlite3_extended_errcode(db), "backup");
  } catch (const DbError& e) {
    RaiseCompactionFailure(e);
  }
  // Committed: the file holds the copy. The log into the file: the file
  // shrinks to the copy's size, and nothing of the compaction is left in a
  // log beside it. Where that fails the log keeps the copy, and the failure
  // is the caller's to tell, not a failure of the write-back.
  int logFrames = -1, copiedFrames = -1;
  if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames) == SQLITE_OK)
    return std::nullopt;
  try {
    Fail(db, sqlite3_extended_errcode(db), "PRAGMA wal_checkpoint");
  } catch (const DbError& e) {
    return e;
  }
}

void HeldDatabaseFile::Release() {
  if (!impl_) return;
  impl_->db.Close();
  impl_.reset();
}

}  // namespace vx::db
