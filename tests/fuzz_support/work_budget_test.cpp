// The budget of work the fuzz targets give each input on a connection they
// limit themselves: an input that stays within it is never interrupted,
// however many inputs came before, and one that goes past it is.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "fuzz/support/scratch_database.h"
#include "platform/db/database.h"

namespace vx::fuzz {
namespace {

// A query that counts `rows` rows, a few engine steps each.
std::string Counting(long rows) {
  return "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " + std::to_string(rows) +
         ") SELECT Count(*) FROM c";
}

bool Interrupted(db::Database& db, long rows) {
  const int rc = sqlite3_exec(db.Handle(), Counting(rows).c_str(), nullptr, nullptr, nullptr);
  EXPECT_TRUE(rc == SQLITE_OK || rc == SQLITE_INTERRUPT) << sqlite3_errmsg(db.Handle());
  return rc == SQLITE_INTERRUPT;
}

TEST(WorkBudget, EveryInputHasTheWholeBudgetAndNoMore) {
  ScratchDatabase& scratch = ScratchDatabase::Get();
  db::Database db = db::Database::Open(scratch.MakeTemplate("budget.qdx", {"CREATE TABLE T (N Long)"}));
  ScratchDatabase::LimitWork(db);
  // The rows that take a third of the budget, measured on this engine.
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.Handle(), Counting(10000).c_str(), -1, &q, nullptr), SQLITE_OK);
  while (sqlite3_step(q) == SQLITE_ROW) {
  }
  const long perRow = sqlite3_stmt_status(q, SQLITE_STMTSTATUS_VM_STEP, 0) / 10000;
  sqlite3_finalize(q);
  ASSERT_GT(perRow, 0);
  const long third = ScratchDatabase::kWorkSteps / perRow / 3;

  // Many inputs, each within its budget, as a long fuzzing run has them.
  for (int input = 0; input < 12; ++input) {
    SCOPED_TRACE("input " + std::to_string(input));
    ScratchDatabase::NewInput();
    EXPECT_FALSE(Interrupted(db, third));
    EXPECT_FALSE(Interrupted(db, third));
    if (HasFailure()) return;
  }
  // One input that goes past it.
  ScratchDatabase::NewInput();
  EXPECT_TRUE(Interrupted(db, 4 * third));
  ScratchDatabase::NewInput();
  EXPECT_FALSE(Interrupted(db, third)) << "the next input starts afresh";
  EXPECT_FALSE(db.InTransaction());
  EXPECT_NE(sqlite3_get_autocommit(db.Handle()), 0);
}

}  // namespace
}  // namespace vx::fuzz
