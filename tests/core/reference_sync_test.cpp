// The reference-schema sync: it makes what is missing, skips what exists,
// puts every factory row back to its values, and takes with it through the
// cascading relations what hung below the factory rows; the user's own rows
// from 1000 up survive.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "core/reference_sync.h"
#include "fixtures/data_files.h"
#include "fixtures/data_snapshot.h"
#include "platform/db/error.h"
#include "platform/db/script.h"

namespace vx::core {
namespace {

using testing::AllRows;
using testing::Relations;
using testing::Rows;
using testing::Schema;
using vx::db::Database;

// Each test gets its own fixture and so its own temporary folder, so files named alike, such as
// Integrity.qdx, in different tests never meet.
class ReferenceSync : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // The name is joined onto the temporary folder; `referenceModel` picks whether MakeDataFile
  // builds the reference schema in, so one test can set a bare file beside a shipped one of the
  // same version.
  Database Make(const std::string& name, int version, bool referenceModel) {
    const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
    vx::fixtures::MakeDataFile(path, version, {.referenceModel = referenceModel});
    return Database::Open(path, true, false, vx::fixtures::ShippedConnect());
  }
  // Rows writes each column followed by '|', so a count of one reads "1|"; at(0) throws
  // std::out_of_range when the query returns no row.
  std::string One(Database& db, const std::string& sql) { return Rows(db, sql).at(0); }
  QTemporaryDir dir_;
};

TEST_F(ReferenceSync, MakesEverythingOnAFileThatLacksItAndNothingTwice) {
  Database bare = Make("bare.qdx", 210, false);
  Database shipped = Make("shipped.qdx", 210, true);
  // The bare file is synced once; every later check compares it with the shipped file, which
  // stands for what a sync must leave.
  const SyncReport first = SyncReferenceSchema(bare);
  // On the bare file only the two statements before the creates fail: the
  // device delete (no УСТРОЙСТВО yet) and the widening (no ТИП_СОСТОЯНИЯ).
  EXPECT_EQ(first.skipped, 2);
  EXPECT_EQ(Schema(bare), Schema(shipped));
  EXPECT_EQ(Relations(bare), Relations(shipped));
  // Nine is also the number of FOREIGN KEY statements the script test counts, one relation for
  // each.
  EXPECT_EQ(Relations(bare).size(), 9u);
  // The shipped file is what the sync leaves: a sync changes nothing there.
  const auto before = AllRows(shipped);
  SyncReferenceSchema(shipped);
  EXPECT_EQ(AllRows(shipped), before);
  // The bare file's rows after one sync equal the shipped file's rows, so the sync both makes the
  // tables and fills them with exactly the factory rows.
  EXPECT_EQ(AllRows(bare), before);
  // The rows of panel type 22 stay single, start after start.
  SyncReferenceSchema(shipped);
  EXPECT_EQ(One(shipped, "SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=22"), "1|");
  EXPECT_EQ(One(shipped, "SELECT Count(*) FROM ТИП_БЛОКА WHERE КОД_ТБ=22"), "1|");
  EXPECT_EQ(One(shipped, "SELECT Count(*) FROM [Б-В] WHERE КОД_ТБ=22"), "1|");
}

// The snapshot is taken before any change, so the final comparison proves the sync restored both
// the edited device type 3 and the deleted section type 6.
TEST_F(ReferenceSync, FactoryRowsComeBackAndTheUsersOwnSurvive) {
  Database db = Make("Integrity.qdx", 210, true);
  const auto factory = AllRows(db);
  for (const char* sql : {
           // the user changed factory rows
           "UPDATE ТИП_УСТРОЙСТВА SET НАИМЕНОВАНИЕ='Моё', ТАЙМАУТ=1, ЛИМИТ=2 WHERE КОД_ТИПА_УСТРОЙСТВА=3",
           "DELETE * FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА=6",
           // the user's own device type with everything below it
           "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, УПРАВЛЕНИЕ) VALUES (1000, 'Свой', 1)",
           "INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, ТАЙМАУТ, НАИМЕНОВАНИЕ, ЛИМИТ) VALUES (1000, 5, 'Своё', 3)",
           "INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (1000, 1000)",
           "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ) VALUES (1000, 1000, 'Ф')",
           "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_ФУНКЦИИ, НАИМЕНОВАНИЕ) VALUES (1000, 1000, 'С')",
           "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (1000, 1000)",
           // the user's own rows below factory rows go with them
           "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ) VALUES (1001, 1, 'Ф1')",
           "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_ФУНКЦИИ, НАИМЕНОВАНИЕ) VALUES (1001, 2, 'С2')",
           "INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (1001, 3)",
           "INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (2, 1000)",
       })
    db.Execute(sql);
  SyncReferenceSchema(db);
  EXPECT_EQ(One(db, "SELECT ТАЙМАУТ, НАИМЕНОВАНИЕ, ЛИМИТ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=3"),
            "120|Клапан огнезадерживающий|27|");
  EXPECT_EQ(One(db, "SELECT НАИМЕНОВАНИЕ FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА=6"), "Зона контроля доступа|");
  // The row (2, 1000) links the factory device type 2, so it is taken with it; only the user's own
  // pair (1000, 1000) stays.
  EXPECT_EQ(Rows(db, "SELECT КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_РАЗДЕЛА=1000"),
            std::vector<std::string>{"1000|1000|"});
  EXPECT_EQ(One(db, "SELECT Count(*) FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), "1|");
  // Function 1001 hangs below factory device type 1 and is taken; function 1000 hangs below the
  // user's type 1000 and survives. States 1001 and 1000 follow the same rule through functions 2
  // and 1000.
  EXPECT_EQ(Rows(db, "SELECT КОД_ТИПА_ФУНКЦИИ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ>=1000"),
            std::vector<std::string>{"1000|"});
  EXPECT_EQ(Rows(db, "SELECT КОД_ТИПА_СОСТОЯНИЯ FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ>=1000"),
            std::vector<std::string>{"1000|"});
  EXPECT_EQ(One(db, "SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ WHERE КОД_ТИПА_ДЕЙСТВИЯ=1000"), "1|");
  // Dependency 1001 hangs below factory state 3, so none of the user's dependencies are left.
  EXPECT_EQ(One(db, "SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ WHERE КОД_ТИПА_ЗАВИСИМОСТИ>=1000"), "0|");
  EXPECT_EQ(One(db, "SELECT Count(*) FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА=1000"), "1|");
  // Take the user's rows away again: the rest is the factory state.
  for (const char* sql : {"DELETE * FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА>=1000",
                          "DELETE * FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_УСТРОЙСТВА>=1000",
                          "DELETE * FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА>=1000"})
    db.Execute(sql);
  // Only three deletes are run, so for the rows to match the factory state, function, state and
  // action 1000 must go with device type 1000 through the cascading relations.
  EXPECT_EQ(AllRows(db), factory);
}

// Device 2's block is deleted with the relation gone, leaving device 2, its function 2 and
// reaction 1 (on function 2) hanging on nothing; the sync must remove all three and keep block 1's
// devices.
TEST_F(ReferenceSync, OrphanDevicesGoWithTheirFunctionsAndReactions) {
  Database db = Make("Integrity.qdx", 210, true);
  for (const char* sql : {
           "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ТБ) VALUES (1, 8)",
           "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, Ignor) VALUES (1, 1, 1)",
           "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА) VALUES (3, 1)",
           "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА) VALUES (1, 1)",
           "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ТБ) VALUES (2, 8)",
           "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА) VALUES (2, 2)",
           "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА) VALUES (2, 2)",
           "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ) VALUES (1)",
           "INSERT INTO РЕАКЦИЯ (КОД_РЕАКЦИИ, КОД_СИТУАЦИИ, КОД_ФУНКЦИИ) VALUES (1, 1, 2)",
           "UPDATE УСТРОЙСТВО SET Ignor=Null WHERE КОД_УСТРОЙСТВА=3",
       })
    db.Execute(sql);
  // The block goes behind the relation's back (as an older program could).
  db.DeleteRelation("БЛОКУСТРОЙСТВО");
  // Without the relation nothing cascades, so device 2 still names block 2 after this delete.
  db.Execute("DELETE * FROM БЛОК WHERE КОД_БЛОКА=2");
  SyncReferenceSchema(db);
  // Device 1 keeps its Ignor of 1, device 3's Null becomes 0, and device 2 is gone.
  EXPECT_EQ(Rows(db, "SELECT КОД_УСТРОЙСТВА, Ignor FROM УСТРОЙСТВО ORDER BY КОД_УСТРОЙСТВА"),
            (std::vector<std::string>{"1|1|", "3|0|"}));
  EXPECT_EQ(Rows(db, "SELECT КОД_ФУНКЦИИ FROM ФУНКЦИЯ"), std::vector<std::string>{"1|"});
  EXPECT_EQ(One(db, "SELECT Count(*) FROM РЕАКЦИЯ"), "0|");
  EXPECT_EQ(One(db, "SELECT Count(*) FROM БЛОК"), "1|");
  // The relation dropped at the start is among the nine again.
  EXPECT_EQ(Relations(db).size(), 9u) << "the missing relation is made again";
}

// A version-209 file whose command column is narrower than some factory commands must be widened
// before the states are loaded, or the long commands could not be written.
TEST_F(ReferenceSync, WidensANarrowCommandColumnSoEveryFactoryStateLoads) {
  Database db = Make("Integrity.qdx", 209, true);
  // Rows with longer commands are removed first, so no remaining value is longer than the narrowed
  // column.
  db.Execute("DELETE * FROM ТИП_СОСТОЯНИЯ WHERE Len(КОМАНДА)>25");
  db.Execute("ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN КОМАНДА Text(25)");
  // This proves the narrowing held: the long factory command no longer fits.
  ASSERT_THROW(db.Execute("UPDATE ТИП_СОСТОЯНИЯ SET КОМАНДА='Включить первоочередное оповещение'"), vx::db::DbError);
  SyncReferenceSchema(db);
  // All 48 states come back, and with them the actions and dependencies below them, at the same
  // counts pinned in ShipsTheFactoryCountsOfEachTable.
  EXPECT_EQ(One(db, "SELECT Count(*) FROM ТИП_СОСТОЯНИЯ"), "48|");
  EXPECT_EQ(One(db, "SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ"), "78|");
  EXPECT_EQ(One(db, "SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ"), "25|");
  EXPECT_EQ(One(db, "SELECT КОМАНДА FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=2"),
            "Включить первоочередное оповещение|");
}

TEST_F(ReferenceSync, ShipsTheFactoryCountsOfEachTable) {
  Database db = Make("Integrity.qdx", 210, true);
  const std::pair<const char*, const char*> counts[] = {
      {"SELECT Count(*) FROM ТИП_РАЗДЕЛА", "6|"},      {"SELECT Count(*) FROM ТИП_УСТРОЙСТВА", "10|"},
      {"SELECT Count(*) FROM ПРИМЕНЯЕМОСТЬ", "10|"},   {"SELECT Count(*) FROM ТИП_ФУНКЦИИ", "20|"},
      {"SELECT Count(*) FROM ТИП_СОСТОЯНИЯ", "48|"},   {"SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ", "78|"},
      {"SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ", "25|"},
  };
  for (const auto& [sql, n] : counts) EXPECT_EQ(One(db, sql), n) << sql;
}

TEST(CreateCascadeRelation, FailsWholeOrNotAtAll) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("Integrity.qdx").toStdString();
  vx::fixtures::MakeDataFile(path, 210, {.referenceModel = false});
  Database db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
  db.Execute("CREATE TABLE A (K Long)");
  db.Execute("CREATE TABLE B (K Long)");
  struct Case {
    const char* name;
    const char* primary;
    const char* foreign;
    int error;
  };
  // The cases run in order on one name: the third expects ObjectExists only because the second
  // made "AB".
  const Case cases[] = {{"a missing table", "A", "Нет", vx::db::err::ItemNotFound},
                        {"made", "A", "B", 0},
                        {"the name exists", "A", "B", vx::db::err::ObjectExists}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int error = 0;
    try {
      CreateCascadeRelation(db, "AB", c.primary, c.foreign, "K", 4096);
    } catch (const vx::db::DbError& e) {
      error = e.Number();
    }
    EXPECT_EQ(error, c.error);
  }
  // A single relation means neither failing call left any part of one behind; 4096 is the
  // attribute value passed in.
  ASSERT_EQ(db.Relations().size(), 1u);
  EXPECT_EQ(db.Relations()[0].attributes, 4096);
  db.Execute("INSERT INTO A (K) VALUES (1)");
  db.Execute("INSERT INTO B (K) VALUES (1)");
  db.Execute("DELETE * FROM A");
  EXPECT_EQ(db.OpenRecordset("SELECT Count(*) FROM B")[0].ToLong(), 0) << "the delete cascades";
}

TEST(ReferenceSyncScript, IsOneStatementPerStepWithNoSecondCopyOfTheRows) {
  const auto statements = vx::db::SplitSqlScript(ReferenceSyncScript());
  int relations = 0, inserts = 0;
  for (const auto& s : statements) {
    if (s.find("FOREIGN KEY") != std::string::npos) ++relations;
    // rfind with position 0 is a case-sensitive prefix test, so only statements that begin with
    // "Insert into" count.
    if (s.rfind("Insert into", 0) == 0) ++inserts;
  }
  EXPECT_EQ(relations, 9);
  // The sum is 200, one insert statement per row; a second copy of any block of rows would raise
  // the count. The terms 6, 20, 48, 78 and 25 match the factory counts pinned above.
  EXPECT_EQ(inserts, 3 + 6 + 20 + 20 + 48 + 78 + 25);
}

}  // namespace
}  // namespace vx::core
