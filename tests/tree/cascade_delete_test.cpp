// Cascade delete over a small metadata of its own: a division with one
// dependent class of each kind (rows deleted, parent key zeroed, rows moved
// to a replacement record), its own Delete and Update lists, the order of
// the statements, and a failure part-way that leaves everything as it was;
// then the shipped schema and dependence rows with the lists that deleting
// sites, panels, partitions, keys, employees and divisions needs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "tree/cascade_delete.h"
#include "tree/tree_engine.h"
#include "tree_fixture.h"

namespace vx::tree {
namespace {

// Class 1 site (САЙТ); class 18 division (ОТДЕЛ, КОД_ОТДЕЛА; top divisions
// are the replacements, Formal "ГЛАВНЫЙ=1"); class 9 employee (ЛЮДИ), main
// parent the site, moved to the site's top division (Type 2); class 7 key
// (КАРТЫ), cut loose (Type 1); class 4 note (ЗАМЕТКИ), deleted (Type 0).
// Ranks: notes 5, keys 4, employees 3. The division's Delete list clears
// its own table and ПРАВА; its Update list resets a column of ЖУРНАЛ.
class CascadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    core::Shared().Reset();
    db_ = db::Database::Create(dir_.filePath("cascade.qdx").toStdString());
    core::Shared().LocalBase = db_;
    for (const char* sql : {
             "CREATE TABLE Class (ClassID Long, [Table] Text(64), TableId Text(64), Rang Long, Formal Memo, "
             "[Delete] Memo, [Update] Memo)",
             "CREATE TABLE ClassDependences (ClassID Long, Kin Long, Type Long)",
             "CREATE TABLE САЙТ (КОД_САЙТА Long, ИМЯ Text(20))",
             "CREATE TABLE ОТДЕЛ (КОД_ОТДЕЛА Long, КОД_САЙТА Long, ГЛАВНЫЙ Long, ИМЯ Text(20))",
             "CREATE TABLE ЛЮДИ (КОД_ЛЮДЕЙ Long, КОД_САЙТА Long, КОД_ОТДЕЛА Long)",
             "CREATE TABLE КАРТЫ (КОД_КАРТЫ Long, КОД_ОТДЕЛА Long)",
             "CREATE TABLE ЗАМЕТКИ (КОД_ЗАМЕТКИ Long, КОД_ОТДЕЛА Long)",
             "CREATE TABLE ПРАВА (КОД_ПРАВА Long, КОД_ОТДЕЛА Long)",
             "CREATE TABLE ЖУРНАЛ (КОД_ЗАПИСИ Long, КОД_ОТДЕЛА Long, МЕТКА Long)",
             "CREATE TABLE ШАГИ (N Counter, ШАГ Text(20))",
             "INSERT INTO Class VALUES (1, 'САЙТ', 'КОД_САЙТА', 1, '0', 'САЙТ', '0')",
             "INSERT INTO Class VALUES (18, 'ОТДЕЛ', 'КОД_ОТДЕЛА', 2, 'ГЛАВНЫЙ=1', 'ОТДЕЛ%ПРАВА', "
             "' ЖУРНАЛ.МЕТКА=7 ')",
             "INSERT INTO Class VALUES (9, 'ЛЮДИ', 'КОД_ЛЮДЕЙ', 3, '0', 'ЛЮДИ', '0')",
             "INSERT INTO Class VALUES (7, 'КАРТЫ', 'КОД_КАРТЫ', 4, '0', 'КАРТЫ', '0')",
             "INSERT INTO Class VALUES (4, 'ЗАМЕТКИ', 'КОД_ЗАМЕТКИ', 5, '0', 'ЗАМЕТКИ', '0')",
             "INSERT INTO ClassDependences VALUES (18, 1, 0)",
             "INSERT INTO ClassDependences VALUES (9, 1, 0)",
             "INSERT INTO ClassDependences VALUES (9, 18, 2)",
             "INSERT INTO ClassDependences VALUES (7, 18, 1)",
             "INSERT INTO ClassDependences VALUES (4, 18, 0)",
             "INSERT INTO САЙТ VALUES (1, 'Склад')",
             "INSERT INTO ОТДЕЛ VALUES (10, 1, 1, 'Персонал')",
             "INSERT INTO ОТДЕЛ VALUES (11, 1, 0, 'Охрана')",
             "INSERT INTO ЛЮДИ VALUES (1, 1, 11)",
             "INSERT INTO ЛЮДИ VALUES (2, 1, 10)",
             "INSERT INTO КАРТЫ VALUES (1, 11)",
             "INSERT INTO КАРТЫ VALUES (2, 10)",
             "INSERT INTO ЗАМЕТКИ VALUES (1, 11)",
             "INSERT INTO ЗАМЕТКИ VALUES (2, 10)",
             "INSERT INTO ПРАВА VALUES (1, 11)",
             "INSERT INTO ЖУРНАЛ VALUES (1, 11, 0)",
             "INSERT INTO ЖУРНАЛ VALUES (2, 10, 0)",
         })
      db_.Execute(sql);
    // Each statement of the cascade leaves its mark, so the order shows.
    for (const char* trigger : {
             "CREATE TRIGGER t1 AFTER DELETE ON ЗАМЕТКИ BEGIN INSERT INTO ШАГИ (ШАГ) VALUES ('заметки'); END",
             "CREATE TRIGGER t2 AFTER UPDATE ON КАРТЫ BEGIN INSERT INTO ШАГИ (ШАГ) VALUES ('карты'); END",
             "CREATE TRIGGER t3 AFTER UPDATE ON ЛЮДИ BEGIN INSERT INTO ШАГИ (ШАГ) VALUES ('люди'); END",
             "CREATE TRIGGER t4 AFTER DELETE ON ОТДЕЛ BEGIN INSERT INTO ШАГИ (ШАГ) VALUES ('отдел'); END",
             "CREATE TRIGGER t5 AFTER DELETE ON ПРАВА BEGIN INSERT INTO ШАГИ (ШАГ) VALUES ('права'); END",
             "CREATE TRIGGER t6 AFTER UPDATE ON ЖУРНАЛ BEGIN INSERT INTO ШАГИ (ШАГ) VALUES ('журнал'); END",
         })
      ASSERT_EQ(sqlite3_exec(db_.Handle(), trigger, nullptr, nullptr, nullptr), SQLITE_OK) << trigger;
    core::Shared().CurrentSelection(model::sel::Code, 1) = 1;  // the site of the division
  }
  void TearDown() override {
    db_.Close();
    core::Shared().Reset();
  }

