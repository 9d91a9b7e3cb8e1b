#pragma once
// The changed mark of a panel, the one statement every writer of it runs:
// ЗАПИСЬ 1 with ВРЕМЯ_ИЗМЕНЕНИЯ now. The library writes it on the front end
// inside an operation's transaction (library/panel_marks.h); the start-up's
// checks, which run on the data file itself, write it there in theirs.
#include <cstdint>

#include "platform/db/database.h"

namespace vx::core {

// Marks the panel changed on `db` (a front end linked to the data file, or
// the data file). Runs in the caller's transaction; errors reach the
// caller.
void WriteChangedMark(vx::db::Database& db, std::int32_t panel);

}  // namespace vx::core
