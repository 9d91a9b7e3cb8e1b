// The upgrade of the security loop types stored before the loop types were
// limited to the two that an image carries (loop_types.h).
#include "core/loop_types.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/parameter_image.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::core {

namespace {

constexpr int kLoopType = 400;
constexpr int kEntryDelay = 406;
constexpr int kStandardLoop = 3;
constexpr int kEntryLoop = 1;

}  // namespace

int UpgradeSecurityLoopTypes(vx::db::Database& localBase) {
  const std::optional<model::ParametrField> loop = model::FindParametrField(localBase, kLoopType);
  const std::optional<model::ParametrField> delay = model::FindParametrField(localBase, kEntryDelay);
  if (!loop) return 0;
  std::vector<std::pair<vx::db::Value, vx::db::Bytes>> changed;
  for (vx::db::Recordset z = localBase.OpenRecordset("SELECT КОД_ЗОНЫ, ДАННЫЕ FROM ЗОНА WHERE КОД_ТЗ=1"); !z.Eof();
       z.MoveNext()) {
    if (z[1].IsNull()) continue;
    model::Image image = z[1].AsBytes();
    const std::optional<vx::db::Value> v =
        model::ReadParametrValue(image, loop->offset, loop->typeValue, loop->sizeValue);
    if (!v || v->IsNull()) continue;
    const long old = v->ToLong();
    if (old != 0 && old != kEntryLoop) continue;
    model::WriteParametrValue(image, loop->offset, loop->typeValue, loop->sizeValue, kStandardLoop);
    if (old == kEntryLoop && delay &&
        model::ReadParametrValue(image, delay->offset, delay->typeValue, delay->sizeValue).has_value())
      model::WriteParametrValue(image, delay->offset, delay->typeValue, delay->sizeValue, 1);
    changed.emplace_back(z[0], std::move(image));
  }
  if (changed.empty()) return 0;
  vx::db::Transaction transaction(localBase);
  for (auto& [code, image] : changed)
    localBase.Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=?", {vx::db::Value(std::move(image)), code});
  transaction.Commit();
  return static_cast<int>(changed.size());
}

}  // namespace vx::core
