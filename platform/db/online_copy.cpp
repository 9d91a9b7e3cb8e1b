// A copy of an open database taken through SQLite's backup interface: the
// connection stays open (and keeps its hold on the file), and the copy holds
// every committed change, those still in the write-ahead log included.
#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "platform/db/connection.h"
#include "platform/db/database.h"

namespace vx::db {

void Database::CopyTo(const std::string& destination) const {
  Connection& c = Conn();
  namespace fs = std::filesystem;
  const std::string part = destination + ".part";
  std::error_code ec;
  fs::remove(part, ec);
  sqlite3* out = nullptr;
  int rc = sqlite3_open_v2(part.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, const std::string& message) {
    if (out) sqlite3_close(out);
    fs::remove(part, ec);
    RaiseSqlite(code, message, destination);
  };
  if (rc != SQLITE_OK) fail(rc, out ? sqlite3_errmsg(out) : sqlite3_errstr(rc));
  // The .part file needs no journal and no flush per page: it only becomes
  // the copy by the rename once it is whole.
  sqlite3_exec(out, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  sqlite3_backup* backup = sqlite3_backup_init(out, "main", c.db, "main");
  if (!backup) fail(sqlite3_extended_errcode(out), sqlite3_errmsg(out));
  rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) fail(rc, sqlite3_errstr(rc));
  rc = sqlite3_close(out);
  out = nullptr;
  if (rc != SQLITE_OK) fail(rc, sqlite3_errstr(rc));
  fs::rename(part, destination, ec);
  if (ec) fail(SQLITE_IOERR, ec.message());
}

}  // namespace vx::db
