// ALTER TABLE … ALTER COLUMN on tables that hold rows: what each row reads,
// the indexes over the column, the Yes/No triggers, and the connection and
// transaction a refused change leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "fixtures/index_agreement.h"

namespace vx::db {
namespace {

using vx::fixtures::ExpectIndexesAgreeWithTables;
using vx::fixtures::IntegrityCheck;

class AlterColumnRows : public testing::TempDatabase {
 protected:
  // The texts of a one-column query, Null as "Null", in key order.
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> out;
    for (auto rs = db_.OpenRecordset(sql); !rs.Eof(); rs.MoveNext())
      out.push_back(rs[0].IsNull() ? "Null" : rs[0].ToText());
    return out;
  }
  long Count(const std::string& sql) { return db_.OpenRecordset(sql)[0].ToLong(); }
  // The whole file is sound: SQLite's full check, and every index read
  // against its table.
  void ExpectSound() {
    EXPECT_EQ(IntegrityCheck(db_), "ok");
    ExpectIndexesAgreeWithTables(db_);
  }
  void Reopen() {
    db_.Close();
    db_ = Database::Open(path_);
  }
};

// Rows written before a column was added hold no value for it: they read
// the column's default of that time. A new default given to the column
// afterwards is for rows written from then on; the earlier rows keep what
// they read, and an index built over them still finds them.
TEST_F(AlterColumnRows, ANewDefaultLeavesWhatEarlierRowsReadAndTheirIndex) {
  struct Case {
    const char* added;    // the column as ADD COLUMN gave it
    const char* altered;  // the declaration ALTER COLUMN gives it
    const char* earlier;  // what the earlier rows read, before and after
    const char* later;    // what a row inserted afterwards reads
  } cases[] = {
      {"Long", "LONG DEFAULT 0", "Null", "0"},
      {"Long DEFAULT 5", "LONG DEFAULT 0", "5", "0"},
      {"Long DEFAULT 5", "LONG", "5", "Null"},
      {"Byte", "BYTE DEFAULT 0", "Null", "0"},
      {"Text(10)", "Text(20) DEFAULT 'нет'", "Null", "нет"},
      {"Bit", "BIT DEFAULT True", "0", "-1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.added) + " -> " + c.altered);
    const std::string t = "ВЫХОД" + std::to_string(++n);
    db_.Execute("CREATE TABLE " + t +
                " (КОД_ВЫХОДА Counter, КОД_БЛОКА Long, НОМЕР_ВЫХОДА Long, "
                "Constraint КОД_ВЫХОДА Primary key (КОД_ВЫХОДА))");
    db_.Execute("CREATE INDEX КОД_БЛОКА ON " + t + " (КОД_БЛОКА)");
    for (int output = 1; output <= 4; ++output)
      db_.Execute("INSERT INTO " + t + " (КОД_БЛОКА, НОМЕР_ВЫХОДА) VALUES (?, ?)", {Value(7), Value(output)});
    db_.Execute("ALTER TABLE " + t + " ADD COLUMN КОД_УСТРОЙСТВА " + c.added);
    db_.Execute("CREATE INDEX КОД_УСТРОЙСТВА ON " + t + " (КОД_УСТРОЙСТВА)");
    const std::vector<std::string> earlier(4, c.earlier);
    ASSERT_EQ(Column("SELECT КОД_УСТРОЙСТВА FROM " + t + " ORDER BY КОД_ВЫХОДА"), earlier);

    db_.Execute("ALTER TABLE " + t + " ALTER COLUMN КОД_УСТРОЙСТВА " + c.altered);
    db_.Execute("INSERT INTO " + t + " (КОД_БЛОКА, НОМЕР_ВЫХОДА) VALUES (7, 5)");
    std::vector<std::string> all = earlier;
    all.push_back(c.later);
    EXPECT_EQ(Column("SELECT КОД_УСТРОЙСТВА FROM " + t + " ORDER BY КОД_ВЫХОДА"), all);
    // The lookup the program makes (the free outputs of a block) answers as
    // the rows read, through the index or not.
    const std::string value = std::string(c.earlier) == "Null" ? "0" : c.earlier;
    const std::string lookup = " WHERE КОД_УСТРОЙСТВА=" + value + " AND КОД_БЛОКА=7";
    const long expected = std::count(all.begin(), all.end(), value);
    EXPECT_EQ(Count("SELECT Count(*) FROM " + t + lookup), expected);
    EXPECT_EQ(Count("SELECT Count(*) FROM " + t + " WHERE КОД_УСТРОЙСТВА Is Null"),
              std::count(all.begin(), all.end(), "Null"));
    ExpectSound();
    Reopen();
    EXPECT_EQ(Column("SELECT КОД_УСТРОЙСТВА FROM " + t + " ORDER BY КОД_ВЫХОДА"), all);
  }
  ExpectSound();
}

// A column that becomes Yes/No gets the two triggers that keep it -1 or 0,
// and its values become -1 or 0 as such a column holds them; a Yes/No
// column that becomes a number loses them and stores what it is given.
TEST_F(AlterColumnRows, TheYesNoTriggersFollowTheNewType) {
  db_.Execute(
      "CREATE TABLE ЗОНА (КОД_ЗОНЫ Counter, КРУГЛОСУТОЧНАЯ Bit, ДАННЫЕ_ЗОНЫ Long, "
      "Constraint КОД_ЗОНЫ Primary key (КОД_ЗОНЫ))");
  db_.Execute("CREATE INDEX ДАННЫЕ_ЗОНЫ ON ЗОНА (ДАННЫЕ_ЗОНЫ)");
  db_.Execute("INSERT INTO ЗОНА (КРУГЛОСУТОЧНАЯ, ДАННЫЕ_ЗОНЫ) VALUES (True, 101)");
  db_.Execute("INSERT INTO ЗОНА (КРУГЛОСУТОЧНАЯ, ДАННЫЕ_ЗОНЫ) VALUES (False, 0)");
  db_.Execute("INSERT INTO ЗОНА (КРУГЛОСУТОЧНАЯ, ДАННЫЕ_ЗОНЫ) VALUES (False, Null)");

  // Bit to Long: the values stay, and any number is stored as given.
  db_.Execute("ALTER TABLE ЗОНА ALTER COLUMN КРУГЛОСУТОЧНАЯ LONG");
  EXPECT_EQ(Column("SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА ORDER BY КОД_ЗОНЫ"), (std::vector<std::string>{"-1", "0", "0"}));
  db_.Execute("UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=5 WHERE КОД_ЗОНЫ=1");
  db_.Execute("INSERT INTO ЗОНА (КРУГЛОСУТОЧНАЯ) VALUES (7)");
  EXPECT_EQ(Column("SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА ORDER BY КОД_ЗОНЫ"),
            (std::vector<std::string>{"5", "0", "0", "7"}));

  // Long to Bit: what is there becomes -1 or 0 (Null 0), and so does every
  // value stored afterwards.
  db_.Execute("ALTER TABLE ЗОНА ALTER COLUMN ДАННЫЕ_ЗОНЫ BIT");
  EXPECT_EQ(Column("SELECT ДАННЫЕ_ЗОНЫ FROM ЗОНА ORDER BY КОД_ЗОНЫ"), (std::vector<std::string>{"-1", "0", "0", "0"}));
  db_.Execute("UPDATE ЗОНА SET ДАННЫЕ_ЗОНЫ=101 WHERE КОД_ЗОНЫ=2");
  db_.Execute("INSERT INTO ЗОНА (ДАННЫЕ_ЗОНЫ) VALUES (101)");
  db_.Execute("INSERT INTO ЗОНА (ДАННЫЕ_ЗОНЫ) VALUES (Null)");
  EXPECT_EQ(Column("SELECT ДАННЫЕ_ЗОНЫ FROM ЗОНА ORDER BY КОД_ЗОНЫ"),
            (std::vector<std::string>{"-1", "-1", "0", "0", "-1", "0"}));
  EXPECT_EQ(Count("SELECT Count(*) FROM ЗОНА WHERE ДАННЫЕ_ЗОНЫ = True"), 3);
  ExpectSound();

  // As the file keeps them: after reopening, and both columns can be
  // dropped (a trigger left over would hold its column).
  Reopen();
  db_.Execute("UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=9, ДАННЫЕ_ЗОНЫ=9 WHERE КОД_ЗОНЫ=3");
  EXPECT_EQ(Column("SELECT КРУГЛОСУТОЧНАЯ & '/' & ДАННЫЕ_ЗОНЫ FROM ЗОНА WHERE КОД_ЗОНЫ=3"),
            std::vector<std::string>{"9/-1"});
  db_.Execute("ALTER TABLE ЗОНА DROP COLUMN КРУГЛОСУТОЧНАЯ");
  db_.Execute("DROP INDEX ДАННЫЕ_ЗОНЫ ON ЗОНА");
  db_.Execute("ALTER TABLE ЗОНА DROP COLUMN ДАННЫЕ_ЗОНЫ");
  EXPECT_EQ(Count("SELECT Count(*) FROM sqlite_master WHERE type='trigger'"), 0);
  EXPECT_EQ(IntegrityCheck(db_), "ok");
}

// A change the layer refuses (3251) leaves the file, the connection and a
// transaction the caller has open exactly as they were: the rows written
// before it are kept, later statements run, and the commit commits them.
TEST_F(AlterColumnRows, ARefusedChangeLeavesTheConnectionAndTheCallersTransaction) {
  db_.Execute(
      "CREATE TABLE ПРИБОР (КОД_ПРИБОРА Counter, НОМЕР_ПРИБОРА Long, ХАРАКТЕРИСТИКА Text(255), "
      "Constraint КОД_ПРИБОРА Primary key (КОД_ПРИБОРА))");
  db_.Execute("CREATE INDEX НОМЕР_ПРИБОРА ON ПРИБОР (НОМЕР_ПРИБОРА)");
  db_.Execute("CREATE TABLE [Р-К] (КОД_РАЗДЕЛА Long, КОД_КЛЮЧА Long)");
  db_.Execute("INSERT INTO ПРИБОР (НОМЕР_ПРИБОРА) VALUES (1)");
  db_.Execute("INSERT INTO ПРИБОР (НОМЕР_ПРИБОРА, ХАРАКТЕРИСТИКА) VALUES (2, Null)");
  db_.Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 1)");
  const char* refused[] = {
      "ALTER TABLE ПРИБОР ALTER COLUMN НОМЕР_ПРИБОРА LONG UNIQUE",
      "ALTER TABLE [Р-К] ALTER COLUMN КОД_РАЗДЕЛА LONG PRIMARY KEY",
      "ALTER TABLE [Р-К] ALTER COLUMN КОД_КЛЮЧА LONG CONSTRAINT Ключ PRIMARY KEY",
      "ALTER TABLE ПРИБОР ALTER COLUMN ХАРАКТЕРИСТИКА Text(255) NOT NULL",  // a row holds Null
  };
  const std::string schemaQuery = "SELECT type & ' ' & name & ' ' & sql FROM sqlite_master ORDER BY type, name";
  const std::vector<std::string> schema = Column(schemaQuery);
  long number = 10;
  for (const char* sql : refused) {
    for (bool inTransaction : {true, false}) {
      SCOPED_TRACE(std::string(sql) + (inTransaction ? ", in the caller's transaction" : ", on its own"));
      const long before = Count("SELECT Count(*) FROM ПРИБОР");
      if (inTransaction) db_.BeginTrans();
      db_.Execute("INSERT INTO ПРИБОР (НОМЕР_ПРИБОРА) VALUES (?)", {Value(++number)});
      EXPECT_EQ(ErrorOf([&] { db_.Execute(sql); }), err::Unsupported);
      EXPECT_EQ(db_.InTransaction(), inTransaction);
      db_.Execute("INSERT INTO ПРИБОР (НОМЕР_ПРИБОРА) VALUES (?)", {Value(++number)});
      db_.Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 1)");
      if (inTransaction) {
        EXPECT_EQ(ErrorOf([&] { db_.CommitTrans(); }), 0);
      }
      EXPECT_FALSE(db_.InTransaction());
      EXPECT_EQ(Count("SELECT Count(*) FROM ПРИБОР"), before + 2);
      EXPECT_EQ(Count("SELECT Count(*) FROM ПРИБОР WHERE НОМЕР_ПРИБОРА=" + std::to_string(number)), 1);
      EXPECT_EQ(Column(schemaQuery), schema);
      if (::testing::Test::HasFailure()) return;  // the connection is lost: the rest would only repeat it
    }
  }
  // A transaction the caller rolls back takes its rows with it as before.
  db_.BeginTrans();
  db_.Execute("INSERT INTO ПРИБОР (НОМЕР_ПРИБОРА) VALUES (99)");
  EXPECT_EQ(ErrorOf([&] { db_.Execute(refused[0]); }), err::Unsupported);
  db_.Rollback();
  EXPECT_EQ(Count("SELECT Count(*) FROM ПРИБОР WHERE НОМЕР_ПРИБОРА=99"), 0);
  ExpectSound();
  Reopen();
  EXPECT_EQ(Column(schemaQuery), schema);
  EXPECT_EQ(Count("SELECT Count(*) FROM ПРИБОР"), 2 + 2 * 2 * 4);
  ExpectSound();
}

