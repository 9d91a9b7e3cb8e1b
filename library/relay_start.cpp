/*
 * Decodes each selected output's relay start partition through the field FindParametrField
 * locates, and rewrites the outputs the caller's callbacks repoint. All reading ends before any
 * UPDATE is issued, so the walked rows are not changed mid-walk; the panels of relays set to 0 are
 * gathered in a std::set, which yields them sorted and once each.
 */
#include "library/relay_start.h"

#include <optional>
#include <set>
#include <utility>

#include "core/shared_state.h"
#include "model/parameter_image.h"
#include "platform/db/recordset.h"

namespace vx::library {

std::vector<std::int32_t> RepointRelayStartPartitions(
    const std::string& outputs, const std::vector<vx::db::Value>& params,
    const std::function<bool(std::int64_t)>& names,
    const std::function<std::int64_t(std::int64_t, const vx::db::Value&)>& to) {
  vx::db::Database& db = core::Shared().LocalBase;
  const std::optional<model::ParametrField> field = model::FindParametrField(db, model::kRelayStartPartition);
  // Without the field's definition no output can be decoded, so nothing is touched and no panel
  // returned.
  if (!field) return {};
  struct Named {
    vx::db::Value output, panel;
    model::Image image;
    std::int64_t from;
  };
  std::vector<Named> picked;
  db.ForEachRow(outputs, params, [&](const vx::db::RowReader& row) {
    if (row.IsNull(1)) return true;
    const vx::db::Value data = row[1];
    if (data.kind() != vx::db::Value::Kind::Binary) return true;
    model::Image image = data.AsBytes();
    const std::optional<vx::db::Value> named =
        model::ReadParametrValue(image, field->offset, field->typeValue, field->sizeValue);
    if (!named || named->IsNull()) return true;
    const std::int64_t from = named->ToInt64();
    if (from != 0 && names(from)) picked.push_back({row[0], row[2], std::move(image), from});
    return true;
  });
  std::set<std::int32_t> none;
  for (Named& n : picked) {
    const std::int64_t now = to(n.from, n.panel);
    // An output whose target stays the same is not rewritten, e.g. when `to` returns 57 for start
    // partition 57.
    if (now == n.from) continue;
    model::WriteParametrValue(n.image, field->offset, field->typeValue, field->sizeValue,
                              vx::db::Value(static_cast<long long>(now)));
    db.Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ВЫХОДА=?", {vx::db::Value(std::move(n.image)), n.output});
    if (now == 0 && !n.panel.IsNull()) none.insert(n.panel.ToLong());
  }
  return {none.begin(), none.end()};
}

}  // namespace vx::library
