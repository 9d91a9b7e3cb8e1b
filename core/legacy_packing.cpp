/*
 * Builds the ДАННЫЕ byte images of a new panel or zone record from one row of the old family table
 * that the new panel type selects. NewImage gives a zeroed image of the class size, Offset finds
 * where each parameter sits, and each setting is written there as one byte. Both lookups are
 * cached in the packer's maps, so local_ is queried once per class and once per parameter.
 */
#include "core/legacy_packing.h"

#include <cstdlib>

#include "core/shared_state.h"
#include "model/parameter_image.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::core {

namespace {

constexpr int kInvalidProcedureCall = 5;

// The family row of an old record; 3021 on reading when there is none.
vx::db::Recordset FamilyRow(vx::db::Database& legacy, const std::string& table, const char* key, std::int32_t code) {
  // An empty name means the panel type is not 8, 9 or 10, so the call raises before any SQL is
  // built without a table.
  if (table.empty()) vx::db::Raise(kInvalidProcedureCall);
  // Only the code is bound as a parameter; the table and key are fixed names from this file and
  // are concatenated into the text.
  return legacy.OpenRecordset("SELECT * FROM " + table + " WHERE " + key + "=?", {code});
}

// 1 − v, as a value (Null stays Null, so that it fails the byte conversion).
vx::db::Value Inverted(const vx::db::Value& v) {
  if (v.IsNull()) return v;
  // For example, 0 becomes 1 and 1 becomes 0, and the absolute value turns 3 into 2 rather than
  // -2.
  return vx::db::Value(std::abs(1.0 - v.ToDouble()));
}

}  // namespace

std::string LegacyPanelFamilyTable(std::int32_t newPanelType) {
  switch (newPanelType) {
    case 8: return "ПРИБОР_ВЕЛОРИТ16";
    case 9: return "ПРИБОР_ВЕЛОРИТ24";
    case 10: return "ПРИБОР_МЕРКАН";
    default: return {};
  }
}

std::string LegacyZoneFamilyTable(std::int32_t newPanelType) {
  switch (newPanelType) {
    case 8: return "ЗОНА_ВЕЛОРИТ16";
    case 9: return "ЗОНА_ВЕЛОРИТ24";
    case 10: return "ЗОНА_МЕРКАН";
    default: return {};
  }
}

std::vector<std::uint8_t> LegacyPacker::NewImage(std::int32_t classId) {
  auto it = sizes_.find(classId);
  if (it == sizes_.end()) it = sizes_.emplace(classId, model::ClassImageSize(local_, classId)).first;
  // A size of zero or less gives an empty image rather than a negative length.
  return std::vector<std::uint8_t>(static_cast<std::size_t>(it->second > 0 ? it->second : 0), 0);
}

int LegacyPacker::Offset(std::int32_t parametrId) {
  auto it = offsets_.find(parametrId);
  if (it == offsets_.end()) it = offsets_.emplace(parametrId, model::GetParametrOffset(local_, parametrId)).first;
  return it->second;
}

void LegacyPacker::PackPanelSettings(std::vector<std::uint8_t>& image, std::int32_t oldPanelCode,
                                     std::int32_t newPanelType) {
  // The image is built apart from `image`, which is replaced only on the last line, so a raise
  // from any put leaves the caller's image as it was.
  std::vector<std::uint8_t> made = NewImage(model::cls::Panel);
  auto row = FamilyRow(legacy_, LegacyPanelFamilyTable(newPanelType), "КОД_ПРИБОРА", oldPanelCode);
  auto put = [&](std::int32_t id, const vx::db::Value& v) {
    model::WriteParametrValue(made, Offset(id), model::kind::Byte, 1, v);
  };
  // Type 10 has no such setting, so parameter 8 keeps its 0.
  if (newPanelType == 8 || newPanelType == 9) put(8, row["ОПВ_ПЦН4"]);
  put(9, row["НЕИСП_ПЦН4"]);
  put(10, Inverted(row["СИРЕНА_ВЫКЛ"]));
  put(12, row["ЗВУК_СИРЕНА"]);
  put(13, row["АВТОВОЗВРАТ"]);
  put(14, Inverted(row["ВНИМАНИЕ"]));
  put(17, row["ЗВУК_ПОСТ_СНЯТ"]);
  image = std::move(made);
}

void LegacyPacker::PackZoneSettings(std::vector<std::uint8_t>& image, std::int32_t oldZoneCode,
                                    std::int32_t oldZoneType, std::int32_t newPanelType) {
  std::vector<std::uint8_t> made = NewImage(model::cls::Zone);
  auto row = FamilyRow(legacy_, LegacyZoneFamilyTable(newPanelType), "КОД_ЗОНЫ", oldZoneCode);
  auto put = [&](std::int32_t id, const vx::db::Value& v) {
    model::WriteParametrValue(made, Offset(id), model::kind::Byte, 1, v);
  };
  if (oldZoneType == 1) {
    // Only type 10 takes the loop type from the row; the other families are given 3.
    put(400, newPanelType == 10 ? row["ТИП_ШС"] : vx::db::Value(3));
    put(401, row["ТАКТИКА"]);
    put(405, row["ТИХ_ТРЕВОГА"]);
    put(406, row["ЗАДЕРЖКА"]);
  } else {
    // Other zone types store the tactic under parameter 400.
    put(400, row["ТАКТИКА"]);
  }
  // The output number comes from the shared ЗОНА and ПЦН tables, not the family table; with no
  // row, parameter 410 stays 0.
  auto output = legacy_.OpenRecordset(
      "SELECT НОМЕР_ПЦН FROM ПЦН WHERE КОД_ПЦН IN (SELECT КОД_ПЦН FROM ЗОНА WHERE КОД_ЗОНЫ=?)", {oldZoneCode});
  if (!output.Eof()) {
    const vx::db::Value number = output["НОМЕР_ПЦН"];
    // Numbers count from 1 and the byte from 0, so number 3 is stored as 2. Number 0 gives -1,
    // which the byte write rejects, and Null fails as well.
    put(410, number.IsNull() ? number : vx::db::Value(number.ToDouble() - 1));
  }
  image = std::move(made);
}

}  // namespace vx::core
