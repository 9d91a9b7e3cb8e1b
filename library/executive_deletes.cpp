#include "library/executive_deletes.h"

#include "core/shared_state.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/part_deletes.h"
#include "model/node_key.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::library {

namespace {

constexpr int kDisplayUnit = 9;
constexpr int kDeviceZoneType = 3;

vx::db::Database& Db() { return core::Shared().LocalBase; }
std::string Code(std::int64_t v) { return model::FormatNodeCode(v); }
std::int32_t SelectedCode(int classId) { return core::Shared().CurrentSelection(model::sel::Code, classId); }

void RemoveReactionZoneRows(std::int32_t partition) {
  const vx::db::Value k(partition);
  ReleasePartitions("?", k);
  Db().Execute("DELETE * from [РАЗДЕЛ] where КОД_РАЗДЕЛА=?", {k});
}

// The reaction zone's journal row, rows and node, inside the caller's
// transaction; false when the partition has no row.
bool DeleteReactionZoneRows(std::int32_t partition, const std::string& text, TreeChanges& changes) {
  vx::db::Recordset rs = Db().OpenRecordset("Select * from РАЗДЕЛ where КОД_РАЗДЕЛА=?", {partition});
  if (rs.Eof()) return false;
  const std::int32_t panel = rs["КОД_ПРИБОРА"].ToLong();
  const std::int32_t type = rs["КОД_ТИПА_РАЗДЕЛА"].ToLong();
  AddJournalRecord(JournalOperation::Deleted, partition, model::cls::ReactionZone, text);
  RemoveReactionZoneRows(partition);
  changes.removedNodes.push_back("Y2" + Code(SelectedCode(model::cls::Site)) + Code(panel) + Code(type) +
                                 Code(partition));
  return true;
}

}  // namespace

bool DeleteSituation(std::int32_t situation, const std::string& text, TreeChanges& changes) {
  db::Transaction t(Db());
  if (Db().OpenRecordset("Select * from СИТУАЦИЯ where КОД_СИТУАЦИИ=?", {situation}).Eof()) return false;
  AddJournalRecord(JournalOperation::Deleted, situation, model::cls::OperatorCommand, text);
  Db().Execute("DELETE * FROM [РЕАКЦИЯ] WHERE КОД_СИТУАЦИИ=?", {situation});
  Db().Execute("DELETE * from [СИТУАЦИЯ] where КОД_СИТУАЦИИ=?", {situation});
  t.Commit();
  changes.removedNodes.push_back("K2" + Code(SelectedCode(model::cls::Site)) + Code(SelectedCode(model::cls::Panel)) +
                                 Code(SelectedCode(model::cls::ScenarioType)) + Code(situation));
  return true;
}

bool DeleteReactionZone(std::int32_t partition, const std::string& text, TreeChanges& changes) {
  db::Transaction t(Db());
  TreeChanges mine;
  if (!DeleteReactionZoneRows(partition, text, mine)) return false;
  t.Commit();
  changes.removedNodes.insert(changes.removedNodes.end(), mine.removedNodes.begin(), mine.removedNodes.end());
  return true;
}

bool DeleteAppliance(std::int32_t device, const std::string& text, TreeChanges& changes) {
  const vx::db::Value k(device);
  db::Transaction t(Db());
  // The panel of a device whose block row is gone is its own КОД_ПРИБОРА,
  // so such a device can still be deleted.
  vx::db::Recordset rs = Db().OpenRecordset(
      "Select Nz(БЛОК.КОД_БЛОКА,0) AS Block, Nz(БЛОК.КОД_ПРИБОРА,УСТРОЙСТВО.КОД_ПРИБОРА) AS Panel, "
      "УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА from УСТРОЙСТВО left join БЛОК on УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА "
      "where КОД_УСТРОЙСТВА=?",
      {k});
  if (rs.Eof()) return false;
  const std::int32_t block = rs["Block"].ToLong();
  const std::int32_t panel = rs["Panel"].IsNull() ? 0 : rs["Panel"].ToLong();
  const std::int32_t number = rs["НОМЕР_УСТРОЙСТВА"].IsNull() ? 0 : rs["НОМЕР_УСТРОЙСТВА"].ToLong();
  AddJournalRecord(JournalOperation::Deleted, device, model::cls::ExecutiveDevice, text);
  Db().Execute(
      "Update ВЫХОД set КОД_УСТРОЙСТВА=0, ЛОКАЛЬНЫЙ_НОМЕР=0, ХАРАКТЕРИСТИКА='', ХАРАКТЕРИСТИКА_ЛК='' WHERE "
      "КОД_УСТРОЙСТВА=?",
      {k});
  Db().Execute("DELETE * from [РЕАКЦИЯ] where КОД_ФУНКЦИИ In(Select КОД_ФУНКЦИИ from [ФУНКЦИЯ] where КОД_УСТРОЙСТВА=?)",
               {k});
  Db().Execute("DELETE * from [ФУНКЦИЯ] where КОД_УСТРОЙСТВА=?", {k});
  Db().Execute("DELETE * from [УСТРОЙСТВО] where КОД_УСТРОЙСТВА=?", {k});
  TreeChanges mine;
  mine.removedNodes.push_back("N2" + Code(SelectedCode(model::cls::Site)) + Code(panel) + Code(block) + Code(device));

  vx::db::Recordset unit =
      Db().OpenRecordset("Select * from БЛОК where КОД_ТБ=? and КОД_ПРИБОРА=?", {kDisplayUnit, panel});
  const bool hasUnit = !unit.Eof();
  if (hasUnit) {
    // An empty version counts as a current unit.
    const vx::db::Value version = unit["ВЕРСИЯ"];
    if (!version.IsNull() && version.ToLong() < 3) {
      std::vector<std::int32_t> zones;
      for (vx::db::Recordset z = Db().OpenRecordset(
               "Select КОД_РАЗДЕЛА from РАЗДЕЛ where КОД_ТИПА_РАЗДЕЛА=? and КОД_ПРИБОРА=? and НОМЕР_РАЗДЕЛА=?",
               {kDeviceZoneType, panel, number});
           !z.Eof(); z.MoveNext())
        zones.push_back(z[0].ToLong());
      for (std::int32_t zone : zones) DeleteReactionZoneRows(zone, kDeletedWithDevice, mine);
    }
    mine.refreshedPanel = SelectedCode(model::cls::Panel) != 0 ? SelectedCode(model::cls::Panel) : panel;
    WritePanelChangedMark(panel);
    mine.markedPanel = panel;
  }
  t.Commit();
  changes.removedNodes.insert(changes.removedNodes.end(), mine.removedNodes.begin(), mine.removedNodes.end());
  if (mine.refreshedPanel != 0) changes.refreshedPanel = mine.refreshedPanel;
  if (mine.markedPanel != 0) changes.markedPanel = mine.markedPanel;
  return true;
}

}  // namespace vx::library
