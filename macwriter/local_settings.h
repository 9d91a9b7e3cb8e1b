#pragma once
// The settings file "local.mdb" in the program folder: its table COM, of
// which the program reads the first row (the central connection, the port
// used last, the device kind to start with) and rewrites the port.
#include <optional>
#include <string>

#include "platform/db/database.h"

namespace vx::macwriter {

struct ComRow {
  db::Value connectString, login, password, com, defaultKind;
};

class LocalSettings {
 public:
  // Opens "local.mdb" of the folder exclusively with the password and reads
  // the first row of COM. Raises vx::db::DbError when the file cannot be
  // opened or read (3024 when it is missing).
  static LocalSettings Open(const std::string& programFolder, const std::string& password);

  bool IsOpen() const { return db_.IsOpen(); }
  const std::optional<ComRow>& Row() const { return row_; }
  // Writes the port number into every row of COM.
  void WritePort(int number);
  void Close() { db_.Close(); }

 private:
  db::Database db_;
  std::optional<ComRow> row_;
};

inline constexpr char kLocalSettingsFile[] = "local.mdb";

// The start port of a COM value: its number when it holds one, else 1.
int StartPortOf(const db::Value& com);

}  // namespace vx::macwriter
