#include "library/part_deletes.h"

#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "core/relay_starts.h"
#include "core/shared_state.h"
#include "library/executive_deletes.h"
#include "library/panel_marks.h"
#include "library/relay_start.h"
#include "platform/db/recordset.h"

namespace vx::library {

namespace {

vx::db::Database& Db() { return core::Shared().LocalBase; }

void Run(const std::string& sql, const vx::db::Value& value) { Db().Execute(sql, {value}); }

}  // namespace

std::vector<std::int32_t> ReleasePartitions(const std::string& codes, const vx::db::Value& value) {
  const std::string in = " IN (" + codes + ")";
  Run("DELETE * FROM [Р-К] WHERE КОД_РАЗДЕЛА" + in, value);
  Run("DELETE * FROM [Р-З] WHERE КОД_РАЗДЕЛА" + in, value);
  Run("DELETE * FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ IN (SELECT КОД_СИТУАЦИИ FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА" + in + ")",
      value);
  Run("DELETE * FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА" + in, value);
  for (const char* table : {"ЗОНА", "ВЫХОД", "СЧИТЫВАТЕЛЬ"})
    Run(std::string("UPDATE ") + table + " SET КОД_РАЗДЕЛА=0 WHERE КОД_РАЗДЕЛА" + in, value);
  // Every relay that started from one of them: one of the partition's own
  // panel starts from none; one of another panel (copied by an earlier
  // version) from its own panel's partition of that type and number, as the
  // start-up's check points it, or from none when that one goes as well.
  std::set<std::int64_t> gone;
  for (vx::db::Recordset rs = Db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА" + in, {value});
       !rs.Eof(); rs.MoveNext())
    if (!rs[0].IsNull()) gone.insert(rs[0].ToInt64());
  if (gone.empty()) return {};
  const auto names = [&gone](std::int64_t partition) { return gone.contains(partition); };
  const auto to = [&gone](std::int64_t partition, const vx::db::Value& panel) -> std::int64_t {
    const std::int64_t own = core::OwnPartitionFor(Db(), panel, partition);
    return gone.contains(own) ? 0 : own;
  };
  const std::string outputs = "SELECT КОД_ВЫХОДА, ДАННЫЕ, КОД_ПРИБОРА FROM ВЫХОД WHERE ";
  std::set<std::int32_t> marked;
  const auto repoint = [&](const std::string& where, const vx::db::Value& bound) {
    const std::vector<std::int32_t> none = RepointRelayStartPartitions(outputs + where, {bound}, names, to);
    marked.insert(none.begin(), none.end());
  };
  repoint("КОД_ПРИБОРА IN (SELECT КОД_ПРИБОРА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА" + in + ")", value);
  // A relay of another panel is among the outputs the data file's check
  // has not seen (every output of a file never checked): the outputs it
  // has seen name their own panel's partitions.
  const std::optional<std::int32_t> checked = core::CheckedRelayStartOutput(Db());
  repoint("КОД_ВЫХОДА>?", vx::db::Value(checked.value_or(std::numeric_limits<std::int32_t>::min())));
  // A relay pointed at none loses its partition's number from what its
  // panel receives.
  for (std::int32_t panel : marked) WritePanelChangedMark(panel);
  return {marked.begin(), marked.end()};
}

void ReleaseZones(const std::string& codes, const vx::db::Value& value) {
  const std::string in = " IN (" + codes + ")";
  Run("DELETE * FROM [Р-З] WHERE КОД_ЗОНЫ" + in, value);
  Run("DELETE * FROM ПОРОГ WHERE IDZone" + in, value);
}

void DeleteBlockParts(std::int32_t block, TreeChanges& changes) {
  const vx::db::Value k(block);
  const std::int32_t panel = Db().FirstLong("SELECT КОД_ПРИБОРА FROM БЛОК WHERE КОД_БЛОКА=?", {k}, 0);
  std::vector<std::int32_t> devices;
  for (vx::db::Recordset rs = Db().OpenRecordset("Select КОД_УСТРОЙСТВА from УСТРОЙСТВО where КОД_БЛОКА=?", {k});
       !rs.Eof(); rs.MoveNext())
    devices.push_back(rs[0].ToLong());
  for (std::int32_t device : devices) DeleteAppliance(device, kDeletedWithBlock, changes);
  Run("DELETE * FROM ВЫХОД WHERE КОД_БЛОКА=?", k);
  ReleaseZones("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КОД_БЛОКА=?", k);
  for (std::int32_t other : ReleasePartitions("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_БЛОКА=?", k))
    if (other != panel) changes.otherMarkedPanels.push_back(other);
  Run("DELETE * FROM СЧИТЫВАТЕЛЬ WHERE КОД_БЛОКА=?", k);
  Run("Delete * from РАЗДЕЛ WHERE КОД_БЛОКА=?", k);
  Run("Delete * from ЗОНА WHERE КОД_БЛОКА=?", k);
  // Whatever the block carried, its lines, zones and partitions leave what
  // the panel receives.
  if (panel != 0) {
    WritePanelChangedMark(panel);
    changes.markedPanel = panel;
  }
}

bool IsMandatoryBlock(std::int32_t block) {
  return Db().FirstLong(
             "SELECT Count(*) FROM БЛОК AS B INNER JOIN ТИП_БЛОКА AS T ON B.КОД_ТБ=T.КОД_ТБ WHERE B.КОД_БЛОКА=? AND "
             "T.ОБЯЗАТЕЛЬНЫЙ=True AND NOT EXISTS (SELECT * FROM БЛОК AS O WHERE O.КОД_ПРИБОРА=B.КОД_ПРИБОРА AND "
             "O.КОД_ТБ=B.КОД_ТБ AND O.КОД_БЛОКА<>B.КОД_БЛОКА AND O.УДАЛЕН=False)",
             {vx::db::Value(block)}) > 0;
}

std::string BlockTypeName(std::int32_t block) {
  vx::db::Recordset rs = Db().OpenRecordset(
      "SELECT T.НАИМЕНОВАНИЕ FROM БЛОК AS B INNER JOIN ТИП_БЛОКА AS T ON B.КОД_ТБ=T.КОД_ТБ WHERE B.КОД_БЛОКА=?",
      {vx::db::Value(block)});
  return rs.Eof() ? std::string() : rs[0].ToText();
}

}  // namespace vx::library