// A column an enforced relation joins keeps its data type, on either side of
// the relation: a Long made Yes/No would have its rows rewritten to -1 past
// the relation's triggers, naming no partition, and a delete would no longer
// cascade to them. The refusal (3251, naming the relation) leaves the rows,
// the schema and the caller's transaction as they were. A change that keeps
// the type (a default, a Text's length) is made, and the relation still holds.
TEST_F(AlterColumnRows, AColumnOfAnEnforcedRelationKeepsItsDataType) {
  db_.Execute(
      "CREATE TABLE РАЗДЕЛ (КОД_РАЗДЕЛА Counter, НОМЕР_РАЗДЕЛА Long, ИМЯ Text(20), "
      "Constraint КОД_РАЗДЕЛА Primary key (КОД_РАЗДЕЛА))");
  db_.Execute("CREATE TABLE [Р-З] (КОД_РАЗДЕЛА Long, КОД_ЗОНЫ Long, ИМЯ_РАЗДЕЛА Text(20), НОМЕР Long)");
  db_.Execute("CREATE INDEX КОД_РАЗДЕЛА ON [Р-З] (КОД_РАЗДЕЛА)");
  for (int n = 1; n <= 3; ++n) {
    db_.Execute("INSERT INTO РАЗДЕЛ (НОМЕР_РАЗДЕЛА, ИМЯ) VALUES (?, ?)",
                {Value(n), Value("Раздел " + std::to_string(n))});
    for (int zone = 1; zone <= 2; ++zone)
      db_.Execute("INSERT INTO [Р-З] (КОД_РАЗДЕЛА, КОД_ЗОНЫ, ИМЯ_РАЗДЕЛА, НОМЕР) VALUES (?, ?, ?, ?)",
                  {Value(n), Value(10 * n + zone), Value("Раздел " + std::to_string(n)), Value(n)});
  }
  // By the partition's code (the referencing side), by its name (both sides
  // plain columns), and one that is not enforced.
  db_.Execute(
      "ALTER TABLE [Р-З] ADD CONSTRAINT РАЗДЕЛР_З FOREIGN KEY (КОД_РАЗДЕЛА) REFERENCES РАЗДЕЛ (КОД_РАЗДЕЛА) "
      "ON DELETE CASCADE");
  db_.CreateRelation(
      {"ИМЯР_З", "РАЗДЕЛ", "Р-З", "ИМЯ", "ИМЯ_РАЗДЕЛА", relation::UpdateCascade | relation::DeleteCascade});
  db_.CreateRelation({"НОМЕРР_З", "РАЗДЕЛ", "Р-З", "НОМЕР_РАЗДЕЛА", "НОМЕР", relation::DontEnforce});

  const std::string schemaQuery = "SELECT type & ' ' & name & ' ' & sql FROM sqlite_master ORDER BY type, name";
  const std::string rowsQuery = "SELECT КОД_РАЗДЕЛА & '/' & КОД_ЗОНЫ & '/' & ИМЯ_РАЗДЕЛА FROM [Р-З] ORDER BY КОД_ЗОНЫ";
  const std::string orphans =
      "SELECT Count(*) FROM [Р-З] WHERE КОД_РАЗДЕЛА NOT IN (SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ) "
      "OR ИМЯ_РАЗДЕЛА NOT IN (SELECT ИМЯ FROM РАЗДЕЛ)";
  const std::vector<std::string> schema = Column(schemaQuery);
  const std::vector<std::string> rows = Column(rowsQuery);

  struct Refused {
    const char* sql;
    const char* relation;
  } refused[] = {
      {"ALTER TABLE [Р-З] ALTER COLUMN КОД_РАЗДЕЛА BIT", "РАЗДЕЛР_З"},
      {"ALTER TABLE [Р-З] ALTER COLUMN код_раздела Byte", "РАЗДЕЛР_З"},
      {"ALTER TABLE [Р-З] ALTER COLUMN ИМЯ_РАЗДЕЛА Memo", "ИМЯР_З"},
      {"ALTER TABLE РАЗДЕЛ ALTER COLUMN ИМЯ Memo", "ИМЯР_З"},
      {"ALTER TABLE раздел ALTER COLUMN имя MEMO", "ИМЯР_З"},
  };
  for (const Refused& r : refused) {
    for (bool inTransaction : {true, false}) {
      SCOPED_TRACE(std::string(r.sql) + (inTransaction ? ", in the caller's transaction" : ", on its own"));
      if (inTransaction) db_.BeginTrans();
      db_.Execute("UPDATE РАЗДЕЛ SET НОМЕР_РАЗДЕЛА = НОМЕР_РАЗДЕЛА + 1 WHERE КОД_РАЗДЕЛА = 3");
      try {
        db_.Execute(r.sql);
        ADD_FAILURE() << "the change was made";
      } catch (const DbError& e) {
        EXPECT_EQ(e.Number(), err::Unsupported);
        EXPECT_NE(e.Description().find(r.relation), std::string::npos) << e.Description();
      }
      EXPECT_EQ(db_.InTransaction(), inTransaction);
      db_.Execute("UPDATE РАЗДЕЛ SET НОМЕР_РАЗДЕЛА = НОМЕР_РАЗДЕЛА + 1 WHERE КОД_РАЗДЕЛА = 3");
      if (inTransaction) {
        EXPECT_EQ(ErrorOf([&] { db_.CommitTrans(); }), 0);
      }
      EXPECT_FALSE(db_.InTransaction());
      EXPECT_EQ(Column(schemaQuery), schema);
      EXPECT_EQ(Column(rowsQuery), rows);
      // The relation still refuses a row that names no partition.
      EXPECT_EQ(ErrorOf([&] { db_.Execute("UPDATE [Р-З] SET КОД_РАЗДЕЛА = -1 WHERE КОД_ЗОНЫ = 11"); }),
                err::RelatedRecordRequired);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_EQ(Column("SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА = 3"),
            std::vector<std::string>{std::to_string(3 + 2 * 2 * std::size(refused))});

  // Changes that keep the data type, and any change of a column whose
  // relation is not enforced.
  const char* made[] = {
      "ALTER TABLE [Р-З] ALTER COLUMN КОД_РАЗДЕЛА LONG DEFAULT 0",
      "ALTER TABLE [Р-З] ALTER COLUMN ИМЯ_РАЗДЕЛА Text(50)",
      "ALTER TABLE РАЗДЕЛ ALTER COLUMN ИМЯ Text(10)",
      "ALTER TABLE [Р-З] ALTER COLUMN НОМЕР Byte",
  };
  for (const char* sql : made) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(ErrorOf([&] { db_.Execute(sql); }), 0);
    EXPECT_EQ(Column(rowsQuery), rows);
  }
  EXPECT_EQ(Count(orphans), 0);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("INSERT INTO [Р-З] (КОД_РАЗДЕЛА, КОД_ЗОНЫ) VALUES (9, 91)"); }),
            err::RelatedRecordRequired);
  db_.Execute("UPDATE РАЗДЕЛ SET ИМЯ = 'Склад' WHERE КОД_РАЗДЕЛА = 2");
  db_.Execute("DELETE * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА = 1");
  EXPECT_EQ(Column(rowsQuery),
            (std::vector<std::string>{"2/21/Склад", "2/22/Склад", "3/31/Раздел 3", "3/32/Раздел 3"}));
  EXPECT_EQ(Count(orphans), 0);
  ExpectSound();
  Reopen();
  EXPECT_EQ(Count(orphans), 0);
  ExpectSound();
}

}  // namespace
}  // namespace vx::db
