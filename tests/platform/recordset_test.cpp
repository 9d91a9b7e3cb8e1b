// Row sets: moves and their ends, fields, types, Null, and writing rows
// through AddNew, Edit, Update and Delete.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "db_fixture.h"

namespace vx::db {
namespace {

using testing::TempDatabase;

// Builds three rows: a full one, one with empty text, zero and False, and one with a Null surname
// and no other values; the counter numbers them 1, 2 and 3.
class RecordsetTest : public TempDatabase {
 protected:
  void SetUp() override {
    TempDatabase::SetUp();
    db_.Execute(
        "CREATE TABLE ПЕРСОНАЛ (КОД_ПЕРСОНАЛА Counter, ФАМИЛИЯ Text(30), ТАБЕЛЬ Long, "
        "АКТИВЕН Bit, ПРИНЯТ Datetime, ФОТО LongBinary, ЗАМЕТКА Memo, "
        "Constraint КОД_ПЕРСОНАЛА Primary key (КОД_ПЕРСОНАЛА))");
    // The date literal puts the month first, so it is 5 March 2011, which is later shown day-first
    // as 05.03.2011.
    db_.Execute(
        "INSERT INTO ПЕРСОНАЛ (ФАМИЛИЯ, ТАБЕЛЬ, АКТИВЕН, ПРИНЯТ) VALUES ('Петров', 10, True, #3/5/2011 9:07:05#)");
    db_.Execute("INSERT INTO ПЕРСОНАЛ (ФАМИЛИЯ, ТАБЕЛЬ, АКТИВЕН) VALUES ('', 0, False)");
    db_.Execute("INSERT INTO ПЕРСОНАЛ (ФАМИЛИЯ) VALUES (Null)");
  }
};

TEST_F(RecordsetTest, EmptyRowSetIsAtBothEndsAndRefusesMoves) {
  // No row has ТАБЕЛЬ 999, so the set is empty from the start.
  auto rs = db_.OpenRecordset("SELECT * FROM ПЕРСОНАЛ WHERE ТАБЕЛЬ = 999");
  EXPECT_TRUE(rs.Eof());
  EXPECT_TRUE(rs.Bof());
  EXPECT_EQ(rs.RecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { rs.MoveLast(); }), err::NoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { rs.MoveFirst(); }), err::NoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), err::NoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { rs.Get("ФАМИЛИЯ"); }), err::NoCurrentRecord);
}

TEST_F(RecordsetTest, MovesWalkBothWaysAndStopAtTheEnds) {
  auto rs = db_.OpenRecordset("SELECT КОД_ПЕРСОНАЛА FROM ПЕРСОНАЛ ORDER BY КОД_ПЕРСОНАЛА");
  // The set is walked to its last row and back before RecordCount is read, which then reports all
  // three rows.
  rs.MoveLast();
  rs.MoveFirst();
  EXPECT_EQ(rs.RecordCount(), 3);
  std::vector<int> seen;
  for (; !rs.Eof(); rs.MoveNext()) seen.push_back(rs[0].ToLong());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // Past the last row MoveNext fails, but MovePrevious still returns to row 3.
  EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), err::NoCurrentRecord);
  rs.MovePrevious();
  EXPECT_EQ(rs[0].ToLong(), 3);
  rs.MoveFirst();
  // Stepping back from the first row sets Bof only; a second step back fails.
  rs.MovePrevious();
  EXPECT_TRUE(rs.Bof());
  EXPECT_FALSE(rs.Eof());
  EXPECT_EQ(ErrorOf([&] { rs.MovePrevious(); }), err::NoCurrentRecord);
}

