#include "library/relay_start.h"

#include <optional>
#include <utility>

#include "core/shared_state.h"
#include "model/parameter_image.h"
#include "platform/db/recordset.h"

namespace vx::library {

void RepointRelayStartPartitions(const std::string& outputs, const std::vector<vx::db::Value>& params,
                                 const std::function<std::int64_t(std::int64_t)>& to) {
  vx::db::Database& db = core::Shared().LocalBase;
  const std::optional<model::ParametrField> field = model::FindParametrField(db, model::kRelayStartPartition);
  if (!field) return;
  std::vector<std::pair<vx::db::Value, model::Image>> changed;
  for (vx::db::Recordset rs = db.OpenRecordset(outputs, params); !rs.Eof(); rs.MoveNext()) {
    if (rs[1].kind() != vx::db::Value::Kind::Binary) continue;
    model::Image image = rs[1].AsBytes();
    const std::optional<vx::db::Value> named =
        model::ReadParametrValue(image, field->offset, field->typeValue, field->sizeValue);
    if (!named || named->IsNull()) continue;
    const std::int64_t from = named->ToInt64();
    if (from == 0) continue;
    const std::int64_t now = to(from);
    if (now == from) continue;
    model::WriteParametrValue(image, field->offset, field->typeValue, field->sizeValue,
                              vx::db::Value(static_cast<long long>(now)));
    changed.emplace_back(rs[0], std::move(image));
  }
  for (auto& [output, image] : changed)
    db.Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ВЫХОДА=?", {vx::db::Value(std::move(image)), output});
}

}  // namespace vx::library
