// The start-up's check that every relay names a partition of its own panel
// (relay_starts.h).
#include "core/relay_starts.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>

#include "core/changed_mark.h"
#include "core/checked_codes.h"
#include "model/parameter_image.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::core {

namespace {

// How many outputs one read takes.
constexpr int kBatch = 256;

// The record of the highest output code checked, in a catalogue table of
// the layer's own in the data file.
constexpr CheckedCodes kRecord{"vx_relay_starts", "last_output"};

constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();

}  // namespace

std::int32_t OwnPartitionFor(vx::db::Database& db, const vx::db::Value& panel, std::int64_t partition) {
  return db.FirstLong(
      "SELECT IIF(P.КОД_ПРИБОРА=?, P.КОД_РАЗДЕЛА, Nz((SELECT Min(O.КОД_РАЗДЕЛА) FROM РАЗДЕЛ AS O WHERE "
      "O.КОД_ПРИБОРА=? AND O.КОД_ТИПА_РАЗДЕЛА=P.КОД_ТИПА_РАЗДЕЛА AND O.НОМЕР_РАЗДЕЛА=P.НОМЕР_РАЗДЕЛА), 0)) FROM "
      "РАЗДЕЛ AS P WHERE P.КОД_РАЗДЕЛА=?",
      {panel, panel, vx::db::Value(static_cast<long long>(partition))}, 0);
}

std::optional<std::int32_t> CheckedRelayStartOutput(vx::db::Database& db) { return kRecord.Read(db); }

RelayStartsCheck PointRelaysAtOwnPartitionsOnce(vx::db::Database& localBase, vx::db::Database& dataFile) {
  RelayStartsCheck run;
  const std::int32_t last = dataFile.FirstLong("SELECT Max(КОД_ВЫХОДА) FROM ВЫХОД", {}, kNone);
  const std::optional<std::int32_t> checked = CheckedRelayStartOutput(dataFile);
  if (last == kNone || (checked && last <= *checked)) return run;
  const std::optional<model::ParametrField> f = model::FindParametrField(localBase, model::kRelayStartPartition);
  if (!f) return run;
  const bool haveTable = kRecord.Exists(dataFile);
  const std::string select = "SELECT TOP " + std::to_string(kBatch) +
                             " КОД_ВЫХОДА, КОД_ПРИБОРА, ДАННЫЕ FROM ВЫХОД WHERE КОД_ВЫХОДА>? ORDER BY КОД_ВЫХОДА";
  // The panel of each partition named, read once (a panel's relays mostly
  // start from a few of its partitions).
  std::unordered_map<std::int64_t, std::int32_t> owners;
  const auto ownerOf = [&](const vx::db::Value& partition) {
    const auto [at, fresh] = owners.try_emplace(partition.ToInt64(), kNone);
    if (fresh)
      at->second = dataFile.FirstLong("SELECT КОД_ПРИБОРА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?", {partition}, kNone);
    return at->second;
  };
  // The panels of the relays pointed at none: each loses its partition's
  // number from what its panel receives, so the panel is marked changed
  // with them. A relay pointed at a partition of the same number keeps the
  // panel's bytes.
  std::set<std::int32_t> marked;
  vx::db::Transaction transaction(dataFile);
  for (std::int32_t after = checked.value_or(kNone);;) {
    vx::db::Recordset o = dataFile.OpenRecordset(select, {after});
    if (o.Eof()) break;
    run.held = std::max(run.held, o.RecordCount());
    for (; !o.Eof(); o.MoveNext()) {
      after = static_cast<std::int32_t>(o[0].ToLong());
      if (o[2].kind() != vx::db::Value::Kind::Binary) continue;
      ++run.read;
      model::Image image = o[2].AsBytes();
      const std::optional<vx::db::Value> named = model::ReadParametrValue(image, f->offset, f->typeValue, f->sizeValue);
      if (!named || named->IsNull() || named->ToInt64() == 0) continue;
      const vx::db::Value& panel = o[1];
      const std::int32_t owner = ownerOf(*named);
      if (owner != kNone && !panel.IsNull() && owner == panel.ToLong()) continue;
      const std::int32_t own = OwnPartitionFor(dataFile, panel, named->ToInt64());
      model::WriteParametrValue(image, f->offset, f->typeValue, f->sizeValue, vx::db::Value(own));
      dataFile.Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ВЫХОДА=?", {vx::db::Value(std::move(image)), o[0]});
      ++run.changed;
      if (own == 0 && !panel.IsNull()) marked.insert(panel.ToLong());
    }
  }
  for (std::int32_t panel : marked) WriteChangedMark(dataFile, panel);
  run.marked.assign(marked.begin(), marked.end());
  kRecord.Write(dataFile, last, haveTable);
  transaction.Commit();
  run.recorded = true;
  return run;
}

}  // namespace vx::core
