// Links between the front end and the data file, relations, saved queries,
// passwords and compaction.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "db_fixture.h"
#include "platform/db/lock_file.h"
#include "support/child_process.h"

namespace vx::db {
namespace {

// Runs the body and turns a thrown DbError into its number, so each test compares one int with an
// err:: code; 0 means the body returned normally. Exceptions of any other type pass through.
int ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const DbError& e) {
    return e.Number();
  }
  return 0;
}

// Reads the first column of the first row as a number. It is meant for Count(*) queries, which
// always give one row.
long CountOf(Database& db, const std::string& sql) { return db.OpenRecordset(sql)[0].ToLong(); }

// A front end and a data file, as the program keeps them in DL/.
class TwoFiles : public ::testing::Test {
 protected:
  // Builds two files in a fresh temporary directory, both created with the same password. The data
  // file holds ОБЪЕКТ, ПРИБОР and СЕКРЕТ, one row each. The front end holds the local tables
  // Tables and Class. Tables lists ОБЪЕКТ and ПРИБОР but not СЕКРЕТ, which gives the tests a data
  // table that no link names.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    dataPath_ = dir_.path().toStdString() + "/Integrity.qdx";
    frontPath_ = dir_.path().toStdString() + "/LocalBase.qdx";
    // The data file gets its tables before the front end is created. Relink later checks each
    // listed name against this file.
    data_ = Database::Create(dataPath_, ";pwd=Ventrix");
    data_.Execute(
        "CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА Counter, НАИМЕНОВАНИЕ Text(50), "
        "Constraint КОД_ОБЪЕКТА Primary key (КОД_ОБЪЕКТА))");
    data_.Execute("CREATE TABLE ПРИБОР (КОД_ПРИБОРА Counter, КОД_ОБЪЕКТА Long, НОМЕР Long)");
    data_.Execute("CREATE TABLE СЕКРЕТ (A Long)");
    data_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('Склад')");
    data_.Execute("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, НОМЕР) VALUES (1, 7)");
    data_.Execute("INSERT INTO СЕКРЕТ (A) VALUES (1)");
    front_ = Database::Create(frontPath_, ";pwd=Ventrix");
    front_.Execute("CREATE TABLE Tables (TableName Text(64))");
    front_.Execute("INSERT INTO Tables (TableName) VALUES ('ОБЪЕКТ')");
    front_.Execute("INSERT INTO Tables (TableName) VALUES ('ПРИБОР')");
    // Class row 1 joins the first ОБЪЕКТ row through ClassId = КОД_ОБЪЕКТА. The join test expects
    // that row's Counter to be 1.
    front_.Execute("CREATE TABLE Class (ClassId Long, Name Text(50))");
    front_.Execute("INSERT INTO Class (ClassId, Name) VALUES (1, 'Объект')");
  }

  // The connect string every good link uses. The failure tests build it again with another PWD, to
  // get InvalidPassword, or another DATABASE, to get FileNotFound.
  std::string LinkConnect() const { return "MS Access;PWD=Ventrix;DATABASE=" + dataPath_; }

  // The relinking of the start-up: delete every link, restarting the walk
  // after each deletion, then make one link per row of Tables.
  void Relink() {
    // After each deletion the walk starts over from a fresh TableDefs list, so it never runs on
    // past a deleted entry. The loop ends after a full pass that finds no linked table. Local
    // tables are never deleted.
    for (bool again = true; again;) {
      again = false;
      for (const TableDef& d : front_.TableDefs())
        if (d.IsLinked()) {
          front_.DeleteTableDef(d.name);
          again = true;
          break;
        }
    }
    auto rs = front_.OpenRecordset("SELECT * FROM Tables");
    // The recordset moves to its last row and back before the walk, as the start-up does. The walk
    // itself starts at the first row.
    rs.MoveLast();
    rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext()) {
      // Each link takes its source table's name. If a listed table is missing, AppendTableDef
      // throws ObjectNotFound, and the links appended before it stay in place.
      TableDef d;
      d.name = rs["TableName"].ToText();
      d.sourceTableName = d.name;
      d.connect = LinkConnect();
      front_.AppendTableDef(d);
      front_.RefreshLink(d.name);
    }
  }

  QTemporaryDir dir_;
  std::string dataPath_, frontPath_;
  Database data_, front_;
};

