#include "model/selection_array.h"

#include "platform/db/error.h"

namespace vx::model {

namespace {

[[noreturn]] void SubscriptOutOfRange() { vx::db::Raise(vx::db::err::SubscriptOutOfRange); }

}  // namespace

void SelectionArray::Redim(int maxClassId) {
  columns_ = maxClassId < 0 ? 0 : maxClassId + 1;
  cells_.assign(static_cast<size_t>(kRows) * static_cast<size_t>(columns_), 0);
}

std::int32_t& SelectionArray::operator()(int row, int column) {
  if (!Contains(row, column)) SubscriptOutOfRange();
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

std::int32_t SelectionArray::operator()(int row, int column) const {
  if (!Contains(row, column)) SubscriptOutOfRange();
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

}  // namespace vx::model
