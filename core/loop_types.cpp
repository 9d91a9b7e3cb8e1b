// The upgrade of the security loop types stored before the loop types were
// limited to the two that an image carries (loop_types.h).
#include "core/loop_types.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/checked_codes.h"
#include "model/parameter_image.h"
#include "model/security_loop.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::core {

namespace {

constexpr int kEntryDelay = 406;
constexpr int kEntryLoop = 1;

// How many zones one read takes.
constexpr int kBatch = 256;

// The record of the highest zone code checked, in a catalogue table of the
// layer's own in the data file.
constexpr CheckedCodes kRecord{"vx_loop_types", "last_zone"};

struct Fields {
  model::ParametrField loop;
  std::optional<model::ParametrField> delay;
};

std::optional<Fields> FieldsOf(vx::db::Database& localBase) {
  const std::optional<model::ParametrField> loop = model::FindParametrField(localBase, model::kLoopTypeParametr);
  if (!loop) return std::nullopt;
  return Fields{*loop, model::FindParametrField(localBase, kEntryDelay)};
}

// A security loop of type 0 or 1 becomes a standard loop, an entry loop
// with its entry delay; false for an image that stays as it is.
bool Convert(model::Image& image, const Fields& f) {
  const std::optional<vx::db::Value> v =
      model::ReadParametrValue(image, f.loop.offset, f.loop.typeValue, f.loop.sizeValue);
  if (!model::SettleSecurityLoopType(image, f.loop)) return false;
  if (v->ToLong() == kEntryLoop && f.delay &&
      model::ReadParametrValue(image, f.delay->offset, f.delay->typeValue, f.delay->sizeValue).has_value())
    model::WriteParametrValue(image, f.delay->offset, f.delay->typeValue, f.delay->sizeValue, 1);
  return true;
}

// Converts the security zones of `db`'s ЗОНА whose code is above `after`,
// in order of their codes, a batch at a time (the caller holds the
// transaction).
void ConvertAbove(vx::db::Database& db, const Fields& f, std::int32_t after, LoopTypesConversion& run) {
  const std::string select = "SELECT TOP " + std::to_string(kBatch) +
                             " КОД_ЗОНЫ, ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ>? AND КОД_ТЗ=1 AND ДАННЫЕ IS NOT NULL "
                             "ORDER BY КОД_ЗОНЫ";
  for (;;) {
    vx::db::Recordset z = db.OpenRecordset(select, {after});
    if (z.Eof()) return;
    run.held = std::max(run.held, z.RecordCount());
    for (; !z.Eof(); z.MoveNext()) {
      after = static_cast<std::int32_t>(z[0].ToLong());
      ++run.read;
      model::Image image = z[1].AsBytes();
      if (!Convert(image, f)) continue;
      db.Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=?", {vx::db::Value(std::move(image)), z[0]});
      ++run.changed;
    }
  }
}

}  // namespace

int UpgradeSecurityLoopTypes(vx::db::Database& localBase) {
  const std::optional<Fields> fields = FieldsOf(localBase);
  if (!fields) return 0;
  LoopTypesConversion run;
  vx::db::Transaction transaction(localBase);
  ConvertAbove(localBase, *fields, std::numeric_limits<std::int32_t>::min(), run);
  transaction.Commit();
  return run.changed;
}

std::optional<std::int32_t> CheckedLoopTypesZone(vx::db::Database& dataFile) { return kRecord.Read(dataFile); }

LoopTypesConversion UpgradeSecurityLoopTypesOnce(vx::db::Database& localBase, vx::db::Database& dataFile) {
  LoopTypesConversion run;
  constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
  const std::int32_t last = dataFile.FirstLong("SELECT Max(КОД_ЗОНЫ) FROM ЗОНА", {}, kNone);
  const std::optional<std::int32_t> checked = CheckedLoopTypesZone(dataFile);
  if (last == kNone || (checked && last <= *checked)) return run;
  const std::optional<Fields> fields = FieldsOf(localBase);
  if (!fields) return run;
  const bool haveTable = kRecord.Exists(dataFile);
  vx::db::Transaction transaction(dataFile);
  ConvertAbove(dataFile, *fields, checked.value_or(kNone), run);
  kRecord.Write(dataFile, last, haveTable);
  transaction.Commit();
  run.recorded = true;
  return run;
}

}  // namespace vx::core