TEST_F(TwoFiles, RelinkingReachesListedTablesOnlyAndKeepsLocalOnes) {
  Relink();
  // The second run must delete the first run's links before it makes new ones, so exactly the two
  // links appear, not four.
  Relink();  // a second start finds the links of the first and makes them anew
  auto defs = front_.TableDefs();
  std::vector<std::string> names;
  for (const auto& d : defs) names.push_back(d.name + (d.IsLinked() ? "*" : ""));
  // Latin names sort before Cyrillic ones in this list. The defs[2] and defs[3] lookups below
  // depend on that order.
  EXPECT_EQ(names, (std::vector<std::string>{"Class", "Tables", "ОБЪЕКТ*", "ПРИБОР*"}));
  EXPECT_EQ(defs[2].sourceTableName, "ОБЪЕКТ");
  // TableDefs fills in the linked table's fields: КОД_ПРИБОРА, КОД_ОБЪЕКТА, НОМЕР.
  ASSERT_EQ(defs[3].fields.size(), 3u);
  EXPECT_EQ(defs[3].fields[2].name, "НОМЕР");

  // A local table joins a linked one, and linked tables take writes.
  auto rs = front_.OpenRecordset(
      "SELECT Class.Name, ОБЪЕКТ.НАИМЕНОВАНИЕ, ПРИБОР.НОМЕР FROM (Class INNER JOIN ОБЪЕКТ ON Class.ClassId = "
      "ОБЪЕКТ.КОД_ОБЪЕКТА) INNER JOIN ПРИБОР ON ПРИБОР.КОД_ОБЪЕКТА = ОБЪЕКТ.КОД_ОБЪЕКТА");
  // One row: Class 1, ОБЪЕКТ 1 and the single ПРИБОР row that points at object 1. Column 1 is
  // НАИМЕНОВАНИЕ.
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs[1].ToText(), "Склад");
  // One write goes by SQL and one by a table recordset. Both must land in the data file: 1 + 2 = 3
  // rows, counted through data_ directly.
  front_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('Офис')");
  auto table = front_.OpenRecordset("ОБЪЕКТ");
  table.AddNew();
  table.Set("НАИМЕНОВАНИЕ", "Цех");
  table.Update();
  EXPECT_EQ(CountOf(data_, "SELECT Count(*) FROM ОБЪЕКТ"), 3);

  // A table of the data file that no link names stays out of reach.
  EXPECT_EQ(ErrorOf([&] { front_.OpenRecordset("SELECT * FROM СЕКРЕТ"); }), err::InputTableNotFound);
  // Deleting from an unlinked table fails the same way as reading it, and the data file's row
  // survives.
  EXPECT_EQ(ErrorOf([&] { front_.Execute("DELETE FROM СЕКРЕТ"); }), err::InputTableNotFound);
  EXPECT_EQ(CountOf(data_, "SELECT Count(*) FROM СЕКРЕТ"), 1);

  // Deleting the link makes the table unreachable again; its rows stay.
  front_.DeleteTableDef("ПРИБОР");
  // After the link is gone its table is unreachable, yet the row is still in the data file.
  EXPECT_EQ(ErrorOf([&] { front_.OpenRecordset("ПРИБОР"); }), err::InputTableNotFound);
  EXPECT_EQ(CountOf(data_, "SELECT Count(*) FROM ПРИБОР"), 1);
}

TEST_F(TwoFiles, LinksSurviveReopeningTheFrontEnd) {
  Relink();
  front_.Close();
  // The links are stored in the front end itself. After a plain reopen they reach the data again,
  // and СЕКРЕТ stays out of reach.
  front_ = Database::Open(frontPath_, false, false, ";pwd=Ventrix");
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM ОБЪЕКТ"), 1);
  EXPECT_EQ(ErrorOf([&] { front_.OpenRecordset("СЕКРЕТ"); }), err::InputTableNotFound);
}

// A front end opened without its links, or that let them go, holds nothing
// of the data file: its linked tables are unreachable, and a connection
// that must have the data file alone (the engine's exclusive lock) gets it;
// once attached, the tables are reached again.
TEST_F(TwoFiles, AFrontEndHoldsItsLinkedFileOnlyWhileItsLinksAreAttached) {
  // Both connections are closed first, so the only possible holder of the data file is whatever
  // the reopened front end attaches.
  Relink();
  front_.Close();
  data_.Close();
  // Opens the data file through SQLite directly with a busy timeout of 0, so a lock held elsewhere
  // fails at once instead of waiting. It returns true only if an exclusive transaction succeeds.
  // Closing the connection gives the lock back.
  const auto dataAlone = [this] {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(dataPath_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 0);
    const int rc =
        sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
  };
  // OpenUnlinked leaves the links out: the local table Class answers, the linked ОБЪЕКТ does not,
  // and the data file is free.
  front_ = Database::OpenUnlinked(frontPath_, false, false, ";pwd=Ventrix");
  EXPECT_EQ(ErrorOf([&] { front_.OpenRecordset("SELECT * FROM ОБЪЕКТ"); }), err::InputTableNotFound);
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM Class"), 1);
  EXPECT_TRUE(dataAlone());
  front_.AttachLinks();
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM ОБЪЕКТ"), 1);
  // Attached links hold the data file, so the exclusive attempt must fail.
  EXPECT_FALSE(dataAlone()) << "the attached file is held";
  // Detaching must let go of the file again, not just hide the tables.
  front_.DetachLinks();
  EXPECT_EQ(ErrorOf([&] { front_.OpenRecordset("SELECT * FROM ОБЪЕКТ"); }), err::InputTableNotFound);
  EXPECT_TRUE(dataAlone());
  front_.AttachLinks();
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM ОБЪЕКТ"), 1);
}

