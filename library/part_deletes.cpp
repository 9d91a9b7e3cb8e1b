#include "library/part_deletes.h"

#include <set>
#include <vector>

#include "core/shared_state.h"
#include "library/executive_deletes.h"
#include "library/relay_start.h"
#include "platform/db/recordset.h"

namespace vx::library {

namespace {

vx::db::Database& Db() { return core::Shared().LocalBase; }

void Run(const std::string& sql, const vx::db::Value& value) { Db().Execute(sql, {value}); }

}  // namespace

void ReleasePartitions(const std::string& codes, const vx::db::Value& value) {
  const std::string in = " IN (" + codes + ")";
  Run("DELETE * FROM [Р-К] WHERE КОД_РАЗДЕЛА" + in, value);
  Run("DELETE * FROM [Р-З] WHERE КОД_РАЗДЕЛА" + in, value);
  Run("DELETE * FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ IN (SELECT КОД_СИТУАЦИИ FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА" + in + ")",
      value);
  Run("DELETE * FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА" + in, value);
  for (const char* table : {"ЗОНА", "ВЫХОД", "СЧИТЫВАТЕЛЬ"})
    Run(std::string("UPDATE ") + table + " SET КОД_РАЗДЕЛА=0 WHERE КОД_РАЗДЕЛА" + in, value);
  // A relay of the panel that started from one of them starts from none.
  std::set<std::int64_t> gone;
  for (vx::db::Recordset rs = Db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА" + in, {value});
       !rs.Eof(); rs.MoveNext())
    if (!rs[0].IsNull()) gone.insert(rs[0].ToInt64());
  if (gone.empty()) return;
  RepointRelayStartPartitions(
      "SELECT КОД_ВЫХОДА, ДАННЫЕ FROM ВЫХОД WHERE КОД_ПРИБОРА IN (SELECT КОД_ПРИБОРА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА" +
          in + ")",
      {value}, [&gone](std::int64_t partition) { return gone.contains(partition) ? 0 : partition; });
}

void ReleaseZones(const std::string& codes, const vx::db::Value& value) {
  const std::string in = " IN (" + codes + ")";
  Run("DELETE * FROM [Р-З] WHERE КОД_ЗОНЫ" + in, value);
  Run("DELETE * FROM ПОРОГ WHERE IDZone" + in, value);
}

void DeleteBlockParts(std::int32_t block, TreeChanges& changes) {
  const vx::db::Value k(block);
  std::vector<std::int32_t> devices;
  for (vx::db::Recordset rs = Db().OpenRecordset("Select КОД_УСТРОЙСТВА from УСТРОЙСТВО where КОД_БЛОКА=?", {k});
       !rs.Eof(); rs.MoveNext())
    devices.push_back(rs[0].ToLong());
  for (std::int32_t device : devices) DeleteAppliance(device, kDeletedWithBlock, changes);
  Run("DELETE * FROM ВЫХОД WHERE КОД_БЛОКА=?", k);
  ReleaseZones("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КОД_БЛОКА=?", k);
  ReleasePartitions("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_БЛОКА=?", k);
  Run("DELETE * FROM СЧИТЫВАТЕЛЬ WHERE КОД_БЛОКА=?", k);
  Run("Delete * from РАЗДЕЛ WHERE КОД_БЛОКА=?", k);
  Run("Delete * from ЗОНА WHERE КОД_БЛОКА=?", k);
}

bool IsMandatoryBlock(std::int32_t block) {
  return Db().FirstLong(
             "SELECT Count(*) FROM БЛОК AS B INNER JOIN ТИП_БЛОКА AS T ON B.КОД_ТБ=T.КОД_ТБ WHERE B.КОД_БЛОКА=? AND "
             "T.ОБЯЗАТЕЛЬНЫЙ=True AND (SELECT Count(*) FROM БЛОК AS O WHERE O.КОД_ПРИБОРА=B.КОД_ПРИБОРА AND "
             "O.КОД_ТБ=B.КОД_ТБ)=1",
             {vx::db::Value(block)}) > 0;
}

std::string BlockTypeName(std::int32_t block) {
  vx::db::Recordset rs = Db().OpenRecordset(
      "SELECT T.НАИМЕНОВАНИЕ FROM БЛОК AS B INNER JOIN ТИП_БЛОКА AS T ON B.КОД_ТБ=T.КОД_ТБ WHERE B.КОД_БЛОКА=?",
      {vx::db::Value(block)});
  return rs.Eof() ? std::string() : rs[0].ToText();
}

}  // namespace vx::library
