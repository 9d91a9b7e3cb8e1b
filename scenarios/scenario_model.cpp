/*
 * Implements the shared scenario rules: small reads over a panel's scenarios, the texts of events,
 * delays and permissions, the SQL builders for what the editors offer and list, and the
 * replacement of one scenario's reactions by another's. The builders write codes into the SQL text
 * as decimal numbers through N, while the number search, the unit lookup, the count and the copy
 * bind their values as parameters. Only ReplaceReactions writes, in one transaction, and it leaves
 * the panel's mark to its caller.
 */
#include "scenarios/scenario_model.h"

#include <exception>
#include <set>

#include "library/conversions.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::scenarios {

namespace {

std::string N(std::int32_t v) { return std::to_string(v); }

// The function text of the lists: "(Устр.001) Оповещение".
constexpr char kFunctionText[] =
    " '(Устр.' & format(УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА,'000') & ') ' & ТИП_ФУНКЦИИ.НАИМЕНОВАНИЕ ";

}  // namespace

std::optional<std::int32_t> FreeScenarioNumber(db::Database& db, std::int32_t panel) {
  std::set<std::int32_t> used;
  // Null numbers are skipped, and numbers outside 1..1000 are not read, so they cannot take a
  // slot.
  for (db::Recordset rs = db.OpenRecordset(
           "Select НОМЕР_СИТУАЦИИ from СИТУАЦИЯ where КОД_ПРИБОРА=? and НОМЕР_СИТУАЦИИ Between 1 and ?",
           {panel, kMaxScenarioNumber});
       !rs.Eof(); rs.MoveNext())
    if (!rs.Get(0).IsNull()) used.insert(rs.Get(0).ToLong());
  // Takes the lowest gap: with 1, 2 and 4 used the result is 3; with all 1000 used the loop ends
  // and nothing is returned.
  for (std::int32_t n = 1; n <= kMaxScenarioNumber; ++n)
    if (!used.count(n)) return n;
  return std::nullopt;
}

std::string EventWord(std::int32_t eventCode) {
  switch (eventCode) {
    case 3: return "ТРЕВ.";
    case 4: return "НС ШП";
    case 24: return "ВНИМ.";
    case 33: return "ПОЖАР";
    default: return {};
  }
}

std::string EventScenarioName(std::int32_t eventCode, const std::string& zoneName) {
  // An unknown code gives an empty word, so the name then starts with ", ".
  return EventWord(eventCode) + ", " + zoneName;
}

std::string DelayText(std::int32_t seconds) {
  if (seconds <= 0) return "Нет";
  const std::string t = library::SecondsToText(seconds);
  // Keeps at most the last five characters: a text such as "00:01:30" shows as "01:30", while a
  // text of five or fewer characters is kept whole.
  return t.size() <= 5 ? t : t.substr(t.size() - 5);
}

std::string ControlPermissionText(std::int32_t value) {
  switch (value) {
    case 0: return "Нет";
    case 1: return "БИУ";
    case 2: return "ПЦН";
    case 3: return "БИУ+ПЦН";
    default: return {};
  }
}

std::optional<std::int32_t> BiuVersion(db::Database& db, std::int32_t panel) {
  // Only the first БЛОК row with КОД_ТБ 9 is read; a found unit with a null version gives 0, which
  // callers can tell apart from no unit at all.
  db::Recordset rs = db.OpenRecordset("Select * from БЛОК where КОД_ТБ=9 and КОД_ПРИБОРА=?", {panel});
  if (rs.Eof()) return std::nullopt;
  return rs["ВЕРСИЯ"].IsNull() ? 0 : rs["ВЕРСИЯ"].ToLong();
}