TEST_F(TwoFiles, BadLinksFailAndLeaveNothingBehind) {
  // Tables now lists a table the data file lacks. Relink throws at it after the two links before
  // it are made.
  front_.Execute("INSERT INTO Tables (TableName) VALUES ('НЕТ_ТАКОЙ')");
  EXPECT_EQ(ErrorOf([&] { Relink(); }), err::ObjectNotFound);
  EXPECT_EQ(front_.TableDefs().size(), 4u);  // Class, Tables and the two links made before it

  // The wrong password is caught when the link is appended, not at first use.
  TableDef wrong{"СЕКРЕТ", "MS Access;PWD=other;DATABASE=" + dataPath_, "СЕКРЕТ", 0, {}};
  EXPECT_EQ(ErrorOf([&] { front_.AppendTableDef(wrong); }), err::InvalidPassword);
  // A link to a missing file fails, and the attempt must not create that file.
  TableDef missing{"X", "MS Access;PWD=Ventrix;DATABASE=" + dir_.path().toStdString() + "/none.qdx", "X", 0, {}};
  EXPECT_EQ(ErrorOf([&] { front_.AppendTableDef(missing); }), err::FileNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir_.path().toStdString() + "/none.qdx"));
  EXPECT_EQ(ErrorOf([&] { front_.DeleteTableDef("НЕТ"); }), err::ItemNotFound);
  // RefreshLink on a local table is treated like a missing link.
  EXPECT_EQ(ErrorOf([&] { front_.RefreshLink("Class"); }), err::ItemNotFound);
  // A link may not take the name of a local table.
  TableDef clash{"Class", LinkConnect(), "Class", 0, {}};
  EXPECT_EQ(ErrorOf([&] { front_.AppendTableDef(clash); }), err::TableExists);
}

