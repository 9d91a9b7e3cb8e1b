#pragma once
// A data file as the start-up's tests compare it: its tables with their
// columns, its relations, and the rows of chosen tables, as texts.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace vx::core::testing {

// Tables with their columns (name, type, width, counter); column order aside.
inline std::map<std::string, std::set<std::string>> Schema(const vx::db::Database& db) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& t : db.TableDefs()) {
    auto& cols = out[t.name];
    for (const auto& f : t.fields)
      cols.insert(f.name + " " + std::to_string(static_cast<int>(f.type)) + " " + std::to_string(f.size) +
                  (f.autoIncrement ? " counter" : ""));
  }
  return out;
}

inline std::set<std::string> Relations(const vx::db::Database& db) {
  std::set<std::string> out;
  for (const auto& r : db.Relations())
    out.insert(r.name + " " + r.table + "." + r.field + " -> " + r.foreignTable + "." + r.foreignField + " " +
               std::to_string(r.attributes));
  return out;
}

// The rows of a query, each as "v1|v2|…|".
inline std::vector<std::string> Rows(vx::db::Database& db, const std::string& sql) {
  std::vector<std::string> out;
  for (auto rs = db.OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) {
    std::string row;
    for (int i = 0; i < rs.FieldCount(); ++i) row += (rs[i].IsNull() ? std::string("Null") : rs[i].ToText()) + "|";
    out.push_back(row);
  }
  return out;
}

// The reference tables of the data file: what the sync and the chain write.
inline const std::vector<std::string>& ReferenceQueries() {
  static const std::vector<std::string> q = {
      "SELECT * FROM ТИП_РАЗДЕЛА ORDER BY КОД_ТИПА_РАЗДЕЛА",
      "SELECT * FROM ТИП_УСТРОЙСТВА ORDER BY КОД_ТИПА_УСТРОЙСТВА",
      "SELECT * FROM ПРИМЕНЯЕМОСТЬ ORDER BY КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА",
      "SELECT * FROM ТИП_ФУНКЦИИ ORDER BY КОД_ТИПА_ФУНКЦИИ",
      "SELECT * FROM ТИП_СОСТОЯНИЯ ORDER BY КОД_ТИПА_СОСТОЯНИЯ",
      "SELECT * FROM ТИП_ДЕЙСТВИЯ ORDER BY КОД_ТИПА_ДЕЙСТВИЯ",
      "SELECT * FROM ТИП_ЗАВИСИМОСТИ ORDER BY КОД_ТИПА_ЗАВИСИМОСТИ",
      "SELECT * FROM ТИП_ПРИБОРА ORDER BY КОД_ТП",
      "SELECT * FROM ТИП_БЛОКА ORDER BY КОД_ТБ",
      "SELECT * FROM [Б-В] ORDER BY КОД_ТБ, КОД_ТИПА_ВЫХОДА",
      "SELECT * FROM ТИП_ВЫХОДА ORDER BY КОД_ТИПА_ВЫХОДА",
      "SELECT * FROM СОБЫТИЯ_СИСТЕМЫ ORDER BY КОД_СОБЫТИЯ",
      "SELECT dbver, Convert FROM PCNDB",
  };
  return q;
}

// Every row of every table, in key order where the table has one.
inline std::vector<std::string> AllRows(vx::db::Database& db) {
  std::vector<std::string> out;
  for (const auto& t : db.TableDefs()) {
    out.push_back("table " + t.name);
    std::vector<std::string> rows = Rows(db, "SELECT * FROM [" + t.name + "]");
    std::sort(rows.begin(), rows.end());
    out.insert(out.end(), rows.begin(), rows.end());
  }
  return out;
}

}  // namespace vx::core::testing
