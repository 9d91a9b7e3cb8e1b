#pragma once
// Save and restore of the current selection around an operation that moves
// it: the copy (CopySelectionState) and the guard every such operation uses
// (SelectionSnapshot).
#include <cstdint>

#include "core/shared_state.h"

namespace vx::core {

// Copies the selection cells of classes 1 to MaxClassId from `source` into
// `destination`, which is made anew (3 rows by 0..MaxClassId, zeros).
// MaxClassId is read from table Class of LocalBase (and kept in the shared
// state). Saving (restore false) also records CurrentTreeIndex and
// CurrentClassId in column 0 of the copy (rows 0 and 1) and sets
// SavedClassId; restoring (restore true) sets CurrentTreeIndex and
// CurrentClassId back from column 0 of the source, whose column 0 is not
// copied. Returns true.
//
// A missing or empty Class table (DbError), or a source with fewer columns
// than MaxClassId + 1 (DbError 9), fails before anything is changed.
bool CopySelectionState(const model::SelectionArray& source, model::SelectionArray& destination, bool restore);

// The selection of the moment it is made, saved into SavedSelection, and
// put back when it goes (however the operation ends), or earlier by
// Restore(). A save that gives a record its code keeps the code through the
// restore with KeepCode. A selection that cannot be saved (no Class table)
// raises when the guard is made; a restore that fails when it goes is
// passed over (the selection stays as the operation left it).
//
// An operation that runs inside another one's (a journal row, a tree
// refresh) keeps the copy to itself (SnapshotPlace::Own), so that the
// outer operation's SavedSelection stays as it was.
enum class SnapshotPlace { Saved, Own };

class SelectionSnapshot {
 public:
  explicit SelectionSnapshot(SnapshotPlace place = SnapshotPlace::Saved);
  SelectionSnapshot(const SelectionSnapshot&) = delete;
  SelectionSnapshot& operator=(const SelectionSnapshot&) = delete;
  ~SelectionSnapshot();
  // The selection as it was saved, now.
  void Restore();
  // The saved record of the saved class: `code` (a new record's code).
  void KeepCode(std::int32_t code);

 private:
  model::SelectionArray& Copy();

  SnapshotPlace place_;
  model::SelectionArray own_;
};

}  // namespace vx::core
