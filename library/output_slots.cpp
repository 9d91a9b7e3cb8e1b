/*
 * Checks each output of a panel against the room its panel type's image has for outputs, meaning
 * the OutputSlots rows keyed by panel type and output type. Refusal reads the panel's outputs in
 * code order with one joined query and keeps the type and number pairs met so far, so a later
 * output that repeats a pair is refused as held. OutputRefusal finds the output's panel and stops
 * at that output, while PanelOutputsRefusal stops at the first refused output. The names in a
 * message are read only when a refusal is built.
 */
#include "library/output_slots.h"

#include <optional>
#include <set>
#include <utility>

#include "core/shared_state.h"
#include "platform/db/recordset.h"

namespace vx::library {

namespace {

using vx::db::Value;

// An integral value prints without decimals (5.0 gives "5"); a fractional one keeps
// std::to_string's six decimals (5.5 gives "5.500000").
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

// "«name»" of a reference row, or `otherwise` when there is none.
std::string NameOf(const std::string& sql, const Value& code, const std::string& otherwise) {
  db::Recordset r = core::Shared().LocalBase.OpenRecordset(sql, {code});
  return r.Eof() || r[0].IsNull() ? otherwise : "«" + r[0].ToText() + "»";
}

// The refusal of each output of a panel in code order, until `until` (0:
// the first refused output); empty when it is taken. One statement reads
// the outputs with the room their panel's type has for each; the names a
// refusal gives are read only for it.
std::string Refusal(std::int32_t panel, std::int32_t until) {
  std::set<std::pair<double, double>> held;  // type and number of the outputs before
  db::Recordset o = core::Shared().LocalBase.OpenRecordset(
      "SELECT ВЫХОД.КОД_ВЫХОДА, ВЫХОД.НОМЕР_ВЫХОДА, ВЫХОД.КОД_ТИПА_ВЫХОДА, OutputSlots.FirstNumber, "
      "OutputSlots.LastNumber, ПРИБОР.КОД_ТП FROM (ВЫХОД INNER JOIN ПРИБОР ON ПРИБОР.КОД_ПРИБОРА=ВЫХОД.КОД_ПРИБОРА) "
      "LEFT JOIN OutputSlots ON OutputSlots.PanelType=ПРИБОР.КОД_ТП AND "
      "OutputSlots.OutputType=ВЫХОД.КОД_ТИПА_ВЫХОДА WHERE ВЫХОД.КОД_ПРИБОРА=? ORDER BY ВЫХОД.КОД_ВЫХОДА",
      {Value(panel)});
  for (; !o.Eof(); o.MoveNext()) {
    const std::int32_t code = o[0].ToLong();
    const std::optional<double> number = Number(o[1]), type = Number(o[2]);
    const std::optional<double> first = Number(o[3]), last = Number(o[4]);
    // The order of the checks decides the reason: an output with no room is reported as such even
    // when its number is also missing.
    enum class Why { None, NoRoom, NoNumber, OutOfRoom, Held } why = Why::None;
    if (!type || !first || !last)
      why = Why::NoRoom;
    else if (!number)
      why = Why::NoNumber;
    else if (*number < *first || *number > *last)
      why = Why::OutOfRoom;
    else if (held.count({*type, *number}))
      why = Why::Held;
    // Each output with a type and number claims its pair, even a refused one, so of two equal
    // outputs the lower code is the one judged first.
    if (type && number) held.insert({*type, *number});
    // When one output is asked about, the outputs before it only feed `held`, and their own
    // problems are not reported.
    if (until != 0 && code != until) continue;
    if (why == Why::None) {
      if (until != 0) return {};
      continue;
    }
    // Lazy, so the panel type's name is read only for the reasons that show it; with no name row
    // it falls back to the type code.
    const auto panelName = [&] {
      return NameOf("SELECT НАИМЕНОВАНИЕ FROM ТИП_ПРИБОРА WHERE КОД_ТП=?", o[5], "типа " + o[5].ToText());
    };
    std::string reason;
    switch (why) {
      case Why::NoRoom: reason = "у прибора " + panelName() + " нет выходов такого типа"; break;
      case Why::NoNumber: reason = "номер выхода не задан"; break;
      case Why::OutOfRoom:
        reason =
            "у прибора " + panelName() + " выходы этого типа имеют номера от " + Whole(*first) + " до " + Whole(*last);
        break;
      default: reason = "номер " + Whole(*number) + " этого типа уже занят другим выходом прибора"; break;
    }
    const std::string typeText =
        NameOf("SELECT НАИМЕНОВАНИЕ FROM ТИП_ВЫХОДА WHERE КОД_ТИПА_ВЫХОДА=?", o[2], type ? Whole(*type) : "не задан");
    return "Выход " + (number ? Whole(*number) : std::string("без номера")) + " (код " + std::to_string(code) +
           ", тип " + typeText + "): " + reason +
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
  // An output that no longer exists gives no refusal; a null panel code from the LEFT JOIN means
  // the output has no panel.
  if (o.Eof()) return {};
  if (o[0].IsNull())
    return "Выход (код " + std::to_string(outputCode) +
           ") не принадлежит ни одному прибору. Удалите его (команда «Удалить» в меню выхода).";
  return Refusal(o[0].ToLong(), outputCode);
}

std::string PanelOutputsRefusal(std::int32_t panelCode) { return Refusal(panelCode, 0); }

}  // namespace vx::library
