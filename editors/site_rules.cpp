/*
 * Finds or adds a site type by its trimmed name, and numbers a new site and gives it its root
 * division, all through the shared front-end database. FindOrAddSiteType reads before it inserts,
 * and SetUpNewSite takes its number from NextSiteNumber.
 */
#include "editors/site_rules.h"

#include <string>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace vx::editors {

SiteType FindOrAddSiteType(const QString& name) {
  vx::db::Database& db = core::Shared().LocalBase;
  const vx::db::Value text(name.trimmed().toStdString());
  vx::db::Recordset found = db.OpenRecordset("SELECT КОД_ТИПА_ОБЪЕКТА FROM ТИП_ОБЪЕКТА WHERE НАИМЕНОВАНИЕ=?", {text});
  // An existing row wins, with added false, so a name already present is not inserted again.
  if (!found.Eof()) return {found[0].ToLong(), false};
  db.Execute("INSERT INTO ТИП_ОБЪЕКТА (НАИМЕНОВАНИЕ) VALUES(?)", {text});
  // The new row's code is read back as the highest КОД_ТИПА_ОБЪЕКТА after the insert.
  vx::db::Recordset max = db.OpenRecordset("SELECT MAX(КОД_ТИПА_ОБЪЕКТА) FROM ТИП_ОБЪЕКТА");
  return {max[0].ToLong(), true};
}

std::int32_t NextSiteNumber() {
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(
      "SELECT IIF(ISNULL(MAX(НОМЕР_ОБЪЕКТА))=True,1,MAX(НОМЕР_ОБЪЕКТА)+1) FROM ОБЪЕКТ");
  // The query itself yields 1 on an empty table. The Eof and null test also gives 1 when no row or
  // a null comes back. Example: a highest number of 7 gives 8.
  return rs.Eof() || rs[0].IsNull() ? 1 : rs[0].ToLong();
}

std::int32_t SetUpNewSite(std::int32_t site) {
  vx::db::Database& db = core::Shared().LocalBase;
  const std::int32_t number = NextSiteNumber();
  db.Execute("UPDATE ОБЪЕКТ SET НОМЕР_ОБЪЕКТА=? WHERE КОД_ОБЪЕКТА=?", {number, site});
  db.Execute("INSERT INTO ПОДРАЗДЕЛЕНИЕ(КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES(?,0,'Персонал')", {site});
  return number;
}

}  // namespace vx::editors