// The whole link catalogue written at once: the links it names reach their
// tables; one that cannot (each error as an appended link gives it) leaves
// the links as they were; the cheap readers see what was written.
TEST_F(TwoFiles, ReplacingTheLinksIsAllOrNothing) {
  // Builds a link whose name is also its source table's name.
  auto link = [&](const std::string& name, const std::string& connect) { return TableDef{name, connect, name, 0, {}}; };
  // ReplaceLinks writes the whole link catalogue in one call. Links() is the cheap reader and
  // lists the links without their fields, unlike TableDefs.
  front_.ReplaceLinks({link("ОБЪЕКТ", LinkConnect()), link("ПРИБОР", LinkConnect())});
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM ПРИБОР"), 1);
  EXPECT_TRUE(front_.LinksReachable());
  ASSERT_EQ(front_.Links().size(), 2u);
  EXPECT_TRUE(front_.Links()[0].fields.empty()) << "the cheap reader reads no fields";
  const std::string none = dir_.path().toStdString() + "/none.qdx";
  // Each case pairs a good ОБЪЕКТ link with one bad link. The error must be the one AppendTableDef
  // gives for the same bad link, and the two links from before must remain: ОБЪЕКТ, then ПРИБОР,
  // still reachable.
  const struct {
    TableDef bad;
    int error;
  } cases[] = {
      {link("СЕКРЕТ", "MS Access;PWD=other;DATABASE=" + dataPath_), err::InvalidPassword},
      {link("НЕТ_ТАКОЙ", LinkConnect()), err::ObjectNotFound},
      {link("X", "MS Access;PWD=Ventrix;DATABASE=" + none), err::FileNotFound},
      {link("Class", LinkConnect()), err::TableExists},
      {link("ОБЪЕКТ", LinkConnect()), err::TableExists},  // named twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad.name);
    EXPECT_EQ(ErrorOf([&] { front_.ReplaceLinks({link("ОБЪЕКТ", LinkConnect()), c.bad}); }), c.error);
    ASSERT_EQ(front_.Links().size(), 2u);
    EXPECT_EQ(front_.Links()[1].name, "ПРИБОР");
    EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM ПРИБОР"), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(none));
  // An empty list removes every link, and the linked tables become unreachable.
  front_.ReplaceLinks({});
  EXPECT_TRUE(front_.Links().empty());
  EXPECT_EQ(ErrorOf([&] { front_.OpenRecordset("ОБЪЕКТ"); }), err::InputTableNotFound);
}

TEST_F(TwoFiles, SavedQueriesSpanTheLinkAndCanBeDeleted) {
  Relink();
  // The saved query joins the linked ОБЪЕКТ with the local Class. For the one row, N is "Склад
  // (Объект)".
  front_.CreateQueryDef("Tree1",
                        "SELECT КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ & ' (' & Name & ')' AS N FROM ОБЪЕКТ, Class "
                        "WHERE ClassId = 1");
  // Query names clash regardless of case.
  EXPECT_EQ(ErrorOf([&] { front_.CreateQueryDef("tree1", "SELECT 1"); }), err::ObjectExists);
  auto rs = front_.OpenRecordset("Tree1");
  EXPECT_EQ(rs["N"].ToText(), "Склад (Объект)");
  EXPECT_FALSE(rs.Updatable());
  // LIKE takes * as its wildcard and ignores case here: 'склад' matches 'Склад (Объект)'.
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM Tree1 WHERE N LIKE '*склад*'"), 1);
  front_.Close();
  front_ = Database::Open(frontPath_, false, false, ";pwd=Ventrix");
  // The query is stored in the file: after reopening it is listed and runs.
  ASSERT_EQ(front_.QueryDefs().size(), 1u);
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM Tree1"), 1);
  front_.DeleteQueryDef("Tree1");
  EXPECT_EQ(ErrorOf([&] { front_.OpenRecordset("Tree1"); }), err::InputTableNotFound);
  // Deleting a query that is already gone fails with ItemNotFound.
  EXPECT_EQ(ErrorOf([&] { front_.DeleteQueryDef("Tree1"); }), err::ItemNotFound);
}

TEST_F(TwoFiles, PasswordIsCheckedAtEveryOpening) {
  data_.Close();
  // The file is checked both with a wrong password and with none at all. The last call shows that
  // the key's case does not matter.
  EXPECT_EQ(ErrorOf([&] { Database::Open(dataPath_, false, false, ";pwd=wrong"); }), err::InvalidPassword);
  EXPECT_EQ(ErrorOf([&] { Database::Open(dataPath_); }), err::InvalidPassword);
  EXPECT_EQ(ErrorOf([&] { Database::Open(dataPath_, false, false, ";PWD=Ventrix"); }), 0);
}

// --------------------------------------------------------------- relations

class Relations : public testing::TempDatabase {
 protected:
  // Builds a type chain with no relations yet. Device types 1 and 2, functions 10→1 and 20→2,
  // states 100→10 and 200→20, one action →100, dependencies →100 and →200, and device 5.
  void SetUp() override {
    TempDatabase::SetUp();
    for (const char* ddl : {
             "Create table ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА Counter, НАИМЕНОВАНИЕ Text(25), "
             "Constraint КОД_ТИПА_УСТРОЙСТВА Primary key (КОД_ТИПА_УСТРОЙСТВА))",
             "Create table ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ Counter, КОД_ТИПА_УСТРОЙСТВА Long, НАИМЕНОВАНИЕ Text(25), "
             "Constraint КОД_ТИПА_ФУНКЦИИ Primary key (КОД_ТИПА_ФУНКЦИИ))",
             "Create table ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ Counter, КОД_ТИПА_ФУНКЦИИ Long, "
             "Constraint КОД_ТИПА_СОСТОЯНИЯ Primary key (КОД_ТИПА_СОСТОЯНИЯ))",
             "Create table ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ Counter, КОД_ТИПА_СОСТОЯНИЯ Long, "
             "Constraint КОД_ТИПА_ДЕЙСТВИЯ Primary key (КОД_ТИПА_ДЕЙСТВИЯ))",
             "Create table ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ Counter, КОД_ТИПА_СОСТОЯНИЯ Long, "
             "Constraint КОД_ТИПА_ЗАВИСИМОСТИ Primary key (КОД_ТИПА_ЗАВИСИМОСТИ))",
             "Create table УСТРОЙСТВО (КОД_УСТРОЙСТВА Counter, КОД_БЛОКА Long, "
             "Constraint КОД_УСТРОЙСТВА Primary key (КОД_УСТРОЙСТВА))",
             "Create table ФУНКЦИЯ (КОД_ФУНКЦИИ Counter, КОД_УСТРОЙСТВА Long, "
             "Constraint КОД_ФУНКЦИИ Primary key (КОД_ФУНКЦИИ))",
         })
      db_.Execute(ddl);
    db_.Execute("INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ) VALUES (1, 'Замок')");
    db_.Execute("INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ) VALUES (2, 'Сирена')");
    db_.Execute("INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА) VALUES (10, 1)");
    db_.Execute("INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА) VALUES (20, 2)");
    db_.Execute("INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_ФУНКЦИИ) VALUES (100, 10)");
    db_.Execute("INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_ФУНКЦИИ) VALUES (200, 20)");
    db_.Execute("INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_СОСТОЯНИЯ) VALUES (100)");
    db_.Execute("INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_СОСТОЯНИЯ) VALUES (100)");
    db_.Execute("INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_СОСТОЯНИЯ) VALUES (200)");
    db_.Execute("INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА) VALUES (5, 1)");
  }
  // The relation joins two fields of the same name. It cascades deletes but not updates.
  void Cascade(const char* name, const char* primary, const char* foreign, const char* field) {
    db_.CreateRelation({name, primary, foreign, field, field, relation::DeleteCascade});
  }
  long Count(const char* table) { return CountOf(db_, std::string("SELECT Count(*) FROM ") + table); }
};

TEST_F(Relations, DeletingADeviceTypeCascadesThroughItsFunctionsStatesAndActions) {
  Cascade("ТИП_УСТРОЙСТВАТИП_ФУНКЦИИ", "ТИП_УСТРОЙСТВА", "ТИП_ФУНКЦИИ", "КОД_ТИПА_УСТРОЙСТВА");
  Cascade("ТИП_ФУНКЦИИТИП_СОСТОЯНИЯ", "ТИП_ФУНКЦИИ", "ТИП_СОСТОЯНИЯ", "КОД_ТИПА_ФУНКЦИИ");
  Cascade("ТИП_СОСТОЯНИЯТИП_ДЕЙСТВИЯ", "ТИП_СОСТОЯНИЯ", "ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_СОСТОЯНИЯ");
  Cascade("ТИП_СОСТОЯНИЯТИП_ЗАВИСИМОСТИ", "ТИП_СОСТОЯНИЯ", "ТИП_ЗАВИСИМОСТИ", "КОД_ТИПА_СОСТОЯНИЯ");
  // All four relations are listed.
  EXPECT_EQ(db_.Relations().size(), 4u);

  // Deleting type 1 removes function 10, then state 100, then the action and the dependency that
  // point at 100. What remains is function 20, state 200, no actions and the dependency →200: 1,
  // 1, 0, 1.
  db_.Execute("Delete * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА = 1");
  EXPECT_EQ(Count("ТИП_ФУНКЦИИ"), 1);
  EXPECT_EQ(Count("ТИП_СОСТОЯНИЯ"), 1);
  EXPECT_EQ(Count("ТИП_ДЕЙСТВИЯ"), 0);
  EXPECT_EQ(Count("ТИП_ЗАВИСИМОСТИ"), 1);

  // Changing a primary key that rows refer to is refused (no update cascade).
  EXPECT_EQ(
      ErrorOf([&] { db_.Execute("UPDATE ТИП_УСТРОЙСТВА SET КОД_ТИПА_УСТРОЙСТВА = 3 WHERE КОД_ТИПА_УСТРОЙСТВА = 2"); }),
      err::RelatedRecordsExist);
}

TEST_F(Relations, ForeignRowsNeedTheirParentButMayBeNull) {
  Cascade("УСТРОЙСТВОФУНКЦИЯ", "УСТРОЙСТВО", "ФУНКЦИЯ", "КОД_УСТРОЙСТВА");
  // No device 99 exists, so the insert is refused.
  EXPECT_EQ(ErrorOf([&] { db_.Execute("INSERT INTO ФУНКЦИЯ (КОД_УСТРОЙСТВА) VALUES (99)"); }),
            err::RelatedRecordRequired);
  // A Null foreign key needs no parent.
  db_.Execute("INSERT INTO ФУНКЦИЯ (КОД_УСТРОЙСТВА) VALUES (Null)");
  db_.Execute("INSERT INTO ФУНКЦИЯ (КОД_УСТРОЙСТВА) VALUES (5)");
  // The update sets every row to 98, so it is refused. The Null row is included.
  EXPECT_EQ(ErrorOf([&] { db_.Execute("UPDATE ФУНКЦИЯ SET КОД_УСТРОЙСТВА = 98"); }), err::RelatedRecordRequired);

  db_.DeleteRelation("УСТРОЙСТВОФУНКЦИЯ");
  EXPECT_TRUE(db_.Relations().empty());
  // With the relation gone, orphans are accepted, and deleting the devices leaves all three rows.
  db_.Execute("INSERT INTO ФУНКЦИЯ (КОД_УСТРОЙСТВА) VALUES (99)");
  db_.Execute("DELETE FROM УСТРОЙСТВО");
  EXPECT_EQ(Count("ФУНКЦИЯ"), 3);  // no cascade any more
}

TEST_F(Relations, AFailingRelationIsNotMadeAndTheFirstStaysIntact) {
  Cascade("ТИП_УСТРОЙСТВАТИП_ФУНКЦИИ", "ТИП_УСТРОЙСТВА", "ТИП_ФУНКЦИИ", "КОД_ТИПА_УСТРОЙСТВА");
  // A second relation with the same name fails with ObjectExists.
  EXPECT_EQ(
      ErrorOf([&] { Cascade("ТИП_УСТРОЙСТВАТИП_ФУНКЦИИ", "ТИП_УСТРОЙСТВА", "ТИП_ФУНКЦИИ", "КОД_ТИПА_УСТРОЙСТВА"); }),
      err::ObjectExists);
  EXPECT_EQ(ErrorOf([&] { Cascade("R2", "ТИП_УСТРОЙСТВА", "НЕТ_ТАБЛИЦЫ", "КОД_ТИПА_УСТРОЙСТВА"); }), err::ItemNotFound);
  EXPECT_EQ(ErrorOf([&] { Cascade("R3", "ТИП_УСТРОЙСТВА", "ТИП_ФУНКЦИИ", "НЕТ_ПОЛЯ"); }), err::ItemNotFound);
  // An action pointing at state 999 already exists, so R4 cannot be made over these rows.
  db_.Execute("INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_СОСТОЯНИЯ) VALUES (999)");  // an orphan already there
  EXPECT_EQ(ErrorOf([&] { Cascade("R4", "ТИП_СОСТОЯНИЯ", "ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_СОСТОЯНИЯ"); }),
            err::RelatedRecordRequired);
  // None of the failed attempts left a relation behind.
  ASSERT_EQ(db_.Relations().size(), 1u);
  // Deleting the states leaves both actions (→100 and →999).
  db_.Execute("DELETE FROM ТИП_СОСТОЯНИЯ");  // R4 was not made: nothing cascades
  EXPECT_EQ(Count("ТИП_ДЕЙСТВИЯ"), 2);
  // Deleting type 2 cascades to function 20, leaving function 10.
  db_.Execute("DELETE FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА = 2");  // the first one still works
  EXPECT_EQ(Count("ТИП_ФУНКЦИИ"), 1);
  EXPECT_EQ(ErrorOf([&] { db_.DeleteRelation("R4"); }), err::ItemNotFound);
}

// -------------------------------------------------- exclusive and shared

class Locking : public testing::TempDatabase {};

TEST_F(Locking, ExclusiveAndSharedOpeningsExcludeEachOther) {
  // db_ holds the file shared.
  EXPECT_EQ(ErrorOf([&] { Database::Open(path_, true); }), err::ExclusivelyLocked);
  Database second = Database::Open(path_);
  // Each shared holder has its own entry in the lock file, in the order they opened.
  auto holders = ReadLockFile(LockFilePath(path_));
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0].machine, MachineName());
  EXPECT_EQ(holders[1].user, UserName());
  second.Close();
  db_.Close();
  // When the last holder closes, the lock file is removed.
  EXPECT_FALSE(std::filesystem::exists(LockFilePath(path_)));

  Database exclusive = Database::Open(path_, true);
  // An exclusive holder refuses shared and exclusive openings alike.
  EXPECT_EQ(ErrorOf([&] { Database::Open(path_); }), err::ExclusivelyLocked);
  EXPECT_EQ(ErrorOf([&] { Database::Open(path_, true); }), err::ExclusivelyLocked);
  exclusive.Close();
  db_ = Database::Open(path_, true);
}

