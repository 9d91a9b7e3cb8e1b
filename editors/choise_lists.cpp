// The lists and the layout of the choose-type dialog (choise_lists.h).
#include "editors/choise_lists.h"

#include <optional>
#include <string>

#include "core/shared_state.h"
#include "library/block_creation.h"
#include "platform/db/recordset.h"

namespace vx::editors {

namespace {

// All lists read the shared local base.
vx::db::Database& Db() { return core::Shared().LocalBase; }

// Returns the first column of the query's first row as a number.
std::int32_t Count(const std::string& sql, const std::vector<vx::db::Value>& params) {
  return Db().FirstLong(sql, params);
}

QString Text(const vx::db::Value& v) { return QString::fromStdString(v.ToText()); }

// The version of the panel's display unit, when it has one.
std::optional<std::int32_t> DisplayUnitVersionOf(std::int32_t panel) {
  // Block type 9 is the display unit this helper looks for. A missing unit gives nullopt, and a
  // Null version gives 0.
  vx::db::Recordset rs = Db().OpenRecordset("SELECT * FROM БЛОК where КОД_ТБ=9 and КОД_ПРИБОРА=?", {panel});
  if (rs.Eof()) return std::nullopt;
  return rs["ВЕРСИЯ"].IsNull() ? 0 : rs["ВЕРСИЯ"].ToLong();
}

}  // namespace

// Types 10 and 11 expand into versioned variants with codes type + 1000·i. For example, type 10
// gives 10, 1010 and 2010, and type 11 gives 11, 1011, 2011 and 3011. Other types keep their own
// code.
std::vector<ChoiceItem> PanelTypeItems() {
  static const char* const kType10[] = {" (v 2.4)", " (v 3.1)", " (v 3.2 и выше)"};
  static const char* const kType11[] = {" (v 1.0)", " (v 2.0)", " (v 3.0)", " (v 4.0)"};
  std::vector<ChoiceItem> items;
  vx::db::Recordset rs =
      Db().OpenRecordset("SELECT * FROM ТИП_ПРИБОРА WHERE КОД_ТП IN (8,9,10,11,13,14,15,16,17,22) ORDER BY КОД_ТП");
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::int32_t type = rs["КОД_ТП"].ToLong();
    const QString name = Text(rs["НАИМЕНОВАНИЕ"]);
    if (type == 10) {
      for (int i = 0; i < 3; ++i) items.push_back({name + QString::fromUtf8(kType10[i]), type + 1000 * i});
    } else if (type == 11) {
      for (int i = 0; i < 4; ++i) items.push_back({name + QString::fromUtf8(kType11[i]), type + 1000 * i});
    } else {
      items.push_back({name, type});
    }
  }
  return items;
}

// Reverses that coding: 2010 gives 2 + 2 = 4, and 1011 gives 1 + 1 = 2. Other types give 0.
std::int32_t PanelVersionOfVariant(std::int32_t code) {
  switch (PanelTypeOfVariant(code)) {
    case 10: return code / 1000 + 2;
    case 11: return code / 1000 + 1;
    default: return 0;
  }
}

// Each mode's value is its position in the list.
std::vector<ChoiceItem> PanelModeItems() {
  return {{QStringLiteral("2ШС"), 0},
          {QStringLiteral("2ШС+1ТД"), 1},
          {QStringLiteral("1ШС+2ТД"), 2},
          {QStringLiteral("1ШС+2ТД (Шлюз)"), 3},
          {QStringLiteral("2ШС+1ТД (Пункт прохода)"), 4},
          {QStringLiteral("2ТД (Турникет)"), 5}};
}

