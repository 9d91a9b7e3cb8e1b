#include "platform/db/engine_check.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstring>
#include <exception>

#include "platform/db/engine_file.h"
#include "platform/db/jet_functions.h"

namespace vx::db {

CheckOutcome RunEngineCheck(sqlite3* db, bool quick) {
  sqlite3_stmt* q = nullptr;
  int rc =
      sqlite3_prepare_v2(db, quick ? "PRAGMA main.quick_check(1)" : "PRAGMA main.integrity_check(1)", -1, &q, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(q);
  CheckOutcome outcome{CheckVerdict::Failed, rc};
  if (rc == SQLITE_ROW) {
    const unsigned char* verdict = sqlite3_column_text(q, 0);
    outcome.verdict = verdict && std::strcmp(reinterpret_cast<const char*>(verdict), "ok") == 0 ? CheckVerdict::Passes
                                                                                                : CheckVerdict::Damaged;
  } else if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
    outcome.verdict = CheckVerdict::Damaged;  // a file that cannot be read for its damage does not pass
  } else if ((rc & 0xff) == SQLITE_INTERRUPT) {
    outcome.verdict = CheckVerdict::Stopped;
  }
  sqlite3_finalize(q);
  return outcome;
}

namespace {

// The hold of HoldFileChecks; a check waits on it until it is let go or the
// check is stopped.
struct ChecksHeld {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
};

ChecksHeld& Held() {
  static ChecksHeld held;
  return held;
}

// Waits while the checks are held; false when the check was stopped then.
// Only a check that can be stopped (one in the background) is held.
bool WaitWhileChecksAreHeld(CheckStop* stop) {
  if (!stop) return true;
  ChecksHeld& h = Held();
  std::unique_lock<std::mutex> lock(h.mutex);
  h.changed.wait(lock, [&] { return !h.held || stop->Stopped(); });
  return !stop->Stopped();
}

}  // namespace

void HoldFileChecks(bool hold) {
  ChecksHeld& h = Held();
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    h.held = hold;
  }
  h.changed.notify_all();
}

bool CheckStop::Watch(sqlite3* db) {
  std::lock_guard<std::mutex> lock(mutex_);
  db_ = db;
  return !stopped_;
}

void CheckStop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    if (db_) sqlite3_interrupt(db_);
  }
  // A check held by the test seam is let go (the hold's lock orders this
  // after the check's look at it).
  ChecksHeld& h = Held();
  { std::lock_guard<std::mutex> lock(h.mutex); }
  h.changed.notify_all();
}

bool CheckStop::Stopped() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

CheckVerdict CheckDatabaseFile(const std::string& file, CheckStop* stop) {
  sqlite3* db = nullptr;
  CheckVerdict verdict = CheckVerdict::Failed;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
    if ((stop && !stop->Watch(db)) || !WaitWhileChecksAreHeld(stop)) {
      if (stop) stop->Watch(nullptr);
      sqlite3_close(db);
      return CheckVerdict::Stopped;
    }
    try {
      RegisterJetFunctions(db);
      verdict = RunEngineCheck(db, false).verdict;
    } catch (const std::exception&) {  // the functions could not be made: no verdict
    }
    if (stop) stop->Watch(nullptr);
  }
  sqlite3_close(db);
  return verdict;
}

CheckVerdict QuickCheckFileAsItStands(const std::string& path) {
  sqlite3* db = nullptr;
  CheckVerdict verdict = CheckVerdict::Failed;
  if (sqlite3_open_v2(ImmutableFileUri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                      nullptr) == SQLITE_OK) {
    try {
      RegisterJetFunctions(db);  // its indexes compare texts as the layer does
      verdict = RunEngineCheck(db, true).verdict;
    } catch (const std::exception&) {  // the functions could not be made: no verdict
    }
  }
  sqlite3_close(db);
  return verdict;
}

}  // namespace vx::db