TEST_F(Locking, AnotherProcessHoldsTheFileUntilItEnds) {
  // toParent carries the child's one-byte report. toChild carries the parent's signal that lets
  // the child exit.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t pid = vx::testing::ForkAlone();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The other program: open the file shared, report, wait, then die
    // without closing anything.
    char c = 'o';
    Database other;
    try {
      // The child sends 'o' if the open succeeds and 'e' if it throws.
      other = Database::Open(path_);
    } catch (...) {
      c = 'e';
    }
    [[maybe_unused]] auto w = write(toParent[1], &c, 1);
    [[maybe_unused]] auto r = read(toChild[0], &c, 1);
    // _exit skips destructors, so the child dies without closing the database or removing its lock
    // entry.
    _exit(0);
  }
  ASSERT_EQ(vx::testing::ReadFromChild(toParent[0], pid), 'o');
  // After this, only the child holds the file.
  db_.Close();
  EXPECT_EQ(ErrorOf([&] { Database::Open(path_, true); }), err::ExclusivelyLocked);
  // The lock file lists the child alone.
  EXPECT_EQ(ReadLockFile(LockFilePath(path_)).size(), 1u);
  // Releases the child. waitpid makes sure it has ended before the exclusive open below.
  [[maybe_unused]] auto w = write(toChild[1], "x", 1);
  int status = 0;
  waitpid(pid, &status, 0);
  // Its entry is left in the text, but its hold died with it.
  db_ = Database::Open(path_, true);
  // After this exclusive open the file lists one entry: the dead child's entry is not kept beside
  // the new one.
  EXPECT_EQ(ReadLockFile(LockFilePath(path_)).size(), 1u);
}