// Only the type 10 variants 10, 1010 and 2010 have display-unit choices; any other code gets an
// empty choice. Each choice ends with a number: 1, 2 or 3.
VersionChoice DisplayUnitVersionItems(std::int32_t variantCode) {
  switch (variantCode) {
    case 10: return {{{QStringLiteral("v1.0 LCD"), 0}, {QStringLiteral("v4.0 LCD поддержкой ключей-паролей"), -1}}, 1};
    case 1010:
      return {{{QStringLiteral("LCD v1.0"), 0},
               {QStringLiteral("TFT v1.0"), 1},
               {QStringLiteral("LCD v3.0 и выше с поддержкой ключей-паролей"), -1}},
              2};
    case 2010:
      return {{{QStringLiteral("LCD v1.0"), 0},
               {QStringLiteral("TFT v1.0"), 1},
               {QStringLiteral("TFT v1.1 с поддержкой устройств оповещения Дентар"), 2},
               {QStringLiteral("TFT v1.2 и выше с поддержкой устройств различной функциональности"), 3},
               {QStringLiteral("LCD v3.0 и выше с поддержкой ключей-паролей"), -1}},
              3};
    default: return {};
  }
}

// Tries 1 to 1000 in order and returns the first number no panel of these types uses, so with 1
// and 2 taken it gives 3. When all are taken it gives 0. This makes one count query per number
// tried.
std::int32_t FreePanelNumber() {
  for (int i = 1; i <= 1000; ++i)
    if (Count("SELECT Count(*) FROM ПРИБОР WHERE КОД_ТП IN (8,9,10,11,13,14,15,16,17,22)  AND НОМЕР_ПРИБОРА=?", {i}) ==
        0)
      return i;
  return 0;
}

// Only block types 10 and 12 are offered, sorted by name.
std::vector<ChoiceItem> BlockTypeItems() {
  std::vector<ChoiceItem> items;
  vx::db::Recordset rs = Db().OpenRecordset("SELECT * FROM ТИП_БЛОКА WHERE КОД_ТБ IN (10,12) ORDER BY НАИМЕНОВАНИЕ");
  for (; !rs.Eof(); rs.MoveNext()) items.push_back({Text(rs["НАИМЕНОВАНИЕ"]), rs["КОД_ТБ"].ToLong()});
  return items;
}

// The panel gets an empty list unless it has a display unit of version 2 or higher and is itself
// at version 4 or higher.
std::vector<ChoiceItem> BlockEquipmentItems(std::int32_t panel) {
  vx::db::Recordset unit = Db().OpenRecordset(
      " SELECT БЛОК.ВЕРСИЯ FROM БЛОК left join ПРИБОР on БЛОК.КОД_ПРИБОРА=ПРИБОР.КОД_ПРИБОРА  WHERE КОД_ТБ=9 and "
      "БЛОК.КОД_ПРИБОРА=? and ПРИБОР.ВЕРСИЯ>=4 and БЛОК.ВЕРСИЯ>=2",
      {panel});
  if (unit.Eof()) return {};
  // A unit at exactly version 2 restricts the offer to device type 1.
  const bool onlyFirst = !unit[0].IsNull() && unit[0].ToLong() == 2;
  // "Нет" with code 0 always comes first when the list is offered.
  std::vector<ChoiceItem> items{{QStringLiteral("Нет"), 0}};
  // Device types the panel already holds up to their ЛИМИТ count are left out.
  vx::db::Recordset rs = Db().OpenRecordset(
      std::string(" SELECT * FROM ТИП_УСТРОЙСТВА  WHERE ") + (onlyFirst ? "КОД_ТИПА_УСТРОЙСТВА=1 AND " : "") +
          " КОД_ТИПА_УСТРОЙСТВА NOT IN    (Select УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА from ТИП_УСТРОЙСТВА    left join "
          "УСТРОЙСТВО on УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА=ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА    where "
          "УСТРОЙСТВО.КОД_ПРИБОРА=?    group by УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА,ТИП_УСТРОЙСТВА.ЛИМИТ    having "
          "count(УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА)=ТИП_УСТРОЙСТВА.ЛИМИТ)  ORDER BY НАИМЕНОВАНИЕ",
      {panel});
  for (; !rs.Eof(); rs.MoveNext()) items.push_back({Text(rs["НАИМЕНОВАНИЕ"]), rs["КОД_ТИПА_УСТРОЙСТВА"].ToLong()});
  return items;
}

