/*
 * Opens local.mdb with the given password and keeps the handle for later writes. It copies the
 * first row of table COM into an optional ComRow, which an empty table leaves unset. StartPortOf
 * turns the COM value into a port number, whatever kind it is stored as.
 */
#include "macwriter/local_settings.h"

#include <QString>

#include "platform/db/recordset.h"

namespace vx::macwriter {

LocalSettings LocalSettings::Open(const std::string& programFolder, const std::string& password) {
  LocalSettings s;
  s.db_ = db::Database::Open(programFolder + "/" + kLocalSettingsFile, true, false, ";pwd=" + password);
  db::Recordset rs = s.db_.OpenRecordset("SELECT * FROM COM;");
  if (!rs.Eof()) {
    // A column that the table lacks reads as an empty Value instead of failing.
    auto field = [&](const char* name) { return rs.FieldIndex(name) >= 0 ? rs[name] : db::Value(); };
    s.row_ = ComRow{field("ConnectString"), field("Login"), field("Password"), field("COM"), field("Default")};
  }
  return s;
}

void LocalSettings::WritePort(int number) {
  // With no WHERE clause, the update covers every row; when the database is closed, nothing is
  // written.
  if (db_.IsOpen()) db_.Execute("UPDATE COM SET COM.COM=?;", {db::Value(number)});
}

int StartPortOf(const db::Value& com) {
  if (com.IsNull()) return 1;
  if (com.kind() == db::Value::Kind::Integer) return static_cast<int>(com.ToInt64());
  if (com.kind() == db::Value::Kind::Double) return static_cast<int>(com.ToDouble());
  bool ok = false;
  const double v = QString::fromStdString(com.ToText()).trimmed().toDouble(&ok);
  // Text that is not a number, or that falls outside int, gives port 1; " 12.5" is cut to 12.
  if (!ok || v < -2147483648.0 || v > 2147483647.0) return 1;
  return static_cast<int>(v);
}

}  // namespace vx::macwriter
