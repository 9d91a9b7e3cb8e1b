#pragma once
// Save and restore of the current selection around an operation that moves
// it, and the one-value query of the configuration library.
#include <cstdint>
#include <string>
#include <vector>

#include "core/selection_state.h"
#include "core/shared_state.h"

namespace vx::library {

// The copy of the selection, kept in core/ with its guard.
using core::CopySelectionState;

// The first field of the first row of an SQL query on LocalBase as a 32-bit
// integer, its "?" markers bound to `params` in order; 0 when the query
// fails, returns no row, gives Null or a value that is not such a number.
std::int32_t QueryLongValue(const std::string& sql, const std::vector<db::Value>& params = {});

}  // namespace vx::library