std::vector<ChoiceItem> DeviceTypeItems(std::int32_t panel, std::int32_t block) {
  const std::optional<std::int32_t> unit = DisplayUnitVersionOf(panel);
  // Outputs written before the device column existed hold Null there: free too.
  const std::int32_t free = Count("SELECT Count(*) FROM ВЫХОД where Nz(КОД_УСТРОЙСТВА,0)=0 and КОД_БЛОКА=?", {block});
  std::vector<ChoiceItem> items;
  vx::db::Recordset rs = Db().OpenRecordset(
      std::string("SELECT КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ, ЛИМИТ FROM ТИП_УСТРОЙСТВА where ") +
          (unit && *unit == 2 ? "КОД_ТИПА_УСТРОЙСТВА=1 and " : "") +
          " КОД_ТИПА_УСТРОЙСТВА in (Select  КОД_ТИПА_УСТРОЙСТВА from ТИП_ДЕЙСТВИЯ group by КОД_ТИПА_УСТРОЙСТВА having "
          "Max(ЛИНИЯ)<=? ) ORDER BY НАИМЕНОВАНИЕ",
      {free});
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::int32_t type = rs["КОД_ТИПА_УСТРОЙСТВА"].ToLong();
    const std::int32_t limit = rs["ЛИМИТ"].IsNull() ? 0 : rs["ЛИМИТ"].ToLong();
    const std::int32_t have =
        Count("SELECT Count(*) FROM УСТРОЙСТВО where КОД_ПРИБОРА=? and КОД_ТИПА_УСТРОЙСТВА=?", {panel, type});
    // A type stays only while the panel has fewer devices of it than its limit. A Null limit
    // counts as 0, so that type is never offered.
    if (have < limit) items.push_back({Text(rs["НАИМЕНОВАНИЕ"]), type});
  }
  return items;
}

// Returns the caption, the frames to show and two sizes for the chosen mode. For panels, the
// layout depends on the variant code from PanelTypeItems.
ChoiceLayout ArrangeChoice(ChoiceMode mode, std::int32_t itemData, bool equipmentOffered) {
  const QString type = QStringLiteral("FrameType");
  switch (mode) {
    case ChoiceMode::Panel: {
      const QString caption = QStringLiteral("Добавление прибора");
      switch (itemData) {
        case 10: return {caption, {type, QStringLiteral("FrBlock1"), QStringLiteral("FrVersion")}, 2800, 3700};
        case 1010:
        case 2010:
          return {caption,
                  {type, QStringLiteral("FrBlock1"), QStringLiteral("FrBlock2"), QStringLiteral("FrVersion")},
                  3700,
                  4600};
        case 11:
        case 1011:
        case 2011:
        case 3011: return {caption, {type, QStringLiteral("FrameRegime")}, 1900, 2800};
        case 17: return {caption, {type, QStringLiteral("FrBlock1")}, 1900, 2800};
        default: return {caption, {type}, 1000, 1900};
      }
    }
    case ChoiceMode::Division: return {QStringLiteral("Подразделение"), {QStringLiteral("FrameName")}, 1000, 2000};
    case ChoiceMode::Block:
      // A relay block gets the regime frame only when equipment is offered for it.
      if (equipmentOffered && itemData == library::kRelayBlock)
        return {QString(), {type, QStringLiteral("FrameRegime")}, 1900, 2800};
      return {QString(), {type}, 1000, 1900};
    case ChoiceMode::Device: return {QStringLiteral("Устройство"), {type}, 1000, 2000};
  }
  // A mode outside the enum gets an empty layout.
  return {};
}

}  // namespace vx::editors
