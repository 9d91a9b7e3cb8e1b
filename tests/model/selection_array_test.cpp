// The selection array: three rows by the classes, and nothing outside.
#include <gtest/gtest.h>

#include <functional>

#include "model/selection_array.h"
#include "platform/db/error.h"

namespace vx::model {
namespace {

// Gives the number of the DbError the body throws, or 0 when it returns normally; other exceptions
// pass through.
int ErrorNumberOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const vx::db::DbError& e) {
    return e.Number();
  }
  return 0;
}

TEST(SelectionArray, ThreeRowsByClassesAndNothingOutside) {
  // An upper bound of 27 gives 28 columns, 0 to 27, in each of three rows.
  SelectionArray a(27);
  EXPECT_EQ(a.Columns(), 28);
  EXPECT_EQ(a.UBound(), 27);
  a(2, 27) = -5;
  a(0, 0) = 9;
  EXPECT_EQ(a(2, 27), -5);
  EXPECT_EQ(a(0, 0), 9);
  EXPECT_EQ(a(1, 27), 0);
  for (auto cell : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{0, 28}, std::pair{0, -1}})
    EXPECT_EQ(ErrorNumberOf([&] { a(cell.first, cell.second) = 1; }), 9) << cell.first << "," << cell.second;
  // Redim gives 31 columns and clears every cell.
  a.Redim(30);
  EXPECT_EQ(a.Columns(), 31);
  EXPECT_EQ(a(2, 27), 0) << "a re-dimensioned array starts from zeros";
  EXPECT_EQ(SelectionArray().Columns(), 0);
}

}  // namespace
}  // namespace vx::model
