/*
 * Reads and writes employee and post records in LocalBase and builds the texts and tree keys that
 * show them. AddEmployee and UpdateEmployee share one parameter list from Values. Its last value
 * is the site for an insert and the employee's code for an update, matching the last placeholder
 * of each statement. FindOrAddPost and AddEmployee return a new row's code as the largest code in
 * its table after the insert.
 */
#include "editors/personnel_rules.h"

#include <cstdio>

#include "core/shared_state.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"

namespace vx::editors {

namespace {

using vx::db::Recordset;
using vx::db::Value;

// The employee's five texts, then its post, its division and a third code.
std::vector<Value> Values(const EmployeeFields& f, std::int32_t third) {
  // The order follows the column order of both statements, and `third` fills КОД_ОБЪЕКТА on insert
  // or the КОД_ПЕРСОНАЛА condition on update.
  return {Value(f.surname), Value(f.name), Value(f.patronymic), Value(f.phone),
          Value(f.address), f.post,        f.division,          third};
}

}  // namespace

std::int32_t FindOrAddPost(const std::string& name) {
  vx::db::Database& db = core::Shared().LocalBase;
  {
    Recordset rs = db.OpenRecordset("SELECT КОД_ДОЛЖНОСТИ FROM ДОЛЖНОСТЬ WHERE НАИМЕНОВАНИЕ=?", {Value(name)});
    // A post with the same name is reused. The inner scope closes this recordset before the insert
    // runs.
    if (!rs.Eof()) return rs[0].ToLong();
  }
  db.Execute("INSERT INTO ДОЛЖНОСТЬ(НАИМЕНОВАНИЕ) VALUES(?)", {Value(name)});
  return library::QueryLongValue("SELECT MAX(КОД_ДОЛЖНОСТИ) FROM ДОЛЖНОСТЬ");
}

bool OwnerFieldsComplete(const QString& surname, const QString& name, const QString& patronymic, const QString& phone,
                         const QString& address) {
  // Each of the five fields needs a non-space character; a field of only spaces counts as empty
  // and fails the check.
  for (const QString* t : {&surname, &name, &patronymic, &phone, &address})
    if (t->trimmed().isEmpty()) return false;
  return true;
}

std::int32_t AddEmployee(std::int32_t site, const EmployeeFields& f) {
  vx::db::Database& db = core::Shared().LocalBase;
  db.Execute(
      "INSERT INTO ПЕРСОНАЛ (ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, ТЕЛЕФОН, АДРЕС, КОД_ДОЛЖНОСТИ, КОД_ПОДРАЗДЕЛЕНИЯ, "
      "КОД_ОБЪЕКТА) VALUES (?,?,?,?,?,?,?,?)",
      Values(f, site));
  return library::QueryLongValue("SELECT MAX(КОД_ПЕРСОНАЛА) FROM ПЕРСОНАЛ");
}

void UpdateEmployee(std::int32_t employee, const EmployeeFields& f) {
  // An update never changes the employee's site.
  core::Shared().LocalBase.Execute(
      "UPDATE ПЕРСОНАЛ SET ФАМИЛИЯ=?, ИМЯ=?, ОТЧЕСТВО=?, ТЕЛЕФОН=?, АДРЕС=?, КОД_ДОЛЖНОСТИ=?, КОД_ПОДРАЗДЕЛЕНИЯ=? "
      "WHERE КОД_ПЕРСОНАЛА=?",
      Values(f, employee));
}

QString EmployeeEntryText(const QString& surname, const QString& name, const QString& patronymic) {
  return surname + QLatin1Char(' ') + name + QLatin1Char(' ') + patronymic;
}

QString DivisionEntryText(const QString& site, const QString& division, bool root) {
  // With `root` the division is replaced by one space. Example: site "5" gives "Объект 5 -  ".
  return QStringLiteral("Объект ") + site + QStringLiteral(" - ") + (root ? QStringLiteral(" ") : division);
}

std::string EmployeeNodeKey(std::int32_t site, std::int32_t division, std::int32_t employee) {
  char key[64];
  // Each code is zero-padded to seven digits. Example: site 3, division 12 and employee 45 give
  // "Q2000000300000120000045".
  std::snprintf(key, sizeof key, "Q2%07d%07d%07d", site, division, employee);
  return key;
}

QString KeyPartitionNumbers(std::int32_t key) {
  QString out;
  // Numbers come in ascending partition number, joined by ", "; a key with no links gives an empty
  // text.
  for (Recordset rs = core::Shared().LocalBase.OpenRecordset(
           "SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN(SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=?) "
           "ORDER BY НОМЕР_РАЗДЕЛА",
           {key});
       !rs.Eof(); rs.MoveNext()) {
    if (!out.isEmpty()) out += QStringLiteral(", ");
    out += QString::fromStdString(rs[0].IsNull() ? std::string() : rs[0].ToText());
  }
  return out;
}

}  // namespace vx::editors
