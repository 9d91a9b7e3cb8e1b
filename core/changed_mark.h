#pragma once
// The changed mark of a panel, the one statement every writer of it runs:
// ЗАПИСЬ 1 with ВРЕМЯ_ИЗМЕНЕНИЯ now. The library writes it on the front end
// inside an operation's transaction (library/panel_marks.h); the start-up's
// checks, which run on the data file itself, write it there in theirs.
// Every write is counted, so that a delivery can tell whether the panel
// changed since its image was built even when the stored mark did not move
// (a change when ЗАПИСЬ is 1 already, within the same second).
#include <cstdint>

#include "platform/db/database.h"

namespace vx::core {

// Marks the panel changed on `db` (a front end linked to the data file, or
// the data file). Runs in the caller's transaction; errors reach the
// caller.
void WriteChangedMark(vx::db::Database& db, std::int32_t panel);

// The changed mark as the panel card's save writes it beside its
// parameters: ЗАПИСЬ 1 alone, counted as a mark.
void WriteChangedFlag(vx::db::Database& db, std::int32_t panel);

// How many changed marks this program has written for the panel since it
// started. A mark whose transaction was rolled back still counts: a count
// moved for nothing only keeps a panel marked changed.
std::uint64_t ChangedMarksWritten(std::int32_t panel);

}  // namespace vx::core
