// The record of the highest code a once-per-file check has read
// (checked_codes.h).
#include "core/checked_codes.h"

#include <exception>
#include <string>

#include "platform/db/recordset.h"

namespace vx::core {

std::optional<std::int32_t> CheckedCodes::Read(vx::db::Database& db) const {
  // Any exception, a missing table among them, reads as no record, as does an empty table or a
  // NULL in the first row.
  try {
    vx::db::Recordset r = db.OpenRecordset(std::string("SELECT ") + column + " FROM " + table);
    if (r.Eof() || r[0].IsNull()) return std::nullopt;
    return static_cast<std::int32_t>(r[0].ToLong());
  } catch (const std::exception&) {
    return std::nullopt;  // no record yet
  }
}

bool CheckedCodes::Exists(vx::db::Database& dataFile) const {
  try {
    // WHERE False returns no rows, so the query only tests that the table and column exist.
    dataFile.OpenRecordset(std::string("SELECT ") + column + " FROM " + table + " WHERE False");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void CheckedCodes::Write(vx::db::Database& dataFile, std::int32_t last, bool exists) const {
  const std::string name = table;
  if (!exists) dataFile.Execute("CREATE TABLE " + name + " (" + column + " Long)");
  // Clearing before the insert leaves one row, whatever an earlier write left.
  dataFile.Execute("DELETE * FROM " + name);
  dataFile.Execute("INSERT INTO " + name + " (" + column + ") VALUES (?)", {last});
}

}  // namespace vx::core