TEST_F(Locking, ASharedHoldNeverFailsBecauseAnotherSharedHolderIsLeaving) {
  // Two programs take and give up a shared hold over and over; the one
  // leaving last removes the lock file. Neither may ever be refused.
  const std::string path = Path("race.qdx");
  // 1500 rounds per child make it likely that one child takes a hold while the other is removing
  // the lock file.
  constexpr int kRounds = 1500;
  pid_t children[2];
  for (pid_t& child : children) {
    child = vx::testing::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int refused = 0;
      for (int i = 0; i < kRounds; ++i) {
        // The lock is scoped to one round, so each round ends by giving up the hold.
        DatabaseLock lock;
        try {
          lock.Acquire(path, false);
        } catch (const DbError&) {
          ++refused;
        }
      }
      // The exit status reports whether any round was refused.
      _exit(refused > 0 ? 1 : 0);
    }
  }
  for (pid_t child : children) {
    const int status = vx::testing::WaitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a shared hold was refused";
  }
  // After both children have finished, the last one out has removed the lock file.
  EXPECT_FALSE(std::filesystem::exists(LockFilePath(path)));
}

TEST_F(Locking, AnExclusiveHoldBecomesSharedWithoutLettingGo) {
  db_.Close();
  // The file is held exclusively from the start.
  Database data = Database::Open(path_, true);
  int started[2];
  ASSERT_EQ(pipe(started), 0);
  pid_t pid = vx::testing::ForkAlone();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Another program tries to take the file exclusively over and over,
    // while the hold changes and for a while after.
    int taken = 0;
    // For 300 ms the child keeps trying for an exclusive hold. Each success is a moment when the
    // file was free.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (bool first = true; std::chrono::steady_clock::now() < until; first = false) {
      DatabaseLock lock;
      try {
        lock.Acquire(path_, true);
        ++taken;
      } catch (const DbError&) {
      }
      // After its first attempt the child writes 's', so the parent changes the hold only once the
      // child is already trying.
      if (first) [[maybe_unused]]
        auto w = write(started[1], "s", 1);
    }
    _exit(taken > 0 ? 1 : 0);
  }
  ASSERT_EQ(vx::testing::ReadFromChild(started[0], pid), 's');
  // Share turns the hold from exclusive to shared without letting go. The child must never
  // succeed, which makes its exit status 0.
  data.Share();
  EXPECT_FALSE(data.Exclusive());
  const int status = vx::testing::WaitForChild(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the file was free for a moment";
  auto holders = ReadLockFile(LockFilePath(path_));
  ASSERT_EQ(holders.size(), 1u);
  // One entry, now marked shared.
  EXPECT_FALSE(holders[0].exclusive);
  // Held shared now: others open it beside it, but not alone; the
  // connection itself goes on working.
  Database second = Database::Open(path_);
  EXPECT_EQ(ErrorOf([&] { Database::Open(path_, true); }), err::ExclusivelyLocked);
  EXPECT_EQ(ReadLockFile(LockFilePath(path_)).size(), 2u);
  // Both connections use the same table: one creates it, the other inserts a row.
  data.Execute("CREATE TABLE Т (А LONG)");
  second.Execute("INSERT INTO Т (А) VALUES (1)");
  EXPECT_EQ(second.RecordsAffected(), 1);
  second.Close();
  data.Close();
  // When both connections close, the lock file is removed.
  EXPECT_FALSE(std::filesystem::exists(LockFilePath(path_)));
  db_ = Database::Open(path_);
}

