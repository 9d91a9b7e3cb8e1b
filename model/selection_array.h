#pragma once
// The selection array: for every component class the record that is
// selected, with its type and number, as the tree and the cards pass it on.
#include <cstdint>
#include <vector>

#include "model/codes.h"

namespace vx::model {

// The rows of a selection array.
namespace sel {
inline constexpr int Code = 0;    // the record's code
inline constexpr int Type = 1;    // its type value
inline constexpr int Number = 2;  // its number value
}  // namespace sel

// A selection array: 3 rows (code, type, number) by columns 0 to MaxClassId
// of 32-bit integers, all 0 when made. A cell outside the array raises
// DbError 9 (subscript out of range).
class SelectionArray {
 public:
  static constexpr int kRows = 3;
  SelectionArray() = default;  // no columns
  explicit SelectionArray(int maxClassId) { Redim(maxClassId); }

  // Makes it 3 rows by columns 0 to maxClassId, all 0; the old cells are
  // dropped.
  void Redim(int maxClassId);
  int Columns() const { return columns_; }
  int UBound() const { return columns_ - 1; }  // the last column, -1 when empty
  bool Contains(int row, int column) const { return row >= 0 && row < kRows && column >= 0 && column < columns_; }

  std::int32_t& operator()(int row, int column);
  std::int32_t operator()(int row, int column) const;

  bool operator==(const SelectionArray&) const = default;

 private:
  int columns_ = 0;
  std::vector<std::int32_t> cells_;
};

}  // namespace vx::model
