/*
 * Builds the RTF description of one device function, plus small helpers for the device card.
 * ReadApplianceFunction gathers the function's control flags, its default state and its output
 * offset, and for each state type reads whether a relay action exists and which line action
 * confirms it. ApplianceDescriptionRtf then renders that, opening with the sentence
 * ControlSentenceFor chooses. ReadLineStrip labels a block's first four outputs.
 */
#include "editors/appliance_description.h"

#include <QString>

#include "platform/db/recordset.h"

namespace vx::editors {

namespace {

// Null reads as 0 here, and in Text below as an empty string, so a missing join side yields zeros
// and empty names.
std::int32_t Long(const db::Value& v) { return v.IsNull() ? 0 : v.ToLong(); }
std::string Text(const db::Value& v) { return v.IsNull() ? std::string() : v.ToText(); }

std::string LineStateWord(std::int32_t kind, std::int32_t state) {
  const bool relay = kind == 4;
  switch (state) {
    // Example: kind 5, state 0 gives "норма". State 2 reads "неисправна" for both kinds, and any
    // other state gives an empty word.
    case 0: return relay ? "выключено" : "норма";
    case 1: return relay ? "включено" : "сработала";
    case 2: return "неисправна";
    default: return {};
  }
}

std::string StatusColour(std::int32_t status) {
  switch (status) {
    // These are RTF colour-table indexes into the table built in ApplianceDescriptionRtf: \cf4 is
    // (100,100,100), \cf2 is (50,150,50) and \cf1 is (150,50,50). An unknown status, including the
    // -1 used for Null, switches no colour.
    case 0: return "\\cf4 ";
    case 1: return "\\cf2 ";
    case 2: return "\\cf1 ";
    default: return {};
  }
}

}  // namespace

std::string RtfEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Backslash and braces are RTF control characters, so each is prefixed with a backslash.
    // Example: "a{b" becomes "a\{b". Other bytes, including UTF-8, pass through unchanged.
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

ControlSentence ControlSentenceFor(std::int32_t control, std::int32_t automatic) {
  // Only the low two bits count. Example: control 2 with automatic 1 is both manual and scenario,
  // with "с ПЦН"; control 1 or 3 reads "с ПЦН или БИУ".
  const bool manual = (control & 3) != 0;
  const bool scenario = automatic != 0;
  // Only the ПЦН bit: the display unit cannot command the function.
  const std::string where = (control & 3) == 2 ? "с ПЦН" : "с ПЦН или БИУ";
  if (!manual && !scenario)
    return {"Функция \\cf3", "\\cf0  является индикатором, управлять ее состоянием невозможно. "};
  if (manual && scenario)
    return {"Управление функцией \\cf3",
            "\\cf0  осуществляется либо в ручном режиме " + where + ", либо автоматически при выполнении сценария. "};
  if (scenario)
    return {"Управление функцией \\cf3", "\\cf0  осуществляется только автоматически при запуске сценария. "};
  return {"Управление функцией \\cf3", "\\cf0  осуществляется только в ручном режиме " + where + ". "};
}

std::string ApplianceDescriptionRtf(const ApplianceFunction& f) {
  // In an RTF colour table the first entry is empty, so \cf0 is the default colour and the four
  // listed colours are \cf1 through \cf4.
  std::string rtf =
      "{\\rtf1 {\\colortbl;\\red150\\green50\\blue50;\\red50\\green150\\blue50;\\red50\\green50\\blue150;"
      "\\red100\\green100\\blue100;}\\cf0 ";
  // A function without states gets only the colour table and the closing text.
  if (!f.states.empty()) {
    const ControlSentence c = ControlSentenceFor(f.control, f.automatic);
    rtf += c.lead + RtfEscape(QString::fromStdString(f.name).toLower().toStdString()) + c.tail;
    rtf += "Для функции определены \\cf3 " + std::to_string(f.states.size()) + " \\cf0 возможных состояния:";
    int n = 0;
    for (const ApplianceState& s : f.states) {
      // Each state name sits in its own group, so its status colour reverts at the closing brace.
      rtf += "\\par " + std::to_string(++n) + ".  {" + StatusColour(s.status) + RtfEscape(s.name) + "}";
      if (s.id == f.normalState) rtf += " (по умолчанию)";
      rtf += ". ";
      rtf += s.relayAction ? "Переход устройства в данное состояние может быть инициирован с помощью команд "
                             "управления устройством"
                           : "Переход устройства в данное состояние не может быть инициирован";
      if (!s.confirm) {
        rtf += " и фиксируется только в момент изменения состояния других функций.";
      } else {
        const ConfirmingAction& a = *s.confirm;
        rtf += " и фиксируется в момент поступления извещения {\\cf3 " +
               std::string(a.kind == 4 ? "реле" : "линия контроля") + " №" + std::to_string(a.line + f.outputOffset) +
               " " + LineStateWord(a.kind, a.state) + "}.";
      }
    }
  }
  return rtf + " \\cf0.}";
}

ApplianceFunction ReadApplianceFunction(db::Database& db, std::int32_t functionId, std::int32_t functionTypeId,
                                        const std::string& name) {
  ApplianceFunction f;
  f.name = name;
  // This stays 0 when no ФУНКЦИЯ row matches, and the offset query below then runs with device 0.
  std::int32_t device = 0;
  {
    db::Recordset rs = db.OpenRecordset(
        "Select * from ФУНКЦИЯ left join ТИП_ФУНКЦИИ on ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ WHERE "
        "КОД_ФУНКЦИИ=?",
        {functionId});
    if (!rs.Eof()) {
      device = Long(rs["КОД_УСТРОЙСТВА"]);
      f.control = Long(rs["УПРАВЛЕНИЕ"]);
      f.automatic = Long(rs["АВТОМАТИКА"]);
      f.normalState = Long(rs["НОРМАЛЬНОЕ_СОСТОЯНИЕ"]);
    }
  }
  {
    db::Recordset rs = db.OpenRecordset("Select Min(НОМЕР_ВЫХОДА) from ВЫХОД where КОД_УСТРОЙСТВА=?", {device});
    // The offset is the lowest output number minus one. No outputs, or a Null minimum, gives 0.
    f.outputOffset = rs.Eof() || rs.Get(0).IsNull() ? 0 : rs.Get(0).ToLong() - 1;
  }
  for (db::Recordset rs = db.OpenRecordset("Select * from ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_ФУНКЦИИ=?", {functionTypeId});
       !rs.Eof(); rs.MoveNext()) {
    ApplianceState s;
    s.id = Long(rs["КОД_ТИПА_СОСТОЯНИЯ"]);
    s.name = Text(rs["НАИМЕНОВАНИЕ"]);
    // A Null СТАТУС becomes -1, so StatusColour leaves that name uncoloured.
    s.status = rs["СТАТУС"].IsNull() ? -1 : rs["СТАТУС"].ToLong();
    // The state counts as relay-initiated when at least one ТИП 4 action exists for it.
    s.relayAction = !db.OpenRecordset("Select * from ТИП_ДЕЙСТВИЯ WHERE ТИП=4 and КОД_ТИПА_СОСТОЯНИЯ=?", {s.id}).Eof();
    db::Recordset a =
        db.OpenRecordset("Select * from ТИП_ДЕЙСТВИЯ WHERE ЗАВЕРШЕНИЕ=true and КОД_ТИПА_СОСТОЯНИЯ=?", {s.id});
    // Only the first row marked ЗАВЕРШЕНИЕ is read. SetCompletionMark keeps a single such row per
    // state.
    if (!a.Eof()) s.confirm = ConfirmingAction{Long(a["ТИП"]), Long(a["ЛИНИЯ"]), Long(a["СОСТОЯНИЕ"])};
    f.states.push_back(std::move(s));
  }
  return f;
}

// Takes up to four distinct outputs of the block in ascending order. The k-th output fills relay
// slot k-1 and control-line slot k+3, and unused slots keep their default LinePlace. Example:
// outputs 3 and 4 give "Реле 3" in slot 0, "ЛК 3" in slot 4, "Реле 4" in slot 1 and "ЛК 4" in slot
// 5.
std::array<LinePlace, 8> ReadLineStrip(db::Database& db, std::int32_t block, std::int32_t deviceType) {
  std::array<LinePlace, 8> strip;
  int k = 0;
  for (db::Recordset rs = db.OpenRecordset("Select Distinct НОМЕР_ВЫХОДА from ВЫХОД where КОД_БЛОКА=? and НОМЕР_ВЫХОДА "
                                           "Is Not Null Order By НОМЕР_ВЫХОДА",
                                           {block});
       !rs.Eof() && k < 4; rs.MoveNext()) {
    ++k;
    const std::string number = std::to_string(rs.Get(0).ToLong());
    auto acts = [&](int kind) {
      db::Recordset n = db.OpenRecordset(
          "Select Count(*) from ТИП_ДЕЙСТВИЯ where ТИП=? AND КОД_ТИПА_УСТРОЙСТВА=? AND ЛИНИЯ=?", {kind, deviceType, k});
      return !n.Eof() && Long(n.Get(0)) > 0;
    };
    strip[k - 1] = {"Реле " + number, acts(4)};
    strip[k + 3] = {"ЛК " + number, acts(5)};
  }
  return strip;
}

// Example: 30 gives "30", while 0 or a negative value gives "Не задан".
std::string TimeoutText(std::int32_t seconds) { return seconds > 0 ? std::to_string(seconds) : "Не задан"; }

std::int32_t TimeoutMaximum(std::int32_t typeTimeout, std::int32_t value, std::int32_t current) {
  // Example: typeTimeout 60 with value 30 gives 60. A typeTimeout of 0, or one below value, gives
  // `current`.
  return typeTimeout != 0 && typeTimeout >= value ? typeTimeout : current;
}

}  // namespace vx::editors