TEST_F(Locking, GarbageInTheLockFileBlocksNothing) {
  db_.Close();
  { std::ofstream(LockFilePath(path_)) << "\x01\x02 garbage\n\n\xff 12 zz\n"; }
  // The exclusive open succeeds despite the unreadable content. Afterwards the file lists only
  // this holder, so the old lines are not read as holders.
  db_ = Database::Open(path_, true);
  auto holders = ReadLockFile(LockFilePath(path_));
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_TRUE(holders[0].exclusive);
}

// A holder on another machine whose entry has no user name (a first line of
// an odd number of words): this holder's entry must still read as its own.
TEST_F(Locking, AHolderWithoutAUserNameLeavesTheOthersInPlace) {
  db_.Close();
  { std::ofstream(LockFilePath(path_)) << "PC2\n77 S 1\n"; }
  // The shared open keeps the other machine's entry first and adds this process's entry after it,
  // with its machine, user and pid.
  db_ = Database::Open(path_);
  auto holders = ReadLockFile(LockFilePath(path_));
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0].machine, "PC2");
  EXPECT_EQ(holders[1].machine, MachineName());
  EXPECT_EQ(holders[1].user, UserName());
  EXPECT_EQ(holders[1].pid, static_cast<long>(getpid()));
  // Closing removes only this process's entry: no entry left carries its pid.
  db_.Close();
  for (const LockHolder& h : ReadLockFile(LockFilePath(path_))) EXPECT_NE(h.pid, static_cast<long>(getpid()));
  db_ = Database::Open(path_);
}

// --------------------------------------------------------------- compaction

