#include "library/output_slots.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/shared_state.h"
#include "platform/db/recordset.h"

namespace vx::library {

namespace {

using vx::db::Value;

std::string Whole(double v) {
  const long long n = static_cast<long long>(v);
  return static_cast<double>(n) == v ? std::to_string(n) : std::to_string(v);
}

std::optional<double> Number(const Value& v) {
  if (v.IsNull()) return std::nullopt;
  try {
    return v.ToDouble();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

struct Room {
  double type, first, last;
};

// The refusal of each output of a panel in code order, until `until` (0:
// the first refused output); empty when it is taken.
std::string Refusal(std::int32_t panel, std::int32_t until) {
  db::Database& db = core::Shared().LocalBase;
  db::Recordset p = db.OpenRecordset(
      "SELECT ПРИБОР.КОД_ТП, ТИП_ПРИБОРА.НАИМЕНОВАНИЕ FROM ПРИБОР LEFT JOIN ТИП_ПРИБОРА ON "
      "ТИП_ПРИБОРА.КОД_ТП=ПРИБОР.КОД_ТП WHERE ПРИБОР.КОД_ПРИБОРА=?",
      {Value(panel)});
  if (p.Eof()) return {};
  const std::string panelName = p[1].IsNull() ? "типа " + p[0].ToText() : "«" + p[1].ToText() + "»";
  std::vector<Room> rooms;
  for (db::Recordset s =
           db.OpenRecordset("SELECT OutputType, FirstNumber, LastNumber FROM OutputSlots WHERE PanelType=?", {p[0]});
       !s.Eof(); s.MoveNext())
    rooms.push_back({s[0].ToDouble(), s[1].ToDouble(), s[2].ToDouble()});

  std::set<std::pair<double, double>> held;  // type and number of the outputs before
  db::Recordset o = db.OpenRecordset(
      "SELECT ВЫХОД.КОД_ВЫХОДА, ВЫХОД.НОМЕР_ВЫХОДА, ВЫХОД.КОД_ТИПА_ВЫХОДА, ТИП_ВЫХОДА.НАИМЕНОВАНИЕ FROM ВЫХОД "
      "LEFT JOIN ТИП_ВЫХОДА ON ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА=ВЫХОД.КОД_ТИПА_ВЫХОДА WHERE ВЫХОД.КОД_ПРИБОРА=? ORDER BY "
      "ВЫХОД.КОД_ВЫХОДА",
      {Value(panel)});
  for (; !o.Eof(); o.MoveNext()) {
    const std::int32_t code = o[0].ToLong();
    const std::optional<double> number = Number(o[1]), type = Number(o[2]);
    std::string why;
    const Room* room = nullptr;
    for (const Room& s : rooms)
      if (type && s.type == *type) room = &s;
    if (!room)
      why = "у прибора " + panelName + " нет выходов такого типа";
    else if (!number)
      why = "номер выхода не задан";
    else if (*number < room->first || *number > room->last)
      why = "у прибора " + panelName + " выходы этого типа имеют номера от " + Whole(room->first) + " до " +
            Whole(room->last);
    else if (held.count({*type, *number}))
      why = "номер " + Whole(*number) + " этого типа уже занят другим выходом прибора";
    if (type && number) held.insert({*type, *number});
    if (until != 0 && code != until) continue;
    if (why.empty()) {
      if (until != 0) return {};
      continue;
    }
    const std::string typeText = !o[3].IsNull() ? "«" + o[3].ToText() + "»" : type ? Whole(*type) : "не задан";
    return "Выход " + (number ? Whole(*number) : std::string("без номера")) + " (код " + std::to_string(code) +
           ", тип " + typeText + "): " + why +
           ". Образ прибора такой выход не принимает: удалите его (команда «Удалить» в меню выхода).";
  }
  return {};
}

}  // namespace

std::string OutputRefusal(std::int32_t outputCode) {
  db::Recordset o = core::Shared().LocalBase.OpenRecordset(
      "SELECT ПРИБОР.КОД_ПРИБОРА FROM ВЫХОД LEFT JOIN ПРИБОР ON ПРИБОР.КОД_ПРИБОРА=ВЫХОД.КОД_ПРИБОРА WHERE "
      "ВЫХОД.КОД_ВЫХОДА=?",
      {Value(outputCode)});
  if (o.Eof()) return {};
  if (o[0].IsNull())
    return "Выход (код " + std::to_string(outputCode) +
           ") не принадлежит ни одному прибору. Удалите его (команда «Удалить» в меню выхода).";
  return Refusal(o[0].ToLong(), outputCode);
}

std::string PanelOutputsRefusal(std::int32_t panelCode) { return Refusal(panelCode, 0); }

}  // namespace vx::library
