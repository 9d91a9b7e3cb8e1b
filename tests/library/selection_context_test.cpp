// Save and restore of the current selection, and the one-value query, on a
// small front end made through the database layer.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "core/shared_state.h"
#include "library/selection_context.h"
#include "platform/db/error.h"

namespace vx::library {
namespace {

using core::Shared;
using model::SelectionArray;

// Tests CopySelectionState, which copies a selection array between the current and saved copies,
// and QueryLongValue, which reads one number from a query. SetUp resets the shared state and opens
// a new LocalBase whose Class table holds classes up to 27; the width of a selection follows the
// largest class. A save puts the tree index and class in column 0 and sets SavedClassId. A restore
// takes them back out and zeroes column 0. A failing copy must throw before it changes anything.
class SelectionContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The shared state is reset before LocalBase is replaced, and closed before the reset in
    // TearDown.
    Shared().Reset();
    Shared().LocalBase = vx::db::Database::Create(dir_.filePath("LocalBase.qdx").toStdString());
    db().Execute("CREATE TABLE Class (ClassId Long, Name Text(50))");
    // The largest class is 27, so a full selection has columns 0 to 27, 28 in all.
    for (int id : {1, 2, 3, 4, 7, 27}) db().Execute("INSERT INTO Class (ClassId, Name) VALUES (?, 'c')", {id});
  }
  void TearDown() override {
    Shared().LocalBase.Close();
    Shared().Reset();
  }
  vx::db::Database& db() { return Shared().LocalBase; }

  // Returns the number of a DbError thrown by body, or 0 when nothing is thrown; any other
  // exception passes through.
  static int ErrorNumberOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const vx::db::DbError& e) {
      return e.Number();
    }
    return 0;
  }

  // Every cell of classes 1..27 distinct.
  static void Fill(model::SelectionArray& a, int base) {
    // Column 0 is left alone; cell (row, column) gets base + row * 100 + column, so row 2, column
    // 27 with base 1000 holds 1227.
    for (int row = 0; row < 3; ++row)
      for (int column = 1; column <= a.UBound(); ++column) a(row, column) = base + row * 100 + column;
  }

  QTemporaryDir dir_;
};

TEST_F(SelectionContextTest, ASaveAndARestoreGiveBackTheSelection) {
  auto& s = Shared();
  Fill(s.CurrentSelection, 1000);
  s.CurrentSelection(0, 0) = 77;  // column 0 of the current selection is nobody's
  s.CurrentTreeIndex = 12;
  s.CurrentClassId = 4;
  const model::SelectionArray before = s.CurrentSelection;

  // False means a save: the tree index goes to (0, 0), the class to (1, 0), and (2, 0) is 0.
  ASSERT_TRUE(CopySelectionState(s.CurrentSelection, s.SavedSelection, false));
  EXPECT_EQ(s.SavedClassId, 4);
  EXPECT_EQ(s.SavedSelection(0, 0), 12) << "the tree index rides in column 0";
  EXPECT_EQ(s.SavedSelection(1, 0), 4) << "the class rides in column 0";
  EXPECT_EQ(s.SavedSelection(2, 0), 0);

  // The operation moves the selection.
  Fill(s.CurrentSelection, 5000);
  s.CurrentTreeIndex = 99;
  s.CurrentClassId = 2;
  s.SavedClassId = 3;

  // True means a restore: column 0 is read back into CurrentTreeIndex and CurrentClassId, then set
  // to 0.
  ASSERT_TRUE(CopySelectionState(s.SavedSelection, s.CurrentSelection, true));
  EXPECT_EQ(s.CurrentTreeIndex, 12);
  EXPECT_EQ(s.CurrentClassId, 4);
  EXPECT_EQ(s.SavedClassId, 3) << "a restore leaves SavedClassId alone";
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(s.CurrentSelection(row, 0), 0) << "column 0 is 0 after a restore";
    for (int column = 1; column <= 27; ++column) EXPECT_EQ(s.CurrentSelection(row, column), before(row, column));
  }
}

TEST_F(SelectionContextTest, ASaveIntoAPrivateCopyStillSetsSavedClassId) {
  auto& s = Shared();
  s.CurrentClassId = 9;
  model::SelectionArray mine;
  CopySelectionState(s.CurrentSelection, mine, false);
  EXPECT_EQ(s.SavedClassId, 9);
  // 28 columns: the largest class, 27, plus column 0.
  EXPECT_EQ(mine.Columns(), 28);
  EXPECT_EQ(mine(1, 0), 9);
  // A default SelectionArray(27) is what an untouched SavedSelection equals.
  EXPECT_EQ(s.SavedSelection, model::SelectionArray(27)) << "the shared saved copy is not touched";
}

