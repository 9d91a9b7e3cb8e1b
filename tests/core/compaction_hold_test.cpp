// The compaction beside other connections to the data file: a program of
// ours and a plain SQLite program, each opening, reading and writing the
// file at every write and flush of the compaction (a visit of the test's
// file layer, support/failing_vfs.h), one that opened the file before the
// compaction and writes after it, and one whose transaction is open when
// the compaction begins. No write another connection was told was
// committed is lost, the file passes SQLite's check after each run, and a
// compaction that another connection keeps from its hold says so with the
// held message, both files as they were.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "core/compaction.h"
#include "platform/db/error.h"
#include "platform/db/jet_functions.h"
#include "platform/ui/message_box.h"
#include "support/failing_vfs.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;

// A plain SQLite program's connection (the program's SQL functions
// registered, so that the file's triggers run): it waits for no lock, and
// opening reads nothing.
class PlainConnection {
 public:
  explicit PlainConnection(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    vx::db::RegisterJetFunctions(db_);
    sqlite3_busy_timeout(db_, 0);
  }
  ~PlainConnection() { sqlite3_close(db_); }
  PlainConnection(const PlainConnection&) = delete;
  PlainConnection& operator=(const PlainConnection&) = delete;

  bool Read() { return Run("SELECT Count(*) FROM ОБЪЕКТ") == SQLITE_ROW; }
  bool Write(const std::string& name) {
    return Run("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('" + name + "')") == SQLITE_DONE;
  }
  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

 private:
  int Run(const std::string& sql) {
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &q, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(q);
    sqlite3_finalize(q);
    return rc;
  }
  sqlite3* db_ = nullptr;
};

class CompactionBesideOtherConnections : public testing::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    Connected();
    // Rows to compact away.
    Database& front = Shared().LocalBase;
    front.BeginTrans();
    for (int i = 0; i < 300; ++i) front.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {std::to_string(i)});
    front.CommitTrans();
    front.Execute("DELETE FROM ОБЪЕКТ WHERE Val(НАИМЕНОВАНИЕ) >= 10");
  }
  // The rows of the data file named `name`, read past the layer.
  long RowsNamed(const std::string& name) {
    return std::stol(
        testing::RawFile(DataPath()).Lines("SELECT Count(*) FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = '" + name + "'"));
  }
  // The data file checked with both connections closed, nothing beside it
  // that SQLite would read into it, no passing file left.
  void ExpectTheFilesSound(const std::string& where) {
    CloseConnections(Shared());
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n") << where;
    EXPECT_EQ(testing::IntegrityCheck(FrontPath()), "ok|\n") << where;
    std::error_code ec;
    EXPECT_EQ(fs::file_size(DataPath() + "-wal", ec), ec ? static_cast<std::uintmax_t>(-1) : 0u)
        << where << ": a log beside the data file";
    for (const char* passing : {"/CopyIntegrity.qdx", "/CopyLocal.qdx"})
      for (const std::string& side : {std::string(), std::string("-journal"), std::string("-wal")})
        EXPECT_FALSE(fs::exists(Dl() + passing + side)) << where << ": " << passing << side;
    ReopenConnections(Shared());
  }
  // The held message for the data file.
  QString Held() const {
    return QStringLiteral("Не удается монопольно открыть базу данных '") + QString::fromStdString(DataPath()) +
           QStringLiteral("'!\r\nЗакройте все приложения, используюшие базу, и повторите попытку.");
  }
};

// The number of writes and flushes of one compaction, from the closing of
// the connections to their opening again.
long CompactionWrites() {
  vx::testing::StopFailingWrites();
  EXPECT_TRUE(CompressDatabase(false));
  return vx::testing::WritesCounted();
}

// At every write and flush of the compaction (the interactive one, which
// works off the window's thread, and the silent one), a program of ours and
// a plain SQLite program each open the file, read it, write a row and go.
TEST_F(CompactionBesideOtherConnections, NoWriteOfAnotherProgramIsLostAtAnyPointOfTheCompaction) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "interactive");
    std::vector<std::string> committed;
    long points = 0, refusedOurs = 0, refusedPlain = 0;
    vx::testing::VisitWrites([&](long n) {
      ++points;
      const std::string ours = "ours " + std::to_string(n), plain = "plain " + std::to_string(n);
      try {
        Database db = Database::Open(DataPath(), false, false, vx::fixtures::ShippedConnect());
        db.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ");
        db.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {ours});
        committed.push_back(ours);
      } catch (const vx::db::DbError& e) {
        // Held by the compaction, or busy while a connection of ours
        // empties its log into the file.
        EXPECT_TRUE(e.Number() == vx::db::err::ExclusivelyLocked || e.Number() == vx::db::err::CurrentlyLocked)
            << ours << ": " << e.Number();
        ++refusedOurs;
      }
      PlainConnection other(DataPath());
      const bool read = other.Read();
      if (other.Write(plain)) {
        EXPECT_TRUE(read) << plain;
        committed.push_back(plain);
      } else {
        EXPECT_FALSE(read) << plain << ": read while held";
        ++refusedPlain;
      }
    });
    ui::MessageBoxScript boxes;
    const bool compacted = CompressDatabase(silent);
    vx::testing::VisitWrites({});
    std::printf("[ points   ] %ld writes and flushes; %ld and %ld refused\n", points, refusedOurs, refusedPlain);
    EXPECT_TRUE(compacted);
    EXPECT_TRUE(boxes.Texts().empty());
    if (silent) ReopenConnections(Shared());
    ASSERT_TRUE(BothOpen());
    for (const std::string& row : committed) EXPECT_EQ(RowsNamed(row), 1) << row << " lost";
    ExpectTheFilesSound(silent ? "silent" : "interactive");
    // The file was held from before the first write of its compaction to
    // after the last: every write in between was refused to both.
    EXPECT_GT(refusedOurs, points / 2);
    EXPECT_EQ(refusedPlain, refusedOurs);
  }
}