  // The rows of a table as "a,b,c" texts, in the order of its first column.
  std::vector<std::string> Rows(const std::string& table) {
    std::vector<std::string> out;
    db::Recordset rs = db_.OpenRecordset("SELECT * FROM " + table);
    for (; !rs.Eof(); rs.MoveNext()) {
      std::string row;
      for (int i = 0; i < rs.FieldCount(); ++i) row += (i ? "," : "") + rs[i].ToText();
      out.push_back(row);
    }
    return out;
  }
  std::vector<std::string> Everything() {
    std::vector<std::string> all;
    for (const char* t : {"ОТДЕЛ", "ЛЮДИ", "КАРТЫ", "ЗАМЕТКИ", "ПРАВА", "ЖУРНАЛ", "ШАГИ"})
      for (const std::string& r : Rows(t)) all.push_back(std::string(t) + ":" + r);
    return all;
  }

  QTemporaryDir dir_;
  db::Database db_;
};

TEST_F(CascadeTest, DeletesZeroesAndMovesTheDependentsInRankOrder) {
  EXPECT_TRUE(DeleteRecordCascade(18, 11));
  EXPECT_EQ(Rows("ЗАМЕТКИ"), (std::vector<std::string>{"2,10"}));           // Type 0: deleted
  EXPECT_EQ(Rows("КАРТЫ"), (std::vector<std::string>{"1,0", "2,10"}));      // Type 1: cut loose
  EXPECT_EQ(Rows("ЛЮДИ"), (std::vector<std::string>{"1,1,10", "2,1,10"}));  // Type 2: to the top division
  EXPECT_EQ(Rows("ОТДЕЛ"), (std::vector<std::string>{"10,1,1,Персонал"}));  // the Delete list
  EXPECT_TRUE(Rows("ПРАВА").empty());
  EXPECT_EQ(Rows("ЖУРНАЛ"), (std::vector<std::string>{"1,11,7", "2,10,0"}));  // the Update list, trimmed
  EXPECT_EQ(Rows("ШАГИ"),
            (std::vector<std::string>{"1,заметки", "2,карты", "3,люди", "4,отдел", "5,права", "6,журнал"}));
}

