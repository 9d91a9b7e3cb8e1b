/*
 * Copies the tree selection between the live array and a saved one, and wraps that copy in a
 * guard. SelectionSnapshot saves on construction into its own array or into SavedSelection. It
 * restores into CurrentSelection when Restore is called or when it is destroyed. Each copy reads
 * MaxClassId afresh from Class.
 */
#include "core/selection_state.h"

#include <exception>

#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::core {

bool CopySelectionState(const model::SelectionArray& source, model::SelectionArray& destination, bool restore) {
  SharedState& s = Shared();
  vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT Max(ClassId) FROM Class");
  if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  const std::int32_t maxClassId = rs[0].ToLong();  // Null (an empty table) raises 94
  // For MaxClassId 27 the source needs at least 28 columns, since column 0 holds the tree index
  // and class.
  if (maxClassId < 0 || source.Columns() < maxClassId + 1) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  s.MaxClassId = maxClassId;

  model::SelectionArray copy(maxClassId);
  // Column 0 is skipped here: saving fills it from the current state below, and restoring reads it
  // from the source.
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
  // The destination is replaced only after every check and copy has passed.
  destination = std::move(copy);
  return true;
}

SelectionSnapshot::SelectionSnapshot(SnapshotPlace place) : place_(place) {
  CopySelectionState(Shared().CurrentSelection, Copy(), false);
}

model::SelectionArray& SelectionSnapshot::Copy() {
  // The place is read on each call, so saving, restoring and KeepCode all use the same array.
  return place_ == SnapshotPlace::Own ? own_ : Shared().SavedSelection;
}

SelectionSnapshot::~SelectionSnapshot() {
  try {
    Restore();
  } catch (const std::exception&) {
    // the Class table is gone: the selection stays as the operation left it
  }
}

void SelectionSnapshot::Restore() { CopySelectionState(Copy(), Shared().CurrentSelection, true); }

// The code goes into the saved class's column of the Code row, so the next Restore carries it into
// CurrentSelection.
void SelectionSnapshot::KeepCode(std::int32_t code) { Copy()(model::sel::Code, Shared().SavedClassId) = code; }

}  // namespace vx::core