// A copy starts on the first row and walks on its own; an empty copy is at
// both ends; the original stays where it was.
TEST_F(RecordsetTest, ACopyWalksTheSameRowsOnItsOwn) {
  auto rs = db_.OpenRecordset("SELECT КОД_ПЕРСОНАЛА FROM ПЕРСОНАЛ ORDER BY КОД_ПЕРСОНАЛА");
  rs.MoveLast();
  // The copy starts on row 1 although the original stands on row 3.
  auto copy = rs.Copy();
  std::vector<int> seen;
  for (; !copy.Eof(); copy.MoveNext()) seen.push_back(copy[0].ToLong());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rs[0].ToLong(), 3);
  auto empty = db_.OpenRecordset("SELECT * FROM ПЕРСОНАЛ WHERE ТАБЕЛЬ = 999").Copy();
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.Bof());
  // A copy of a row set that was never opened is not open either.
  EXPECT_FALSE(Recordset().Copy().IsOpen());
}

TEST_F(RecordsetTest, FieldsByNameIgnoreCaseAndKeepResultOrderAndTypes) {
  // Opening by table name gives every column in table order; Text reports its declared length,
  // Long 4, Bit 1, Datetime 8, and LongBinary and Memo 0.
  auto rs = db_.OpenRecordset("ПЕРСОНАЛ");
  struct Expect {
    const char* name;
    FieldType type;
    int size;
  } expect[] = {
      {"КОД_ПЕРСОНАЛА", FieldType::Long, 4}, {"ФАМИЛИЯ", FieldType::Text, 30}, {"ТАБЕЛЬ", FieldType::Long, 4},
      {"АКТИВЕН", FieldType::Boolean, 1},    {"ПРИНЯТ", FieldType::Date, 8},   {"ФОТО", FieldType::LongBinary, 0},
      {"ЗАМЕТКА", FieldType::Memo, 0},
  };
  ASSERT_EQ(rs.FieldCount(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(expect[i].name);
    EXPECT_EQ(rs.Fields()[static_cast<std::size_t>(i)].name, expect[i].name);
    EXPECT_EQ(rs.Fields()[static_cast<std::size_t>(i)].type, expect[i].type);
    EXPECT_EQ(rs.Fields()[static_cast<std::size_t>(i)].size, expect[i].size);
  }
  EXPECT_TRUE(rs.Fields()[0].autoIncrement);
  EXPECT_EQ(rs["фамилия"].ToText(), "Петров");
  EXPECT_EQ(rs.FieldIndex("Табель"), 2);
  EXPECT_EQ(rs.FieldIndex("НЕТ"), -1);
  EXPECT_EQ(ErrorOf([&] { rs.Get("НЕТ"); }), err::ItemNotFound);
  // Index 7 is one past the seven fields.
  EXPECT_EQ(ErrorOf([&] { rs.Get(7); }), err::ItemNotFound);
  // True reads as -1 as a whole number.
  EXPECT_EQ(rs["АКТИВЕН"].ToInt64(), -1);
  EXPECT_EQ(rs["ПРИНЯТ"].kind(), Value::Kind::Date);
  EXPECT_EQ(rs["ПРИНЯТ"].ToText(), "05.03.2011 9:07:05");
}

// A row set remembers where it found a name by the address of the name's
// text; one buffer that spells one name after another, and a spelling that
// only matches without case after an exact one, must each still find their
// own field.
TEST_F(RecordsetTest, NamesReadAgainFromOneBufferFindTheirOwnField) {
  auto rs = db_.OpenRecordset("SELECT ТАБЕЛЬ, ФАМИЛИЯ, АКТИВЕН FROM ПЕРСОНАЛ ORDER BY КОД_ПЕРСОНАЛА");
  // Every name is written into the same buffer, so each view has the same address while its text
  // changes; a lookup kept by address would find the earlier field.
  char name[64] = {};
  const auto spell = [&](const std::string& text) {
    std::snprintf(name, sizeof name, "%s", text.c_str());
    return std::string_view(name);
  };
  // The second round repeats every lookup after the first has been remembered.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(rs[spell("ТАБЕЛЬ")].ToLong(), 10);
    EXPECT_EQ(rs[spell("ФАМИЛИЯ")].ToText(), "Петров");
    EXPECT_EQ(rs[spell("фамилия")].ToText(), "Петров");
    EXPECT_EQ(rs[spell("АКТИВЕН")].ToInt64(), -1);
    EXPECT_EQ(rs.FieldIndex(spell("Табель")), 0);
    // A longer or shorter spelling of a name must not match it.
    EXPECT_EQ(rs.FieldIndex(spell("ТАБЕЛЬ_")), -1);
    EXPECT_EQ(rs.FieldIndex(spell("ТАБЕЛ")), -1);
  }
  EXPECT_EQ(rs.FieldIndex(std::string_view()), -1);
  EXPECT_EQ(ErrorOf([&] { rs.Get(std::string_view()); }), err::ItemNotFound);
  // The copy must find the fields through the same reused buffer too.
  auto copy = rs.Copy();
  EXPECT_EQ(copy[spell("АКТИВЕН")].ToInt64(), -1);
  EXPECT_EQ(copy[spell("ТАБЕЛЬ")].ToLong(), 10);
}