std::string OfferedEventsSql(std::int32_t zone, std::int32_t editedEvent) {
  std::string sql =
      "Select * from СОБЫТИЯ_СИСТЕМЫ where КОД_СОБЫТИЯ In (3,4,24,33) and КОД_СОБЫТИЯ Not In(Select КОД_СОБЫТИЯ from "
      "СИТУАЦИЯ where КОД_РАЗДЕЛА=" +
      N(zone);
  // Taking the edited event out of the used set keeps it on offer; with editedEvent 0, every event
  // the zone already uses is left out.
  if (editedEvent != 0) sql += " and КОД_СОБЫТИЯ<>" + N(editedEvent);
  // The closing parenthesis ends the Not In subquery opened above, after the optional condition.
  return sql + ")";
}

std::string OfferedFunctionsSql(std::int32_t panel, std::int32_t type, std::int32_t scenario, bool newReaction,
                                bool count) {
  // The count form shares the FROM and WHERE parts with the list form, so its number matches the
  // entries the list would offer.
  std::string sql =
      count ? " Select Count(*) " : std::string(" Select ФУНКЦИЯ.КОД_ФУНКЦИИ,") + kFunctionText + "as Функция ";
  sql +=
      " from ((ФУНКЦИЯ "
      " left join ТИП_ФУНКЦИИ on ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ) "
      " left join УСТРОЙСТВО on ФУНКЦИЯ.КОД_УСТРОЙСТВА=УСТРОЙСТВО.КОД_УСТРОЙСТВА) "
      " left join ТИП_УСТРОЙСТВА on ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА=УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА "
      " where УСТРОЙСТВО.КОД_ПРИБОРА=" +
      N(panel) +
      " "
      " and ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА In (Select КОД_ТИПА_УСТРОЙСТВА from ПРИМЕНЯЕМОСТЬ where "
      "КОД_ТИПА_РАЗДЕЛА=" +
      N(type) +
      ") "
      " and ТИП_ФУНКЦИИ.АВТОМАТИКА=1 ";
  // A function is left out when its reactions in this scenario count as many as its type has
  // states in ТИП_СОСТОЯНИЯ: a type with 3 states and 3 reactions drops out, while 2 of 3 keeps it
  // on offer.
  if (newReaction)
    sql += " and ФУНКЦИЯ.КОД_ФУНКЦИИ not in (Select КОД_ФУНКЦИИ from РЕАКЦИЯ where КОД_СИТУАЦИИ=" + N(scenario) +
           " group by КОД_ФУНКЦИИ having count(КОД_ТИПА_СОСТОЯНИЯ)=(Select Count(*) from ТИП_СОСТОЯНИЯ where "
           "КОД_ТИПА_ФУНКЦИИ in(Select КОД_ТИПА_ФУНКЦИИ from ФУНКЦИЯ where КОД_ФУНКЦИИ =[РЕАКЦИЯ].[КОД_ФУНКЦИИ])))";
  if (!count) sql += " ORDER BY УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА";
  return sql;
}

std::string OfferedStatesSql(std::int32_t function, std::int32_t scenario, std::int32_t editedState,
                             std::int32_t biuVersion) {
  std::string sql = " Select КОД_ТИПА_СОСТОЯНИЯ, КОМАНДА  from ТИП_СОСТОЯНИЯ  where ";
  // State 2 is dropped only for version 2; any other version, including 0 from a null version,
  // keeps it.
  if (biuVersion == 2) sql += "КОД_ТИПА_СОСТОЯНИЯ<>2 and ";
  sql += " КОД_ТИПА_ФУНКЦИИ in (Select КОД_ТИПА_ФУНКЦИИ from ФУНКЦИЯ where КОД_ФУНКЦИИ=" + N(function) +
         ") and КОД_ТИПА_СОСТОЯНИЯ Not in (Select КОД_ТИПА_СОСТОЯНИЯ From РЕАКЦИЯ where КОД_ФУНКЦИИ=" + N(function) +
         " and КОД_СИТУАЦИИ=" + N(scenario);
  // As with events, the edited reaction's own state stays on offer because it is taken out of the
  // used set.
  if (editedState != 0) sql += " and КОД_ТИПА_СОСТОЯНИЯ<>" + N(editedState);
  // Only states that a ТИП 4 action reaches are offered, highest СТАТУС first.
  sql +=
      ") and КОД_ТИПА_СОСТОЯНИЯ in (Select КОД_ТИПА_СОСТОЯНИЯ from ТИП_ДЕЙСТВИЯ where ТИП=4) "
      " order by ТИП_СОСТОЯНИЯ.СТАТУС Desc";
  return sql;
}

