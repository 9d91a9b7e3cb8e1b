/*
 * Creates an executive device with its functions and outputs, and reaction zones (a partition with
 * its fire scenario), on the local base. CreateReactionZone and CreateAppliance each open a
 * transaction, write their rows and the panel's changed mark, commit, and only then call
 * PanelChangedMarkCommitted. An early return of 0 leaves before Commit. CreateAppliance calls
 * CreateReactionZoneRows inside its own transaction. Numbers are the smallest free ones in a
 * range, and a new row's code is read back as its table's largest.
 */
#include "library/executive_create.h"

#include <QString>
#include <set>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "library/panel_marks.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::library {

namespace {

// Values of КОД_ТБ, the block's kind, that the queries below look for.
constexpr int kMainBlock = 8;
constexpr int kDisplayUnit = 9;
constexpr int kRelayBlock = 12;

vx::db::Database& Db() { return core::Shared().LocalBase; }
std::string N(std::int64_t v) { return std::to_string(v); }
model::SelectionArray& Sel() { return core::Shared().CurrentSelection; }

using Params = std::vector<vx::db::Value>;

bool Exists(const std::string& sql, const Params& params) { return !Db().OpenRecordset(sql, params).Eof(); }

// The first field of the first row; Null when there is no row.
vx::db::Value First(const std::string& sql, const Params& params = {}) {
  vx::db::Recordset rs = Db().OpenRecordset(sql, params);
  return rs.Eof() ? vx::db::Value() : rs[0];
}

// The display unit's version: Null without a unit or with an empty version;
// `hasUnit` tells the two apart.
vx::db::Value DisplayUnitVersion(std::int32_t panel, bool& hasUnit) {
  vx::db::Recordset rs =
      Db().OpenRecordset("Select * from БЛОК where КОД_ТБ=? and КОД_ПРИБОРА=?", {kDisplayUnit, panel});
  hasUnit = !rs.Eof();
  return hasUnit ? rs["ВЕРСИЯ"] : vx::db::Value();
}

// The smallest partition number from `from` to `to` that no partition of this type on the panel
// holds, or 0. With {1, 2, 4} taken and 1 to 5 it gives 3; with from equal to to it tests that one
// number.
std::int32_t FreeZoneNumber(std::int32_t type, std::int32_t panel, std::int32_t from, std::int32_t to) {
  std::set<std::int32_t> taken;
  for (vx::db::Recordset rs = Db().OpenRecordset(
           "Select НОМЕР_РАЗДЕЛА from РАЗДЕЛ where КОД_ТИПА_РАЗДЕЛА=? and КОД_ПРИБОРА=?", {type, panel});
       !rs.Eof(); rs.MoveNext())
    if (!rs[0].IsNull()) taken.insert(rs[0].ToLong());
  for (std::int32_t n = from; n <= to; ++n)
    if (!taken.count(n)) return n;
  return 0;
}

// The smallest number from 1 to `to` that the query's rows of the panel do not hold.
std::int32_t FreeNumber(const std::string& takenSql, std::int32_t panel, std::int32_t to) {
  std::set<std::int32_t> taken;
  for (vx::db::Recordset rs = Db().OpenRecordset(takenSql, {panel}); !rs.Eof(); rs.MoveNext())
    if (!rs[0].IsNull()) taken.insert(rs[0].ToLong());
  for (std::int32_t n = 1; n <= to; ++n)
    if (!taken.count(n)) return n;
  return 0;
}

// The reaction zone's rows, inside the caller's transaction.
std::int32_t CreateReactionZoneRows(std::int32_t type, std::int32_t panel, std::int32_t number) {
  model::SelectionArray& sel = Sel();
  // Cleared before any early return, so a zone that is not created leaves number 0 in the
  // selection.
  sel(model::sel::Number, model::cls::ReactionZone) = 0;
  std::int32_t scenario = 0;
  if (number > 0) {
    // A requested number must be free, and the scenario takes the same number.
    if (FreeZoneNumber(type, panel, number, number) == 0) return 0;
    scenario = number;
  } else {
    // Without a number, the range is bounded by the largest ЛИМИТ of the device types applicable
    // to this partition type.
    const vx::db::Value bound = First(
        "Select Max(ЛИМИТ) from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА In(Select КОД_ТИПА_УСТРОЙСТВА from "
        "ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_РАЗДЕЛА=?)",
        {type});
    if (bound.IsNull()) return 0;
    number = FreeZoneNumber(type, panel, 1, bound.ToLong());
    if (number == 0) return 0;
    bool hasUnit = false;
    const vx::db::Value version = DisplayUnitVersion(panel, hasUnit);
    // With a display unit below version 3 the scenario takes the zone's number (zone 5, scenario
    // 5). With a Null or newer version it takes the panel's smallest free scenario number. Without
    // a unit it stays 0.
    if (hasUnit) {
      if (!version.IsNull() && version.ToLong() < 3)
        scenario = number;
      else
        scenario = FreeNumber("Select НОМЕР_СИТУАЦИИ from СИТУАЦИЯ where КОД_ПРИБОРА=?", panel, kMaxScenarioNumber);
    }
  }
  vx::db::Recordset panelRow = Db().OpenRecordset("Select КОД_ОБЪЕКТА from ПРИБОР where КОД_ПРИБОРА=?", {panel});
  if (panelRow.Eof()) return 0;
  const vx::db::Value site = panelRow[0];
  const vx::db::Value mainBlock =
      First("Select КОД_БЛОКА from БЛОК where КОД_ТБ=? and КОД_ПРИБОРА=?", {kMainBlock, panel});
  // Raised, not returned as 0, so a missing central block reaches the caller with this message.
  if (mainBlock.IsNull())
    throw vx::db::DbError(vx::db::err::NoCurrentRecord, "У прибора нет центрального блока для зоны реакции.");
  sel(model::sel::Number, model::cls::ReactionZone) = number;
  sel(model::sel::Type, model::cls::ReactionZone) = type;
  Db().Execute(
      "Insert into РАЗДЕЛ (КОД_ПРИБОРА,КОД_БЛОКА,КОД_ТИПА_РАЗДЕЛА,КОД_ОБЪЕКТА,НОМЕР_РАЗДЕЛА,НАИМЕНОВАНИЕ) values "
      "(?,?,?,?,?,'')",
      {panel, mainBlock, type, site, number});
  // The largest partition code of the whole table is taken as the row just inserted.
  const std::int32_t key = First("Select Iif(IsNull(Max(КОД_РАЗДЕЛА))=True,0,Max(КОД_РАЗДЕЛА)) from РАЗДЕЛ ").ToLong();
  Db().Execute(
      "Insert into СИТУАЦИЯ (КОД_РАЗДЕЛА,КОД_СОБЫТИЯ,НОМЕР_СИТУАЦИИ,НАИМЕНОВАНИЕ, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, "
      "УПРАВЛЕНИЕ) values (?,?,?,?,?,?,1)",
      {key, kFireEvent, scenario, "ПОЖАР, зона реакции №" + N(number), panel, type});
  sel(model::sel::Code, model::cls::ReactionZone) = key;
  return key;
}

// The first output number of a run of `count` consecutive numbers of the
// block that all exist and are all free (every output row of each number
// holds no device); 0 when there is none. A type without lines takes none,
// but the block must still have a free output, as for every device.
std::int32_t FreeRun(std::int32_t block, std::int32_t count, bool& found) {
  std::set<std::int32_t> numbers, held;
  for (vx::db::Recordset rs = Db().OpenRecordset(
           "Select НОМЕР_ВЫХОДА, Nz(КОД_УСТРОЙСТВА,0) AS Device from ВЫХОД where КОД_БЛОКА=?", {block});
       !rs.Eof(); rs.MoveNext()) {
    if (rs[0].IsNull()) continue;
    numbers.insert(rs[0].ToLong());
    if (rs[1].ToLong() != 0) held.insert(rs[0].ToLong());
  }
  found = true;
  // Ascending from each free output: with outputs 1 to 6 and 2 and 5 held, a run of 2 starts at 3,
  // while a run of 3 finds none (5 is held, 7 does not exist).
  for (std::int32_t first : numbers) {
    if (held.count(first)) continue;
    // A type without lines returns at the first free output with found still true.
    if (count <= 0) return 0;
    bool free = true;
    for (std::int32_t i = 0; i < count && free; ++i) free = numbers.count(first + i) && !held.count(first + i);
    if (free) return first;
  }
  found = false;
  return 0;
}

}  // namespace