TEST_F(RecordsetTest, NullIsDistinctFromEmptyTextAndZero) {
  auto rs = db_.OpenRecordset("SELECT ФАМИЛИЯ, ТАБЕЛЬ, ФАМИЛИЯ & '' AS Сцеп FROM ПЕРСОНАЛ ORDER BY КОД_ПЕРСОНАЛА");
  // Row 2 holds empty text and zero, which read as Text and Integer, not as Null.
  rs.MoveNext();
  EXPECT_EQ(rs["ФАМИЛИЯ"].kind(), Value::Kind::Text);
  EXPECT_EQ(rs["ТАБЕЛЬ"].kind(), Value::Kind::Integer);
  // Row 3 holds Null in both columns.
  rs.MoveNext();
  EXPECT_TRUE(rs["ФАМИЛИЯ"].IsNull());
  EXPECT_TRUE(rs["ТАБЕЛЬ"].IsNull());
  EXPECT_EQ(rs["Сцеп"].kind(), Value::Kind::Text);  // '&' turns Null into ""
  // Turning Null into a number raises an error instead of giving 0.
  EXPECT_EQ(ErrorOf([&] { rs["ТАБЕЛЬ"].ToLong(); }), err::InvalidUseOfNull);
}

TEST_F(RecordsetTest, AddNewWritesTheRowAndReadsBackCounterAndDefaults) {
  // Only row 1 has ТАБЕЛЬ above 5; the new row with 42 matches too and is reached by MoveLast.
  auto rs = db_.OpenRecordset("SELECT * FROM ПЕРСОНАЛ WHERE ТАБЕЛЬ > 5");
  ASSERT_TRUE(rs.Updatable());
  const Bytes photo = {0, 1, 2, 255, 0, 7};
  rs.AddNew();
  rs.Set("ФАМИЛИЯ", "Иванов");
  rs.Set("ТАБЕЛЬ", 42);
  rs.Set("ФОТО", photo);
  rs.Update();
  EXPECT_EQ(rs["ФАМИЛИЯ"].ToText(), "Петров");  // the current row stays where it was
  rs.MoveLast();
  EXPECT_EQ(rs["ФАМИЛИЯ"].ToText(), "Иванов");
  // The counter continues after 1 to 3, so the new row gets 4.
  EXPECT_EQ(rs["КОД_ПЕРСОНАЛА"].ToLong(), 4);
  EXPECT_EQ(rs["АКТИВЕН"].ToLong(), 0);  // a Yes/No column defaults to False
  EXPECT_EQ(db_.LastInsertId(), 4);

  // The lowercase 'иванов' matches the stored 'Иванов', so this comparison ignores case.
  auto back = db_.OpenRecordset("SELECT ФОТО, Max(КОД_ПЕРСОНАЛА) AS M FROM ПЕРСОНАЛ WHERE ФАМИЛИЯ = 'иванов'");
  EXPECT_EQ(back["ФОТО"].AsBytes(), photo);
  EXPECT_EQ(back["M"].ToLong(), 4);
}