std::string ReactionListSql(std::int32_t scenario) {
  return std::string(" Select") + kFunctionText +
         "as Функция,  ТИП_СОСТОЯНИЯ.КОМАНДА as Команда, РЕАКЦИЯ.ЗАДЕРЖКА, РЕАКЦИЯ.КОД_РЕАКЦИИ "
         " from (((РЕАКЦИЯ left join ФУНКЦИЯ on РЕАКЦИЯ.КОД_ФУНКЦИИ=ФУНКЦИЯ.КОД_ФУНКЦИИ) "
         " left join ТИП_ФУНКЦИИ on ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ) "
         " left join УСТРОЙСТВО on ФУНКЦИЯ.КОД_УСТРОЙСТВА=УСТРОЙСТВО.КОД_УСТРОЙСТВА) "
         " left join ТИП_СОСТОЯНИЯ on РЕАКЦИЯ.КОД_ТИПА_СОСТОЯНИЯ=ТИП_СОСТОЯНИЯ.КОД_ТИПА_СОСТОЯНИЯ "
         " where РЕАКЦИЯ.КОД_СИТУАЦИИ=" +
         N(scenario) + " Order By ЗАДЕРЖКА, НОМЕР_УСТРОЙСТВА ";
}

std::string CopySourcesSql(std::int32_t scenario, std::int32_t type, std::int32_t panel, bool count) {
  // Command scenarios (КОД_СОБЫТИЯ 0) are labelled "Команда:" and event scenarios "Реакция:", so
  // both kinds share one list.
  std::string sql =
      count ? " Select Count(*) "
            : " Select КОД_СИТУАЦИИ, iif(КОД_СОБЫТИЯ=0,'Команда:  ','Реакция:   ')  & НАИМЕНОВАНИЕ as Script ";
  // The target itself and scenarios with no reaction are left out, so each source listed had a
  // reaction when it was listed.
  sql += " from СИТУАЦИЯ  where КОД_СИТУАЦИИ<>" + N(scenario) + " and КОД_ТИПА_РАЗДЕЛА=" + N(type) +
         " and КОД_ПРИБОРА=" + N(panel) +
         " and Exists (Select 1 from РЕАКЦИЯ where РЕАКЦИЯ.КОД_СИТУАЦИИ=СИТУАЦИЯ.КОД_СИТУАЦИИ)";
  if (!count) sql += " order by СИТУАЦИЯ.НАИМЕНОВАНИЕ";
  return sql;
}

std::int32_t CountOf(db::Database& db, const std::string& sql, const std::vector<db::Value>& params) {
  return db.FirstLong(sql, params);
}

void ReplaceReactions(db::Database& db, std::int32_t source, std::int32_t target) {
  db::InTransaction(db, [&] {
    // The target's reactions are deleted inside the same transaction as the inserts, so the delete
    // and the copies are saved together.
    db.Execute("Delete * from РЕАКЦИЯ where КОД_СИТУАЦИИ=?", {target});
    // Each copy keeps the function, state and delay but gets a new key, inserted in the source's
    // key order.
    for (db::Recordset rs =
             db.OpenRecordset("Select * from РЕАКЦИЯ where КОД_СИТУАЦИИ=? Order by КОД_РЕАКЦИИ", {source});
         !rs.Eof(); rs.MoveNext())
      db.Execute("Insert into РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) values (?,?,?,?)",
                 {target, rs["КОД_ФУНКЦИИ"], rs["КОД_ТИПА_СОСТОЯНИЯ"], rs["ЗАДЕРЖКА"]});
  });
}

}  // namespace vx::scenarios
