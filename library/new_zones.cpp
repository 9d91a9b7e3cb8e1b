// The checks made before a new zone's card opens (new_zones.h).
#include "library/new_zones.h"

#include <set>

#include "core/shared_state.h"
#include "platform/db/recordset.h"

namespace vx::library {

namespace {

vx::db::Database& Db() { return core::Shared().LocalBase; }
std::string N(std::int64_t v) { return std::to_string(v); }

std::int32_t PanelType(std::int32_t panel) {
  return Db().FirstLong("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panel});
}

std::set<std::int32_t> TakenNumbers(std::int32_t panel) {
  std::set<std::int32_t> taken;
  for (vx::db::Recordset rs = Db().OpenRecordset("SELECT НОМЕР_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?", {panel}); !rs.Eof();
       rs.MoveNext())
    if (!rs[0].IsNull()) taken.insert(rs[0].ToLong());
  return taken;
}

}  // namespace

std::string NewLoopRefusal(std::int32_t panel) {
  vx::db::Recordset rs = Db().OpenRecordset(
      "SELECT Nz(Sum(ЕМКОСТЬ_ЗОН),0) FROM ТИП_БЛОКА WHERE ОБЯЗАТЕЛЬНЫЙ=True AND КОД_ТП=?", {PanelType(panel)});
  const std::int32_t lines = rs.Eof() ? 0 : rs[0].ToLong();
  const std::set<std::int32_t> taken = TakenNumbers(panel);
  std::int32_t number = 1;
  while (taken.count(number)) ++number;
  if (number <= lines) return {};
  if (lines == 0) return "Прибор этого типа не имеет зон: новую зону добавить нельзя.";
  return "Все зоны прибора (с №1 по №" + N(lines) + ") уже заданы: новую зону добавить нельзя.";
}

std::string NewTemperatureSensorRefusal(std::int32_t panel) {
  if (PanelType(panel) != kTemperatureSensorPanelType) return "Прибор этого типа не имеет температурного датчика.";
  if (TakenNumbers(panel).count(kTemperatureSensorNumber))
    return "Зона №" + N(kTemperatureSensorNumber) + " прибора уже задана: температурный датчик добавить нельзя.";
  return {};
}

}  // namespace vx::library