// A plain SQLite program that opened the file before the compaction (and
// read nothing yet) tries to read and write at each point, and writes once
// the compaction is over: its write lands in the compacted file, its new
// pages taken from the compacted file's end. Where it
// read before the compaction took its hold, it keeps the file open, and the
// compaction is refused with the held message, both files as they were.
TEST_F(CompactionBesideOtherConnections, AConnectionOpenedBeforeWritesIntoTheCompactedFile) {
  const long writes = CompactionWrites();
  long refused = 0, compacted = 0;
  for (const long n : testing::FailurePoints(writes)) {
    const std::string at = "write " + std::to_string(n) + " of " + std::to_string(writes);
    SCOPED_TRACE(at);
    std::vector<std::string> committed;
    {
      PlainConnection early(DataPath());
      vx::testing::VisitWrites([&](long k) {
        if (k != n) return;
        const std::string row = "during " + std::to_string(n);
        early.Read();
        if (early.Write(row)) committed.push_back(row);
      });
      ui::MessageBoxScript boxes;
      const bool done = CompressDatabase(false);
      vx::testing::VisitWrites({});
      if (done) {
        ++compacted;
        EXPECT_TRUE(boxes.Texts().empty());
      } else {
        ++refused;
        EXPECT_EQ(boxes.Texts(), std::vector<QString>{Held()});
      }
      // With rows enough to take new pages: from the compacted file's end,
      // never from the free pages of the file as it was before.
      const std::string after = "after " + std::to_string(n);
      ASSERT_TRUE(early.Exec("BEGIN"));
      ASSERT_TRUE(early.Write(after)) << "the connection opened before cannot write after the compaction";
      for (int i = 0; i < 200; ++i) early.Write("more " + std::to_string(n));
      ASSERT_TRUE(early.Exec("COMMIT"));
      committed.push_back(after);
    }
    ASSERT_TRUE(BothOpen());
    for (const std::string& row : committed) EXPECT_EQ(RowsNamed(row), 1) << row << " lost";
    ExpectTheFilesSound(at);
  }
  EXPECT_GT(compacted, 0);
}

// A plain SQLite writer's transaction open when the compaction begins (it
// commits afterwards), and a program of ours holding the file: each refuses
// the compaction with the held message, nothing is replaced, and the
// writer's commit is in the file.
TEST_F(CompactionBesideOtherConnections, AnOpenTransactionOfAnotherProgramRefusesIt) {
  struct Case {
    const char* what;
    const char* begin;
  };
  for (const Case& c : {Case{"a read transaction", "BEGIN; SELECT Count(*) FROM ОБЪЕКТ"},
                        Case{"a write transaction", "BEGIN IMMEDIATE; INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('w')"},
                        Case{"a connection that read and stays", "SELECT Count(*) FROM ОБЪЕКТ"}}) {
    SCOPED_TRACE(c.what);
    CloseConnections(Shared());
    const std::string front = testing::FileBytes(FrontPath());
    const std::string rows = testing::RawFile(DataPath()).Lines("SELECT * FROM ОБЪЕКТ");
    ReopenConnections(Shared());
    PlainConnection writer(DataPath());
    ASSERT_TRUE(writer.Exec(c.begin));
    ui::MessageBoxScript boxes;
    EXPECT_FALSE(CompressDatabase(false));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{Held()});
    EXPECT_TRUE(BothOpen());
    writer.Exec("COMMIT");
    EXPECT_TRUE(testing::FileBytes(FrontPath()) == front) << "the front end changed";
    EXPECT_EQ(RowsNamed("w"), std::string(c.what) == "a write transaction" ? 1 : 0);
    Shared().IntegrityBase.Execute("DELETE FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'w'");
    CloseConnections(Shared());
    EXPECT_TRUE(testing::RawFile(DataPath()).Lines("SELECT * FROM ОБЪЕКТ") == rows) << "the sites changed";
    ReopenConnections(Shared());
  }
  ExpectTheFilesSound("after the refusals");
}

}  // namespace
}  // namespace vx::core