TEST_F(CascadeTest, AFailurePartWayLeavesEverythingAsItWas) {
  const std::vector<std::string> before = Everything();
  struct Case {
    const char* what;
    const char* sql;  // makes the cascade fail
    int site;         // the current site
  };
  const Case cases[] = {
      {"a refused Update entry", "UPDATE Class SET [Update]='ЖУРНАЛ.НЕТ_ТАКОГО=1' WHERE ClassID=18", 1},
      {"an Update entry without a dot", "UPDATE Class SET [Update]='МЕТКА=1' WHERE ClassID=18", 1},
      {"a Null Delete list", "UPDATE Class SET [Delete]=Null WHERE ClassID=18", 1},
      {"a Delete list of twelve", "UPDATE Class SET [Delete]='ОТДЕЛ%a%b%c%d%e%f%g%h%i%j%k' WHERE ClassID=18", 1},
      {"no replacement record", "UPDATE ОТДЕЛ SET ГЛАВНЫЙ=1 WHERE КОД_ОТДЕЛА=10", 2},
      {"an unknown dependence type", "UPDATE ClassDependences SET Type=3 WHERE ClassID=9 AND Kin=18", 1},
      {"a child class without its row", "DELETE * FROM Class WHERE ClassID=9", 1},
      {"a Type 2 child without a main parent", "DELETE * FROM ClassDependences WHERE ClassID=9 AND Kin=1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db_.BeginTrans();
    db_.Execute(c.sql);
    if (std::string(c.what) == "no replacement record") db_.Execute("UPDATE ОТДЕЛ SET ГЛАВНЫЙ=0");
    core::Shared().CurrentSelection(model::sel::Code, 1) = c.site;
    const std::vector<std::string> setUp = Everything();
    EXPECT_FALSE(DeleteRecordCascade(18, 11));
    EXPECT_EQ(Everything(), setUp);
    db_.Rollback();
  }
  EXPECT_EQ(Everything(), before);
  EXPECT_FALSE(DeleteRecordCascade(99, 1));  // a class without its row
  EXPECT_EQ(Everything(), before);
}

// A row deleted with its parent takes its own cut-loose dependants along:
// what named it is set to 0, as that row's own delete would do, so nothing
// is left naming a row that is gone. Rows of other dependence kinds of the
// deleted child are not touched (they go with it or belong elsewhere).
TEST_F(CascadeTest, ARowDeletedWithItsParentCutsItsOwnDependantsLoose) {
  for (const char* sql : {
           "CREATE TABLE ССЫЛКИ (КОД_ССЫЛКИ Long, КОД_ЗАМЕТКИ Long)",
           "CREATE TABLE КОПИИ (КОД_КОПИИ Long, КОД_ЗАМЕТКИ Long)",
           "INSERT INTO Class VALUES (30, 'ССЫЛКИ', 'КОД_ССЫЛКИ', 6, '0', 'ССЫЛКИ', '0')",
           "INSERT INTO Class VALUES (31, 'КОПИИ', 'КОД_КОПИИ', 6, '0', 'КОПИИ', '0')",
           "INSERT INTO ClassDependences VALUES (30, 4, 1)",
           "INSERT INTO ClassDependences VALUES (31, 4, 0)",
           "INSERT INTO ССЫЛКИ VALUES (1, 1)",
           "INSERT INTO ССЫЛКИ VALUES (2, 2)",
           "INSERT INTO КОПИИ VALUES (1, 1)",
       })
    db_.Execute(sql);
  // Note 1 goes with division 11; note 2 (division 10) stays.
  EXPECT_TRUE(DeleteRecordCascade(18, 11));
  EXPECT_EQ(Rows("ЗАМЕТКИ"), (std::vector<std::string>{"2,10"}));
  EXPECT_EQ(Rows("ССЫЛКИ"), (std::vector<std::string>{"1,0", "2,2"}));
  EXPECT_EQ(Rows("КОПИИ"), (std::vector<std::string>{"1,1"}));  // one level: the note's own delete does that
  // A cut-loose dependant the database refuses fails the whole cascade.
  db_.Execute("INSERT INTO ЗАМЕТКИ VALUES (3, 10)");
  db_.Execute("DROP TABLE ССЫЛКИ");
  const std::vector<std::string> before = Everything();
  EXPECT_FALSE(DeleteRecordCascade(18, 10));
  EXPECT_EQ(Everything(), before);
}

TEST_F(CascadeTest, ListsThatNameNothingAndRecordsThatAreGone) {
  // "0" and one-character entries name nothing: the record stays.
  db_.Execute("UPDATE Class SET [Delete]='0%x%0' WHERE ClassID=18");
  db_.Execute("UPDATE Class SET [Update]='0' WHERE ClassID=18");
  EXPECT_TRUE(DeleteRecordCascade(18, 11));
  EXPECT_EQ(Rows("ОТДЕЛ").size(), 2u);
  EXPECT_EQ(Rows("ЗАМЕТКИ"), (std::vector<std::string>{"2,10"}));
  // A class without children: only its lists run.
  EXPECT_TRUE(DeleteRecordCascade(7, 2));
  EXPECT_EQ(Rows("КАРТЫ"), (std::vector<std::string>{"1,0"}));
  // A record that is gone already: nothing to change, no failure.
  EXPECT_TRUE(DeleteRecordCascade(7, 2));
  EXPECT_TRUE(DeleteRecordCascade(4, 77));
}

// The shipped schema and dependence rows, with the Delete, Update and
// Formal values that deleting sites, panels, partitions, keys, employees and
// divisions needs: each record goes with what hangs on it.
class ShippedCascadeTest : public testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    for (const char* sql : {
             "UPDATE Class SET Formal='0', [Delete]='0', [Update]='0'",
             "UPDATE Class SET [Delete]='ОБЪЕКТ%БЛОК%РАЗДЕЛ%ЗОНА%ВЫХОД%КЛЮЧИ%МОДЕМ%СОБЫТИЯ_ОБЪЕКТОВ' WHERE ClassID=1",
             "UPDATE Class SET [Delete]='ПРИБОР' WHERE ClassID=2",
             "UPDATE Class SET [Delete]='РАЗДЕЛ' WHERE ClassID=3",
             "UPDATE Class SET [Delete]='КЛЮЧИ' WHERE ClassID=7",
             "UPDATE Class SET [Delete]='ПЕРСОНАЛ' WHERE ClassID=9",
             "UPDATE Class SET [Delete]='ПОДРАЗДЕЛЕНИЕ', Formal='КОД_РОДИТЕЛЯ=0' WHERE ClassID=18",
             // An employee belongs to the site first; deleting his division
             // moves him to the site's top division.
             "DELETE * FROM ClassDependences WHERE ClassID=9",
             "INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (9, 1, 0)",
             "INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (9, 18, 2)",
         })
      Exec(sql);
  }
  long Count(const std::string& sql) { return FirstValue(sql).ToLong(); }
};

