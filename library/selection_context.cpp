#include "library/selection_context.h"

#include <exception>

#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::library {

bool CopySelectionState(const model::SelectionArray& source, model::SelectionArray& destination, bool restore) {
  core::SharedState& s = core::Shared();
  vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT Max(ClassId) FROM Class");
  if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  const std::int32_t maxClassId = rs[0].ToLong();  // Null (an empty table) raises 94
  if (maxClassId < 0 || source.Columns() < maxClassId + 1) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  s.MaxClassId = maxClassId;

  model::SelectionArray copy(maxClassId);
  for (int row = 0; row < model::SelectionArray::kRows; ++row)
    for (int column = 1; column <= maxClassId; ++column) copy(row, column) = source(row, column);

  if (!restore) {
    s.SavedClassId = s.CurrentClassId;
    copy(model::sel::Code, 0) = s.CurrentTreeIndex;
    copy(model::sel::Type, 0) = s.CurrentClassId;
  } else {
    s.CurrentTreeIndex = source(model::sel::Code, 0);
    s.CurrentClassId = source(model::sel::Type, 0);
  }
  destination = std::move(copy);
  return true;
}

std::int32_t QueryLongValue(const std::string& sql) {
  try {
    vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(sql);
    if (rs.Eof() || rs.FieldCount() < 1 || rs[0].IsNull()) return 0;
    return rs[0].ToLong();
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace vx::library
