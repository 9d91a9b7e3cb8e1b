// A commit the disk refuses: the whole transaction is rolled back, the
// failure says so in Russian, the callers' Rollbacks of its levels pass, and
// the connection commits again at once. Then every write and flush of a
// transaction, and of a statement the layer runs as several, failed in turn.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "db_fixture.h"
#include "support/failing_vfs.h"

namespace vx::db::testing {
namespace {

class FailedCommit : public TempDatabase {
 protected:
  void SetUp() override {
    TempDatabase::SetUp();
    db_.Execute("CREATE TABLE T (N Long)");
  }
  void Insert(int n) { db_.Execute("INSERT INTO T (N) VALUES (?)", {n}); }
  // The rows as another connection reads them from the file.
  std::string OnDisk() {
    Database other = Database::Open(path_, false, true);
    std::string out;
    for (Recordset rs = other.OpenRecordset("SELECT N FROM T ORDER BY N"); !rs.Eof(); rs.MoveNext())
      out += rs[0].ToText() + " ";
    return out;
  }
  std::string Quick() {
    Database other = Database::Open(path_, false, true);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(other.Handle(), "PRAGMA integrity_check", -1, &q, nullptr);
    std::string out =
        q && sqlite3_step(q) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) : "";
    sqlite3_finalize(q);
    return out;
  }
  // The caller's usual handling: commit, or on a failure roll back and keep
  // the error's text.
  std::string CommitOrRollBack(int levels) {
    std::string error;
    try {
      db_.CommitTrans();
    } catch (const DbError& e) {
      error = e.Description();
      EXPECT_EQ(e.Number(), err::DiskOrNetwork);
      for (int i = 0; i < levels; ++i) EXPECT_NO_THROW(db_.Rollback()) << "level " << i;
    }
    return error;
  }
};

TEST_F(FailedCommit, RollsTheWholeTransactionBackAndTheNextOneCommits) {
  struct Case {
    const char* name;
    int depth;  // levels begun; the inner ones commit into the outermost
  };
  for (const Case c : {Case{"one level", 1}, Case{"inside another", 2}, Case{"three deep", 3}}) {
    SCOPED_TRACE(c.name);
    db_.Execute("DELETE FROM T");
    for (int i = 0; i < c.depth; ++i) db_.BeginTrans();
    Insert(1);
    for (int i = 1; i < c.depth; ++i) db_.CommitTrans();
    std::string error;
    {
      vx::testing::FailingWrites full(1);
      error = CommitOrRollBack(1);
    }
    EXPECT_EQ(error, "Недостаточно места на диске.");  // the log had no room
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(OnDisk(), "");
    // A Rollback beyond the levels that failed is refused as before.
    EXPECT_THROW(db_.Rollback(), DbError);
    db_.BeginTrans();
    Insert(2);
    db_.CommitTrans();
    EXPECT_EQ(OnDisk(), "2 ");
    EXPECT_EQ(Quick(), "ok");
  }
}

TEST_F(FailedCommit, AStatementOfSeveralPartsCommitsWholeOrNotAtAll) {
  db_.Execute("CREATE TABLE U (A Long)");
  // Two columns at once: SQLite adds them one by one, inside one savepoint.
  {
    vx::testing::FailingWrites full(1);
    EXPECT_THROW(db_.Execute("ALTER TABLE U ADD COLUMN B Long, C Long"), DbError);
  }
  EXPECT_FALSE(db_.InTransaction());
  Insert(3);
  EXPECT_EQ(OnDisk(), "3 ");
  db_.Execute("ALTER TABLE U ADD COLUMN B Long, C Long");
  db_.Execute("INSERT INTO U (A, B, C) VALUES (1, 2, 3)");
}

// Every write and flush of a transaction of two levels, failed in turn:
// after each, the file is sound, holds none of the transaction, and the
// connection commits the next one.
TEST_F(FailedCommit, EveryWriteOfATransactionFailedInTurn) {
  Insert(0);
  long points = 0;
  for (long n = 1;; ++n) {
    bool done = false;
    {
      vx::testing::FailingWrites full(n);
      try {
        db_.BeginTrans();
        for (int i = 1; i <= 50; ++i) Insert(i);
        db_.BeginTrans();
        db_.Execute("UPDATE T SET N = N + 100 WHERE N > 40");
        db_.CommitTrans();
        db_.CommitTrans();
        done = !vx::testing::WriteFailed();
      } catch (const DbError& e) {
        EXPECT_EQ(e.Number(), err::DiskOrNetwork) << "write " << n << ": " << e.Description();
        while (db_.InTransaction()) db_.Rollback();
      }
    }
    if (done) break;
    ++points;
    ASSERT_EQ(OnDisk(), "0 ") << "write " << n;
    ASSERT_EQ(Quick(), "ok") << "write " << n;
    db_.BeginTrans();
    Insert(-1);
    db_.CommitTrans();
    ASSERT_EQ(OnDisk(), "-1 0 ") << "write " << n;
    db_.Execute("DELETE FROM T WHERE N = -1");
    ASSERT_LT(n, 1000) << "the transaction never commits";
  }
  EXPECT_GT(points, 0);
  EXPECT_EQ(OnDisk().substr(0, 4), "0 1 ");
}

}  // namespace
}  // namespace vx::db::testing
