#include "platform/db/engine_check.h"

#include <sqlite3.h>

#include <cstring>

namespace vx::db {

CheckOutcome RunEngineCheck(sqlite3* db, bool quick) {
  sqlite3_stmt* q = nullptr;
  int rc =
      sqlite3_prepare_v2(db, quick ? "PRAGMA main.quick_check(1)" : "PRAGMA main.integrity_check(1)", -1, &q, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(q);
  CheckOutcome outcome{CheckVerdict::Failed, rc};
  if (rc == SQLITE_ROW) {
    const unsigned char* verdict = sqlite3_column_text(q, 0);
    outcome.verdict = verdict && std::strcmp(reinterpret_cast<const char*>(verdict), "ok") == 0
                          ? CheckVerdict::Passes
                          : CheckVerdict::Damaged;
  } else if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
    outcome.verdict = CheckVerdict::Damaged;  // a file that cannot be read for its damage does not pass
  } else if ((rc & 0xff) == SQLITE_INTERRUPT) {
    outcome.verdict = CheckVerdict::Stopped;
  }
  sqlite3_finalize(q);
  return outcome;
}

}  // namespace vx::db