TEST_F(TwoFiles, CompactionKeepsEverythingAndShrinksTheFile) {
  Relink();
  // The relation lives in the data file and the saved query in the front end. Both must survive
  // compaction.
  data_.CreateRelation({"ОБЪЕКТПРИБОР", "ОБЪЕКТ", "ПРИБОР", "КОД_ОБЪЕКТА", "КОД_ОБЪЕКТА", relation::DeleteCascade});
  front_.CreateQueryDef("Q", "SELECT * FROM ОБЪЕКТ");
  // 3000 rows written in one transaction, then all deleted except the row with НОМЕР 7. That
  // leaves free pages for compaction to drop.
  data_.BeginTrans();
  for (int i = 0; i < 3000; ++i)
    data_.Execute("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, НОМЕР) VALUES (1, ?)", {Value(100 + i)});
  data_.CommitTrans();
  data_.Execute("DELETE FROM ПРИБОР WHERE НОМЕР <> 7");
  data_.Close();
  front_.Close();

  const std::string copyData = dir_.path().toStdString() + "/CopyIntegrity.qdx";
  const std::string copyFront = dir_.path().toStdString() + "/CopyLocal.qdx";
  // Compaction writes a new file and leaves the source in place.
  Database::CompactDatabase(dataPath_, copyData, ";pwd=Ventrix");
  Database::CompactDatabase(frontPath_, copyFront, ";pwd=Ventrix");
  EXPECT_LT(std::filesystem::file_size(copyData), std::filesystem::file_size(dataPath_));
  // An existing target is refused with DatabaseExists.
  EXPECT_EQ(ErrorOf([&] { Database::CompactDatabase(dataPath_, copyData, ";pwd=Ventrix"); }), err::DatabaseExists);

  // The compacted copies replace the originals under the original paths.
  std::filesystem::remove(dataPath_);
  std::filesystem::rename(copyData, dataPath_);
  std::filesystem::remove(frontPath_);
  std::filesystem::rename(copyFront, frontPath_);
  // The compacted copy keeps the password: a wrong one is refused.
  EXPECT_EQ(ErrorOf([&] { Database::Open(dataPath_, false, false, ";pwd=x"); }), err::InvalidPassword);
  data_ = Database::Open(dataPath_, false, false, ";pwd=Ventrix");
  front_ = Database::Open(frontPath_, false, false, ";pwd=Ventrix");
  EXPECT_EQ(data_.Relations().size(), 1u);
  // Q still runs through the link to the data file.
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM Q"), 1);
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM ПРИБОР"), 1);
  front_.Execute("DELETE FROM ОБЪЕКТ");
  // Deleting ОБЪЕКТ through the link empties ПРИБОР, so the delete cascade survived compaction.
  EXPECT_EQ(CountOf(front_, "SELECT Count(*) FROM ПРИБОР"), 0);  // the relation came along
}

TEST_F(TwoFiles, CompactionRefusesAFileHeldOpen) {
  const std::string copy = dir_.path().toStdString() + "/CopyIntegrity.qdx";
  // data_ from SetUp still holds the file, so compaction is refused, and no partial copy is left.
  EXPECT_EQ(ErrorOf([&] { Database::CompactDatabase(dataPath_, copy, ";pwd=Ventrix"); }), err::ExclusivelyLocked);
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(TwoFiles, CorruptFilesGiveClearErrorsAndStayAsTheyWere) {
  data_.Close();
  const auto size = std::filesystem::file_size(dataPath_);
  // The file is truncated to 100 bytes, which is less than its original size.
  std::filesystem::resize_file(dataPath_, 100);  // truncated inside the first page
  // The open must fail with an error and leave the file at 100 bytes, neither repaired nor
  // extended.
  EXPECT_NE(ErrorOf([&] { Database::Open(dataPath_, false, false, ";pwd=Ventrix"); }), 0);
  EXPECT_EQ(std::filesystem::file_size(dataPath_), 100u);
  EXPECT_GT(size, 100u);
}

}  // namespace
}  // namespace vx::db

namespace vx::db {
namespace {

TEST_F(Relations, AForeignKeyConstraintMakesARelation) {
  // The constraint adds a relation just as CreateRelation does. Its attributes are DeleteCascade
  // alone.
  db_.Execute(
      "ALTER TABLE ФУНКЦИЯ ADD CONSTRAINT УСТРОЙСТВОФУНКЦИЯ FOREIGN KEY (КОД_УСТРОЙСТВА) "
      "REFERENCES УСТРОЙСТВО (КОД_УСТРОЙСТВА) ON DELETE CASCADE");
  ASSERT_EQ(db_.Relations().size(), 1u);
  EXPECT_EQ(db_.Relations()[0].attributes, relation::DeleteCascade);
  // Device 5 exists and device 6 does not.
  db_.Execute("INSERT INTO ФУНКЦИЯ (КОД_УСТРОЙСТВА) VALUES (5)");
  EXPECT_EQ(ErrorOf([&] { db_.Execute("INSERT INTO ФУНКЦИЯ (КОД_УСТРОЙСТВА) VALUES (6)"); }),
            err::RelatedRecordRequired);
  // Deleting the device cascades to its function row.
  db_.Execute("DELETE FROM УСТРОЙСТВО");
  EXPECT_EQ(Count("ФУНКЦИЯ"), 0);
}

}  // namespace
}  // namespace vx::db