std::int32_t CreateReactionZone(std::int32_t partitionType, std::int32_t panel, std::int32_t number) {
  db::Transaction t(Db());
  const std::int32_t key = CreateReactionZoneRows(partitionType, panel, number);
  if (key == 0) return 0;
  WritePanelChangedMark(panel);
  t.Commit();
  PanelChangedMarkCommitted(panel);
  return key;
}

std::int32_t CreateAppliance(std::int32_t deviceType, std::int32_t block) {
  db::Transaction t(Db());
  // Without a block the device goes on the selection's current panel.
  std::int32_t panel = Sel()(model::sel::Code, model::cls::Panel);
  std::int32_t number = 0, firstLine = 0, lines = 0;
  vx::db::Value version;
  if (block >= 1) {
    // The block must be a relay block, and the panel becomes that block's panel whatever the
    // selection holds.
    vx::db::Recordset relay =
        Db().OpenRecordset("Select КОД_ПРИБОРА from БЛОК where КОД_ТБ=? AND КОД_БЛОКА=?", {kRelayBlock, block});
    if (relay.Eof() || relay[0].IsNull()) return 0;
    panel = relay[0].ToLong();
    bool hasUnit = false;
    version = DisplayUnitVersion(panel, hasUnit);
    if (!hasUnit) return 0;
    if (!Exists("Select ЛИМИТ from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА=?", {deviceType})) return 0;
    number = FreeNumber("Select НОМЕР_УСТРОЙСТВА from УСТРОЙСТВО where КОД_ПРИБОРА=?", panel, kMaxDeviceNumber);
    if (number == 0) return 0;
    const vx::db::Value maxLine =
        First("Select Max(ЛИНИЯ) from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_УСТРОЙСТВА=?", {deviceType});
    // The largest ЛИНИЯ of the type's actions is the number of consecutive outputs the device
    // takes.
    lines = maxLine.IsNull() ? 0 : maxLine.ToLong();
    bool found = false;
    firstLine = FreeRun(block, lines, found);
    if (!found) return 0;
  }
  // Needed in both cases. Without a block, the number, lines and first line stay 0, so the device
  // gets number 0 and no outputs.
  vx::db::Recordset typeRow =
      Db().OpenRecordset("Select * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА=?", {deviceType});
  if (typeRow.Eof()) return 0;
  const std::string typeName = typeRow["НАИМЕНОВАНИЕ"].ToText();
  Db().Execute(
      "Insert into УСТРОЙСТВО (КОД_ПРИБОРА,КОД_БЛОКА,НАИМЕНОВАНИЕ,НОМЕР_УСТРОЙСТВА,СОСТОЯНИЕ,ВРЕМЯ_СОСТОЯНИЯ,"
      "КОД_ТИПА_УСТРОЙСТВА,ТАЙМАУТ, УПРАВЛЕНИЕ,Ignor) values (?,?,'',?,0,Now,?,?, 1,0)",
      {panel, block, number, deviceType, typeRow["ТАЙМАУТ"]});
  const std::int32_t key = First("SELECT MAX(КОД_УСТРОЙСТВА) FROM УСТРОЙСТВО").ToLong();
  std::vector<std::pair<vx::db::Value, vx::db::Value>> functions;
  // Every function type of the device type is read before the inserts and gets one ФУНКЦИЯ row in
  // its normal state.
  for (vx::db::Recordset f = Db().OpenRecordset("Select * from ТИП_ФУНКЦИИ where КОД_ТИПА_УСТРОЙСТВА=?", {deviceType});
       !f.Eof(); f.MoveNext())
    functions.emplace_back(f["КОД_ТИПА_ФУНКЦИИ"], f["НОРМАЛЬНОЕ_СОСТОЯНИЕ"]);
  for (const auto& [function, state] : functions)
    Db().Execute(
        "Insert into ФУНКЦИЯ (КОД_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_СОСТОЯНИЯ,ВРЕМЯ_СОСТОЯНИЯ) values (?,?,?,Now)",
        {key, function, state});
  // The number is padded to three digits: device 7 reads "Устройство 007 " followed by the type's
  // name.
  const std::string description =
      "Устройство " + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')).toStdString() + " " + typeName;
  for (std::int32_t i = 1; i <= lines; ++i)
    Db().Execute(
        "Update ВЫХОД set КОД_РАЗДЕЛА=0, КОД_УСТРОЙСТВА=?, ЛОКАЛЬНЫЙ_НОМЕР=?, ХАРАКТЕРИСТИКА=? where НОМЕР_ВЫХОДА=? "
        "and КОД_БЛОКА=?",
        {key, i, description, firstLine + i - 1, block});
  std::int32_t warningZone = 0;
  // Only a type-1 device on a relay block of a panel whose display unit is version 2 gets a type-3
  // zone with its own number. A taken number gives 0 and the device is still created; a missing
  // central block raises before Commit.
  if (block >= 1 && !version.IsNull() && version.ToLong() == 2 && deviceType == 1)
    warningZone = CreateReactionZoneRows(3, panel, number);
  model::SelectionArray& sel = Sel();
  // The selection points at the new device; the zone's rows have already put the zone in it.
  sel(model::sel::Code, model::cls::ExecutiveDevice) = key;
  sel(model::sel::Type, model::cls::ExecutiveDevice) = deviceType;
  sel(model::sel::Number, model::cls::ExecutiveDevice) = number;
  WritePanelChangedMark(panel);
  t.Commit();
  // The device's reaction zone is told of and reminded of as a zone of its
  // own is, then the device.
  if (warningZone != 0) PanelChangedMarkCommitted(panel);
  PanelChangedMarkCommitted(panel);
  return key;
}

}  // namespace vx::library