TEST_F(RecordsetTest, EditUpdatesOnlyTheCurrentRow) {
  auto rs = db_.OpenRecordset("SELECT КОД_ПЕРСОНАЛА, ФАМИЛИЯ, АКТИВЕН FROM ПЕРСОНАЛ ORDER BY КОД_ПЕРСОНАЛА");
  // Set before Edit or AddNew is refused.
  EXPECT_EQ(ErrorOf([&] { rs.Set("ФАМИЛИЯ", "x"); }), err::UpdateWithoutEdit);
  rs.MoveNext();
  rs.Edit();
  rs.Set("ФАМИЛИЯ", "Сидоров");
  rs.Set("АКТИВЕН", true);
  // The edited value reads back before Update writes it.
  EXPECT_EQ(rs["ФАМИЛИЯ"].ToText(), "Сидоров");
  rs.Update();
  EXPECT_EQ(rs["ФАМИЛИЯ"].ToText(), "Сидоров");
  // Row 2 was False and is now True, so two surnames match.
  auto check = db_.OpenRecordset("SELECT ФАМИЛИЯ FROM ПЕРСОНАЛ WHERE АКТИВЕН = True ORDER BY ФАМИЛИЯ");
  ASSERT_EQ(check.RecordCount(), 2);
  EXPECT_EQ(check[0].ToText(), "Петров");
  check.MoveNext();
  EXPECT_EQ(check[0].ToText(), "Сидоров");
  // A value too long for its field is refused and the row keeps its old text.
  rs.Edit();
  // 31 characters are one more than Text(30) allows.
  rs.Set("ФАМИЛИЯ", std::string(31, 'a'));
  EXPECT_EQ(ErrorOf([&] { rs.Update(); }), err::ValueTooLong);
  EXPECT_EQ(db_.OpenRecordset("SELECT Count(*) FROM ПЕРСОНАЛ WHERE ФАМИЛИЯ = 'Сидоров'")[0].ToLong(), 1);
}

TEST_F(RecordsetTest, DeleteLeavesNoCurrentRowUntilTheNextMove) {
  auto rs = db_.OpenRecordset("SELECT * FROM ПЕРСОНАЛ ORDER BY КОД_ПЕРСОНАЛА");
  rs.MoveNext();
  // Row 2 is deleted; the next moves skip it, going to 3 and then back to 1.
  rs.Delete();
  EXPECT_EQ(ErrorOf([&] { rs.Get("ФАМИЛИЯ"); }), err::NoCurrentRecord);
  rs.MoveNext();
  EXPECT_EQ(rs["КОД_ПЕРСОНАЛА"].ToLong(), 3);
  rs.MovePrevious();
  EXPECT_EQ(rs["КОД_ПЕРСОНАЛА"].ToLong(), 1);
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(db_.OpenRecordset("SELECT Count(*) FROM ПЕРСОНАЛ")[0].ToLong(), 2);
}

