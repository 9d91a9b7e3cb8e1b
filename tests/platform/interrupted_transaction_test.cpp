// A statement of the layer's transactions interrupted (a progress handler
// that ends a long query, sqlite3_interrupt) at every point where the engine
// looks for an interrupt: the SAVEPOINT that begins a level, the statements
// of the level, its RELEASE or ROLLBACK TO. Whatever point is hit, the
// layer's count of open levels follows the engine's: a failed begin leaves
// no transaction open, a failed level's callers roll back as usual, and
// afterwards the connection is outside any transaction (a plain BEGIN
// passes), the rows are those of a whole operation or of none, and the file
// passes integrity_check.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "platform/db/transaction.h"

namespace vx::db::testing {
namespace {

// Interrupts the statement running at the `at`-th time the engine asks
// (every virtual-machine step asks).
struct Interrupter {
  long at = 0;
  long calls = 0;
  bool fired = false;
  static int Ask(void* self) {
    auto* i = static_cast<Interrupter*>(self);
    if (++i->calls != i->at) return 0;
    i->fired = true;
    return 1;
  }
};

struct Operation {
  const char* what;
  std::function<void(Database&)> run;
};
void PrintTo(const Operation& op, std::ostream* os) { *os << op.what; }

void Insert(Database& db, int n) { db.Execute("INSERT INTO T (N, S) VALUES (?, 'x')", {n}); }

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {"a level that writes, committed",
       [](Database& db) {
         Transaction t(db);
         Insert(db, 10);
         t.Commit();
       }},
      {"a level that writes, rolled back",
       [](Database& db) {
         Transaction t(db);
         Insert(db, 10);
       }},
      {"a level inside a level, both committed",
       [](Database& db) {
         Transaction outer(db);
         {
           Transaction inner(db);
           Insert(db, 10);
           inner.Commit();
         }
         Insert(db, 11);
         outer.Commit();
       }},
      {"a level inside a level rolled back, the outer committed",
       [](Database& db) {
         Transaction outer(db);
         {
           Transaction inner(db);
           Insert(db, 10);
         }
         Insert(db, 11);
         outer.Commit();
       }},
      {"a run of reads",
       [](Database& db) {
         ReadTransaction r(db);
         db.FirstLong("SELECT Count(*) FROM T");
         db.FirstLong("SELECT Max(N) FROM T");
       }},
      {"a statement the engine runs as several",
       [](Database& db) { db.Execute("ALTER TABLE T ADD COLUMN A Long, B Text(5)"); }},
      {"a column's declaration changed", [](Database& db) { db.Execute("ALTER TABLE T ALTER COLUMN S Text(30)"); }},
      {"a saved query made", [](Database& db) { db.CreateQueryDef("Q", "SELECT N FROM T"); }},
      {"a relation made",
       [](Database& db) {
         Relation r;
         r.name = "TP";
         r.table = "P";
         r.foreignTable = "T";
         r.field = "K";
         r.foreignField = "N";
         db.CreateRelation(r);
       }},
  };
  return ops;
}

class InterruptedTransaction : public TempDatabase, public ::testing::WithParamInterface<Operation> {
 protected:
  void SetUp() override {
    TempDatabase::SetUp();
    db_.Execute("CREATE TABLE T (N Long, S Text(20))");
    db_.Execute("CREATE TABLE P (K Long PRIMARY KEY)");
    for (int n : {1, 2, 3}) {
      Insert(db_, n);
      db_.Execute("INSERT INTO P (K) VALUES (?)", {n});
    }
    db_.Close();
    // A file made afresh for each point: in memory where the system has a
    // folder there, so that the sweep does not wait on the disk.
    ASSERT_TRUE(memory_.isValid());
    template_ = path_;
    path_ = memory_.path().toStdString() + "/run.qdx";
  }
  // The template's rows in a file of the run's own, opened.
  void Fresh() {
    db_.Close();
    QFile::remove(QString::fromStdString(path_));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(template_), QString::fromStdString(path_)));
    db_ = Database::Open(path_);
  }
  std::string Rows() {
    std::string out;
    for (Recordset rs = db_.OpenRecordset("SELECT N FROM T ORDER BY N"); !rs.Eof(); rs.MoveNext())
      out += rs[0].ToText() + " ";
    return out;
  }
  std::string IntegrityCheck() {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db_.Handle(), "PRAGMA integrity_check", -1, &q, nullptr);
    std::string out =
        q && sqlite3_step(q) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) : "";
    sqlite3_finalize(q);
    return out;
  }
  QTemporaryDir memory_{QDir(QStringLiteral("/dev/shm")).exists()
                            ? QStringLiteral("/dev/shm/vx-interrupt-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/vx-interrupt-XXXXXX")};
  std::string template_;
};

// Outside any transaction, and inside one the caller holds open (whose
// Rollback then ends whatever is left).
TEST_P(InterruptedTransaction, LeavesTheLayersCountOfLevelsAsTheEnginesAtEveryPoint) {
  const Operation& op = GetParam();
  for (const int held : {0, 1}) {
    SCOPED_TRACE(held ? "inside the caller's transaction" : "outside any transaction");
    Fresh();
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = Rows();
    long points = 0;
    for (long at = 1;; ++at) {
      Fresh();
      ASSERT_FALSE(HasFatalFailure());
      SCOPED_TRACE("interrupted at point " + std::to_string(at));
      if (held) db_.BeginTrans();
      Interrupter interrupter{at};
      sqlite3_progress_handler(db_.Handle(), 1, &Interrupter::Ask, &interrupter);
      int error = 0;
      try {
        op.run(db_);
      } catch (const DbError& e) {
        error = e.Number();
      }
      sqlite3_progress_handler(db_.Handle(), 0, nullptr, nullptr);
      // The engine in a transaction the layer does not count is what the
      // next begin meets as "within a transaction"; the other way round
      // is a transaction lost, refused until the callers roll back.
      EXPECT_TRUE(db_.InTransaction() || sqlite3_get_autocommit(db_.Handle()) != 0)
          << "the engine holds a transaction the layer does not count (error " << error << ")";
      if (held) {
        EXPECT_NO_THROW(db_.Rollback());
      }
      EXPECT_FALSE(db_.InTransaction());
      EXPECT_NE(sqlite3_get_autocommit(db_.Handle()), 0) << "a transaction was left open";
      EXPECT_EQ(sqlite3_exec(db_.Handle(), "BEGIN; ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK)
          << sqlite3_errmsg(db_.Handle());
      EXPECT_EQ(IntegrityCheck(), "ok");
      if (!interrupter.fired) {
        EXPECT_EQ(error, 0);
        points = at - 1;
        break;
      }
      const std::string rows = Rows();
      if (error != 0 || held) {
        EXPECT_EQ(rows, before) << "a refused operation left rows";
      }
      if (HasFailure()) return;
      ASSERT_LT(at, 20000) << "the operation never ran without an interrupt";
    }
    EXPECT_GT(points, 0);
    std::printf("[ points   ] %s, %s: %ld\n", op.what, held ? "held" : "alone", points);
  }
}

INSTANTIATE_TEST_SUITE_P(Layer, InterruptedTransaction, ::testing::ValuesIn(Operations()));

}  // namespace
}  // namespace vx::db::testing
