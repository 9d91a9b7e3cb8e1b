#pragma once
// Save and restore of the current selection around an operation that moves
// it, and the one-value query of the configuration library.
#include <cstdint>
#include <string>

#include "core/shared_state.h"

namespace vx::library {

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

// The first field of the first row of an SQL query on LocalBase as a 32-bit
// integer; 0 when the query fails, returns no row, gives Null or a value
// that is not such a number.
std::int32_t QueryLongValue(const std::string& sql);

}  // namespace vx::library
