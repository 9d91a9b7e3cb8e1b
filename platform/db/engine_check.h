#pragma once
// SQLite's own check of a database file (PRAGMA integrity_check, or
// quick_check: every page and its structure, not each index against its
// table), stopped at its first finding. The layer's connection asks it of
// its open file; a copy's thread asks it of a copy written whole, on a
// connection of its own.
struct sqlite3;

namespace vx::db {

enum class CheckVerdict {
  Passes,   // the check says "ok"
  Damaged,  // a finding, or a file the engine finds damaged or no database
  Stopped,  // interrupted (sqlite3_interrupt) before its end
  Failed,   // it could not run (a disk that fails …)
};

struct CheckOutcome {
  CheckVerdict verdict;
  int code;  // the engine's result code of the check's step
};

// Runs the check on the main database of `db`. Reads only.
CheckOutcome RunEngineCheck(sqlite3* db, bool quick);

}  // namespace vx::db
