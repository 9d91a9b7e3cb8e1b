/*
 * Counts each changed-mark write per panel, then runs its UPDATE on the given database.
 */
#include "core/changed_mark.h"

#include <unordered_map>

namespace vx::core {

namespace {

std::uint64_t& MarksWritten(std::int32_t panel) {
  static std::unordered_map<std::int32_t, std::uint64_t> written;
  // operator[] inserts zero for an unseen panel, so ChangedMarksWritten gives 0 for it.
  return written[panel];
}

}  // namespace

void WriteChangedMark(vx::db::Database& db, std::int32_t panel) {
  // Counted first, so a write that throws still counts.
  ++MarksWritten(panel);
  db.Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=Now WHERE КОД_ПРИБОРА=?", {vx::db::Value(panel)});
}

void WriteChangedFlag(vx::db::Database& db, std::int32_t panel) {
  ++MarksWritten(panel);
  db.Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=?", {vx::db::Value(panel)});
}

std::uint64_t ChangedMarksWritten(std::int32_t panel) { return MarksWritten(panel); }

}  // namespace vx::core
