#include "core/changed_mark.h"

namespace vx::core {

void WriteChangedMark(vx::db::Database& db, std::int32_t panel) {
  db.Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=Now WHERE КОД_ПРИБОРА=?", {vx::db::Value(panel)});
}

}  // namespace vx::core