// Rows read as they are stepped give each value as the row set gives it
// (dates, booleans, bytes, Null, expressions), stop where the reader says,
// leave the statement ready for the next reading and raise a failing query.
TEST_F(RecordsetTest, RowsReadAsSteppedGiveTheRowSetsValues) {
  // The bytes are bound to the ? placeholder.
  db_.Execute("UPDATE ПЕРСОНАЛ SET ФОТО=?, ЗАМЕТКА='заметка' WHERE ТАБЕЛЬ=10", {Value(Bytes{0, 1, 2, 255})});
  const std::string sql =
      "SELECT КОД_ПЕРСОНАЛА, ФАМИЛИЯ, ТАБЕЛЬ, АКТИВЕН, ПРИНЯТ, ФОТО, ЗАМЕТКА, ТАБЕЛЬ*2 AS Д FROM ПЕРСОНАЛ WHERE "
      "КОД_ПЕРСОНАЛА>? ORDER BY КОД_ПЕРСОНАЛА";
  // The second pass first opens a row set on the same text, so stepping must still read every row
  // after the statement has been used that way.
  for (const bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "row set read first" : "stepped first");
    if (readFirst) (void)db_.OpenRecordset(sql, {0});
    std::vector<std::vector<Value>> stepped;
    // The callback returns true to go on, and ForEachRow returns the column count.
    const int count = db_.ForEachRow(sql, {0}, [&](const RowReader& row) {
      auto& values = stepped.emplace_back();
      for (int i = 0; i < row.Count(); ++i) values.push_back(row[i]);
      // Index Count() is one past the last column.
      EXPECT_EQ(ErrorOf([&] { (void)row[row.Count()]; }), err::ItemNotFound);
      return true;
    });
    EXPECT_EQ(count, 8);
    auto rs = db_.OpenRecordset(sql, {0});
    // Every code is above 0, so all three rows are read.
    ASSERT_EQ(stepped.size(), 3u);
    for (const auto& values : stepped) {
      ASSERT_FALSE(rs.Eof());
      for (int i = 0; i < rs.FieldCount(); ++i) EXPECT_EQ(values[static_cast<std::size_t>(i)], rs[i]) << i;
      rs.MoveNext();
    }
    EXPECT_EQ(stepped[0][4].kind(), Value::Kind::Date);
    EXPECT_EQ(stepped[0][3], Value(true));
    EXPECT_EQ(stepped[0][5].AsBytes(), (Bytes{0, 1, 2, 255}));
    // Row 3 has no ТАБЕЛЬ, so its value is Null.
    EXPECT_TRUE(stepped[2][2].IsNull());
  }
  // Stopped after the first row; the same statement then reads every row.
  int rows = 0;
  // The callback returns false after the first row, which stops the reading.
  db_.ForEachRow(sql, {0}, [&](const RowReader&) { return ++rows < 1; });
  EXPECT_EQ(rows, 1);
  rows = 0;
  // With 1 bound only codes 2 and 3 match, so two rows show that the stopped statement was reset
  // for the next reading.
  db_.ForEachRow(sql, {1}, [&](const RowReader&) { return ++rows > 0; });
  EXPECT_EQ(rows, 2);
  // No row: the column count all the same.
  EXPECT_EQ(db_.ForEachRow(sql, {99}, [&](const RowReader&) { return true; }), 8);
  EXPECT_NE(
      ErrorOf([&] { db_.ForEachRow("SELECT НЕТ_ТАКОГО FROM ПЕРСОНАЛ", {}, [](const RowReader&) { return true; }); }),
      0);
  // A statement that gives no rows is refused, and the count of 3 below shows it did not run.
  EXPECT_EQ(ErrorOf([&] { db_.ForEachRow("DELETE FROM ПЕРСОНАЛ", {}, [](const RowReader&) { return true; }); }),
            err::InvalidStatement);
  EXPECT_EQ(db_.OpenRecordset("SELECT Count(*) FROM ПЕРСОНАЛ")[0].ToLong(), 3);
}

TEST_F(RecordsetTest, JoinsAndComputedColumnsAreReadOnly) {
  db_.Execute("CREATE TABLE ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ Counter, НАИМЕНОВАНИЕ Text(50))");
  // The ДОЛЖНОСТЬ table has no rows, so the left join gives Null names; a join is never updatable.
  auto join = db_.OpenRecordset(
      "SELECT П.ФАМИЛИЯ, Д.НАИМЕНОВАНИЕ FROM ПЕРСОНАЛ AS П LEFT JOIN ДОЛЖНОСТЬ AS Д ON П.ТАБЕЛЬ = Д.КОД_ДОЛЖНОСТИ");
  EXPECT_FALSE(join.Updatable());
  EXPECT_EQ(ErrorOf([&] { join.AddNew(); }), err::NotUpdatable);
  auto calc = db_.OpenRecordset("SELECT ФАМИЛИЯ, ТАБЕЛЬ * 2 AS Двойной FROM ПЕРСОНАЛ");
  // Edit itself succeeds; only setting the computed column fails, and CancelUpdate leaves its
  // value at 10 * 2 = 20.
  calc.Edit();
  EXPECT_EQ(ErrorOf([&] { calc.Set("Двойной", 1); }), err::NotUpdatable);
  calc.CancelUpdate();
  EXPECT_EQ(calc["Двойной"].ToLong(), 20);
}

}  // namespace
}  // namespace vx::db