TEST_F(ShippedCascadeTest, EachDeletedRecordTakesItsDependentsWithIt) {
  struct Case {
    const char* what;
    int classId, record;
    std::vector<std::pair<std::string, long>> counts;  // query, count afterwards
  };
  const Case cases[] = {
      {"panel 2",
       2,
       2,
       {{"SELECT Count(*) FROM ПРИБОР", 2},
        {"SELECT Count(*) FROM БЛОК WHERE КОД_ПРИБОРА=2", 0},
        {"SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=2", 0},
        {"SELECT Count(*) FROM ВЫХОД", 0},
        {"SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=2", 0},
        {"SELECT Count(*) FROM УСТРОЙСТВО", 0},
        {"SELECT Count(*) FROM СИТУАЦИЯ", 0},
        {"SELECT Count(*) FROM БЛОК", 1},
        {"SELECT Count(*) FROM ЗОНА", 2}}},
      {"site 1",
       1,
       1,
       {{"SELECT Count(*) FROM ОБЪЕКТ", 1},
        {"SELECT Count(*) FROM ПРИБОР", 1},
        {"SELECT Count(*) FROM БЛОК", 0},
        {"SELECT Count(*) FROM РАЗДЕЛ", 0},
        {"SELECT Count(*) FROM ЗОНА", 0},
        {"SELECT Count(*) FROM КЛЮЧИ", 0},
        {"SELECT Count(*) FROM ПОДРАЗДЕЛЕНИЕ", 0},
        {"SELECT Count(*) FROM ПЕРСОНАЛ", 0},
        {"SELECT Count(*) FROM МОДЕМ", 1}}},
      {"partition 1", 3, 1, {{"SELECT Count(*) FROM РАЗДЕЛ", 3}, {"SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=0", 2}}},
      {"key 1", 7, 1, {{"SELECT Count(*) FROM КЛЮЧИ", 2}}},
      {"employee 1",
       9,
       1,
       {{"SELECT Count(*) FROM ПЕРСОНАЛ", 0}, {"SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=1", 0}}},
      {"division 2",
       18,
       2,
       {{"SELECT Count(*) FROM ПОДРАЗДЕЛЕНИЕ", 1},
        {"SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=1", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().BeginTrans();
    Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1 WHERE КОД_КЛЮЧА=3");
    core::Shared().CurrentSelection(model::sel::Code, model::cls::Site) = 1;  // the context of the record
    EXPECT_TRUE(DeleteRecordCascade(c.classId, c.record));
    for (const auto& [sql, n] : c.counts) EXPECT_EQ(Count(sql), n) << sql;
    db().Rollback();
  }
}

}  // namespace
}  // namespace vx::tree
