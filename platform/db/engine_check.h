#pragma once
// SQLite's own check of a database file (PRAGMA integrity_check, or
// quick_check: every page and its structure, not each index against its
// table), stopped at its first finding. The layer's connection asks it of
// its open file; a copy's thread asks it of a copy written whole, on a
// connection of its own.
#include <mutex>
#include <string>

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

// What stops a check of a file from another thread: the check's connection
// is interrupted (SQLite looks at that between the pages of its walk too).
class CheckStop {
 public:
  // The connection now checking (nullptr: none); false when stopped already.
  bool Watch(sqlite3* db);
  void Stop();
  bool Stopped();

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  bool stopped_ = false;
};

// The whole check of a database file written whole (a copy), on a
// connection of its own that only reads it (a file in rollback-journal mode
// without a journal: nothing is made beside it); its indexes compare texts
// as the layer does. Stopped when `stop` is set meanwhile; Failed when it
// could not be run.
CheckVerdict CheckDatabaseFile(const std::string& file, CheckStop* stop = nullptr);

// SQLite's quick check (every page and its structure) of a database file
// that nothing holds open (a kept copy), opened immutable: no lock, no log
// read, nothing made beside it. Damaged for a finding or a file the engine
// cannot read as a database; Failed when it could not be opened or checked.
CheckVerdict QuickCheckFileAsItStands(const std::string& path);

// Test seam, for the whole process (every thread): holds every check of a
// file made in the background (CheckDatabaseFile with a CheckStop) from now
// until it is let go or the check is stopped, as the check of a large file
// takes its time: a test sees what the program does meanwhile.
void HoldFileChecks(bool hold);

}  // namespace vx::db
