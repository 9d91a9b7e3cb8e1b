// The write-back of a compaction into the file it was made from
// (HeldDatabaseFile::TakeContentsOf), on a file whose table holds rows and
// free pages: with the disk failing one of its writes or flushes, the file
// holds either its old content or the compacted one, whole and passing
// SQLite's check, and what the call says agrees with what the file holds.
// (Killed at its writes: core/compaction_write_back_kill_test.cpp.)
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/held_file.h"
#include "platform/db/jet_functions.h"
#include "platform/db/lock_file.h"
#include "support/failing_vfs.h"

namespace vx::db {
namespace {

namespace fs = std::filesystem;

const std::string kConnect = ";pwd=held";

// The first column of each row of a query on the file as SQLite reads it
// (its log applied), one line per row.
std::string Lines(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    RegisterJetFunctions(db);
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) out = "error: " + sql;
    while (q && sqlite3_step(q) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(q, 0);
      out += t ? reinterpret_cast<const char*>(t) : "<null>";
      out += '\n';
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return out;
}

class HeldFileWriteBack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void TearDown() override { vx::testing::StopFailingWrites(); }

  std::string Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }
  std::string File() const { return Path("data.qdx"); }
  std::string Copy() const { return Path("passing.qdx"); }

  // The file afresh: rows, most of them deleted again (free pages), in log
  // mode as the program leaves it; no copy.
  void Fresh() {
    for (const std::string& path : {File(), Copy()}) RemoveDatabaseFiles(path);
    fs::remove(LockFilePath(File()));
    Database db = Database::Create(File(), kConnect);
    db.Execute("CREATE TABLE Строки (N Long, Текст Text(200))");
    db.BeginTrans();
    for (int i = 0; i < 300; ++i) db.Execute("INSERT INTO Строки (N, Текст) VALUES (?, ?)", {i, std::string(150, 'x')});
    db.CommitTrans();
    db.Execute("DELETE FROM Строки WHERE N >= 40");
  }
  // The file held and compacted into the copy, as the compaction leaves it
  // before its write-back.
  HeldDatabaseFile Compacted() {
    HeldDatabaseFile held = HeldDatabaseFile::Hold(File(), kConnect);
    held.CompactInto(Copy());
    return held;
  }
  // What SQLite reads of the file now.
  struct State {
    std::string check, rows;
    bool compacted = false;
  };
  State Read() const {
    return {Lines(File(), "PRAGMA integrity_check"), Lines(File(), "SELECT N FROM Строки ORDER BY N"),
            Lines(File(), "PRAGMA freelist_count") == "0\n"};
  }
  // The write-back's writes and flushes, counted once.
  long WriteBackWrites() {
    Fresh();
    HeldDatabaseFile held = Compacted();
    vx::testing::StopFailingWrites();
    EXPECT_EQ(held.TakeContentsOf(Copy()), std::nullopt);
    const long writes = vx::testing::WritesCounted();
    held.Release();
    EXPECT_TRUE(Read().compacted);
    return writes;
  }

  QTemporaryDir dir_;
};

TEST_F(HeldFileWriteBack, AFailureOfOneWriteSaysWhetherTheFileTookTheCopy) {
  Fresh();
  const std::string rows = Read().rows;
  const long writes = WriteBackWrites();
  ASSERT_GT(writes, 4);
  std::vector<bool> tookAt;  // whether the file took the copy, by the failing write
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " failing");
    Fresh();
    HeldDatabaseFile held = Compacted();
    bool raised = false;
    std::optional<DbError> kept;
    vx::testing::FailOneWrite(n);
    try {
      kept = held.TakeContentsOf(Copy());
    } catch (const DbError& e) {
      raised = true;
      // A write refused by the disk is one without room; a flush fails.
      EXPECT_TRUE(e.Number() == err::CompactFailed || e.Number() == err::DiskOrNetwork) << e.what();
    }
    const bool failed = vx::testing::WriteFailed();
    vx::testing::StopFailingWrites();
    held.Release();
    EXPECT_TRUE(failed);
    const State now = Read();
    EXPECT_EQ(now.check, "ok\n");
    EXPECT_EQ(now.rows, rows);
    // Raised: the file as it was. Not raised: the file took the copy, and
    // a log it could not move into the file is said.
    EXPECT_EQ(raised, !now.compacted);
    if (kept) EXPECT_EQ(kept->Number(), err::DiskOrNetwork) << kept->what();
    EXPECT_TRUE(raised || kept) << "a failure of the disk not said";
    tookAt.push_back(now.compacted);
    if (HasFailure()) return;
  }
  // The first write failing leaves the file as it was; the last (the log
  // moved into the file) comes after the commit: the file took the copy and
  // the log kept is said. One write decides, never back.
  EXPECT_FALSE(tookAt.front());
  EXPECT_TRUE(tookAt.back());
  EXPECT_TRUE(std::is_sorted(tookAt.begin(), tookAt.end())) << ::testing::PrintToString(tookAt);
}

}  // namespace
}  // namespace vx::db
