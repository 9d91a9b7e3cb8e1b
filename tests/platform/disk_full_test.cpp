// A disk without room named as such: every write the layer refuses because
// the disk is full raises 3043 with "Недостаточно места на диске." (a
// statement, a commit, a transaction SQLite gave up after it), on a disk
// that fails writes on request and on a small disk that is really full; a
// disk that fails otherwise keeps "Ошибка диска или сети.".
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <string>

#include "db_fixture.h"
#include "support/failing_vfs.h"
#include "support/small_disk.h"

namespace vx::db::testing {
namespace {

const std::string kDiskFull = "Недостаточно места на диске.";
const std::string kDiskError = "Ошибка диска или сети.";

// The error a body raised; number 0 when it raised none.
DbError Raised(const std::function<void()>& body) {
  try {
    body();
  } catch (const DbError& e) {
    return e;
  }
  return DbError(0, "");
}

// PRAGMA integrity_check of a closed file.
std::string IntegrityCheck(const std::string& path) {
  sqlite3* raw = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &q, nullptr);
    while (q && sqlite3_step(q) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
  }
  sqlite3_close(raw);
  return out;
}

class DiskFull : public TempDatabase {
 protected:
  void SetUp() override {
    TempDatabase::SetUp();
    db_.Execute("CREATE TABLE T (N Long, S Memo)");
  }
};

// The first write that fails is a write the disk has no room for.
TEST_F(DiskFull, AStatementACommitAndALostTransactionSaySo) {
  struct Case {
    const char* name;
    std::function<void(Database&)> body;
  };
  const std::vector<Case> cases = {
      {"a statement on its own",
       [](Database& db) {
         vx::testing::FailWritesFrom(1);
         db.Execute("INSERT INTO T (N) VALUES (1)");
       }},
      {"the commit of a transaction",
       [](Database& db) {
         db.BeginTrans();
         db.Execute("INSERT INTO T (N) VALUES (1)");
         vx::testing::FailWritesFrom(1);
         db.CommitTrans();
       }},
      // Statements too big for the cache spill their pages into the log
      // before the commit; SQLite may give the whole transaction up then.
      // What a caller runs after that, the commit included, is refused for
      // the same reason.
      {"a transaction lost to a full disk, then committed",
       [](Database& db) {
         db.BeginTrans();
         vx::testing::FailWritesFrom(1);
         bool failed = false;
         for (int i = 0; i < 400 && !failed; ++i) {
           try {
             db.Execute("INSERT INTO T (N, S) VALUES (3, ?)", {Value(std::string(1 << 16, 'y'))});
           } catch (const DbError& e) {
             EXPECT_EQ(e.Description(), kDiskFull) << "insert " << i;
             failed = true;
           }
         }
         EXPECT_TRUE(failed) << "the cache never spilled";
         // The caller that goes on after a failed statement.
         const DbError next = Raised([&] { db.Execute("INSERT INTO T (N) VALUES (4)"); });
         EXPECT_EQ(next.Number(), err::DiskOrNetwork);
         EXPECT_EQ(next.Description(), kDiskFull);
         db.CommitTrans();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DbError e = Raised([&] { c.body(db_); });
    vx::testing::StopFailingWrites();
    EXPECT_EQ(e.Number(), err::DiskOrNetwork);
    EXPECT_EQ(e.Description(), kDiskFull);
    while (db_.InTransaction()) db_.Rollback();
    // The connection writes again once there is room.
    db_.Execute("INSERT INTO T (N) VALUES (9)");
    db_.Execute("DELETE FROM T");
  }
}

// A flush that fails is a failure of the disk, not of its room: it keeps
// the engine's text.
TEST_F(DiskFull, AFailingFlushKeepsTheDiskErrorText) {
  std::string last;
  for (long n = 1; n < 50; ++n) {
    db_.BeginTrans();
    db_.Execute("INSERT INTO T (N) VALUES (1)");
    vx::testing::FailWritesFrom(n);
    const DbError e = Raised([&] { db_.CommitTrans(); });
    vx::testing::StopFailingWrites();
    while (db_.InTransaction()) db_.Rollback();
    if (e.Number() == 0) break;
    EXPECT_EQ(e.Number(), err::DiskOrNetwork);
    last = e.Description();
  }
  // The last failure point of a commit is its flush.
  EXPECT_EQ(last, kDiskError);
}

// A database on a small disk that is really full: the statement and the
// commit that find no room say so, the file stays sound, and once room is
// made the same connection writes again.
TEST_F(DiskFull, ADatabaseOnARealFullDisk) {
  vx::testing::SmallDisk disk(512);
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  Database db = Database::Create(disk.Path("full.qdx"));
  db.Execute("CREATE TABLE T (N Long, S Memo)");
  db.Execute("INSERT INTO T (N) VALUES (1)");
  struct Case {
    const char* name;
    std::function<void()> body;
  };
  const std::vector<Case> cases = {
      {"statements on their own",
       [&] {
         for (int i = 0; i < 100; ++i)
           db.Execute("INSERT INTO T (N, S) VALUES (2, ?)", {Value(std::string(4096, 'z'))});
       }},
      {"one transaction",
       [&] {
         db.BeginTrans();
         for (int i = 0; i < 100; ++i)
           db.Execute("INSERT INTO T (N, S) VALUES (3, ?)", {Value(std::string(4096, 'z'))});
         db.CommitTrans();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    disk.FillLeaving(8 * 1024);
    const DbError e = Raised(c.body);
    while (db.InTransaction()) db.Rollback();
    EXPECT_EQ(e.Number(), err::DiskOrNetwork);
    EXPECT_EQ(e.Description(), kDiskFull);
    disk.Free();
    db.Execute("DELETE FROM T WHERE N > 1");
  }
  db.Execute("INSERT INTO T (N) VALUES (4)");
  EXPECT_EQ(db.OpenRecordset("SELECT Count(*) FROM T")[0].ToLong(), 2);
  db.Close();
  EXPECT_EQ(IntegrityCheck(disk.Path("full.qdx")), "ok");
}

}  // namespace
}  // namespace vx::db::testing