TEST_F(SelectionContextTest, TheColumnsFollowTheLargestClassOfTheMetadata) {
  db().Execute("INSERT INTO Class (ClassId, Name) VALUES (30, 'new')");
  auto& s = Shared();
  s.CurrentSelection.Redim(30);
  s.CurrentSelection(0, 30) = 5;
  model::SelectionArray copy(3);
  // Class 30 in the table widens the copy to 31 columns and raises MaxClassId, even though the
  // copy was made with 3.
  CopySelectionState(s.CurrentSelection, copy, false);
  EXPECT_EQ(copy.Columns(), 31);
  EXPECT_EQ(copy(0, 30), 5);
  EXPECT_EQ(s.MaxClassId, 30);
}

TEST_F(SelectionContextTest, AFailureComesBeforeAnythingChanges) {
  auto& s = Shared();
  Fill(s.CurrentSelection, 1000);
  Fill(s.SavedSelection, 2000);
  s.CurrentClassId = 4;
  s.SavedClassId = 1;
  const model::SelectionArray current = s.CurrentSelection, saved = s.SavedSelection;
  auto unchanged = [&] {
    EXPECT_EQ(s.CurrentSelection, current);
    EXPECT_EQ(s.SavedSelection, saved);
    EXPECT_EQ(s.SavedClassId, 1);
    EXPECT_EQ(s.CurrentClassId, 4);
  };

  // A source narrower than the metadata's classes.
  model::SelectionArray narrow(10);
  // A source with fewer columns than the largest class fails with error 9.
  EXPECT_EQ(ErrorNumberOf([&] { CopySelectionState(narrow, s.SavedSelection, false); }), 9);
  unchanged();
  // An empty Class table: its maximum is Null.
  db().Execute("DELETE * FROM Class");
  // Max over an empty table is Null, which fails as InvalidUseOfNull.
  EXPECT_EQ(ErrorNumberOf([&] { CopySelectionState(s.CurrentSelection, s.SavedSelection, false); }),
            vx::db::err::InvalidUseOfNull);
  unchanged();
  // No Class table at all.
  db().Execute("DROP TABLE Class");
  // Only a nonzero error number is checked for a missing table.
  EXPECT_NE(ErrorNumberOf([&] { CopySelectionState(s.CurrentSelection, s.SavedSelection, false); }), 0);
  unchanged();
}

TEST_F(SelectionContextTest, QueryLongValueGivesTheFirstFieldOrZero) {
  db().Execute("CREATE TABLE T (Id Long, N Double, S Text(10))");
  db().Execute("INSERT INTO T (Id, N, S) VALUES (1, 42, 'abc')");
  db().Execute("INSERT INTO T (Id, N, S) VALUES (2, NULL, '7')");
  db().Execute("INSERT INTO T (Id, N, S) VALUES (3, 3000000000, NULL)");
  db().Execute("INSERT INTO T (Id, N, S) VALUES (4, 2.5, NULL)");
  const std::pair<const char*, std::int32_t> table[] = {
      {"SELECT N FROM T WHERE Id=1", 42},
      {"SELECT Max(ClassId) FROM Class", 27},
      {"SELECT S FROM T WHERE Id=2", 7},
      {"SELECT N, Id FROM T WHERE Id=1", 42},
      {"SELECT N FROM T WHERE Id=4", 2},   // rounded as the engine rounds, half to even
      {"SELECT N FROM T WHERE Id=99", 0},  // no row
      {"SELECT N FROM T WHERE Id=2", 0},   // Null
      {"SELECT S FROM T WHERE Id=1", 0},   // not a number
      {"SELECT N FROM T WHERE Id=3", 0},   // does not fit 32 bits
      {"SELECT Nothing FROM Nowhere", 0},  // a bad query
      {"", 0},
  };
  // Each query gives the rounded first field of the first row, or 0 for no row, Null, text that is
  // not a number, a value beyond 32 bits, a bad query or an empty string.
  for (const auto& [sql, value] : table) EXPECT_EQ(QueryLongValue(sql), value) << sql;
}

}  // namespace
}  // namespace vx::library
