#pragma once
// A database of the 1.0.2 release, made here through the database layer:
// its marker table w02jkv5Q, the tables the import reads (with plain Long
// codes, so that a test chooses them) and the per-family settings tables.
// Texts are Memo, so that over-long old values can be stored.
#include <string>
#include <vector>

#include "fixtures/data_files.h"
#include "platform/db/database.h"

namespace vx::core::testing {

inline void MakeLegacyTables(vx::db::Database& db, int ver = 102) {
  const char* const tables[] = {
      "CREATE TABLE w02jkv5Q (Ver Long)",
      "CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА Long, НОМЕР_ОБЪЕКТА Long, ХАРАКТЕРИСТИКА Memo, НАИМЕНОВАНИЕ Memo, АДРЕС Memo)",
      "CREATE TABLE ПЕРСОНАЛ (КОД_ПЕРСОНАЛА Long, КОД_ОБЪЕКТА Long, ФАМИЛИЯ Memo, ИМЯ Memo, ОТЧЕСТВО Memo, "
      "АДРЕС Memo, ТЕЛЕФОН Memo, ДОЛЖНОСТЬ Memo)",
      "CREATE TABLE ПРИБОР (КОД_ПРИБОРА Long, КОД_ОБЪЕКТА Long, КОД_ТП Long, ХАРАКТЕРИСТИКА Memo, "
      "ВРЕМЯ_ПРОГРАММИРОВАНИЯ Datetime, НОМЕР_ПРИБОРА Long)",
      "CREATE TABLE БЛОК (КОД_БЛОКА Long, КОД_ПРИБОРА Long, КОД_ТБ Long, НОМЕР_БЛОКА Long)",
      "CREATE TABLE ПЦН (КОД_ПЦН Long, КОД_БЛОКА Long, КОД_РЕЖИМА Long, НОМЕР_ПЦН Long, НАИМЕНОВАНИЕ Memo, "
      "ХАРАКТЕРИСТИКА Memo)",
      "CREATE TABLE РАЗДЕЛ (КОД_РАЗДЕЛА Long, КОД_БЛОКА Long, НОМЕР_РАЗДЕЛА Long, НАИМЕНОВАНИЕ Memo)",
      "CREATE TABLE ЗОНА (КОД_ЗОНЫ Long, КОД_РАЗДЕЛА Long, КОД_ПРИБОРА Long, КОД_ТЗ Long, НОМЕР_ЗОНЫ Long, "
      "ХАРАКТЕРИСТИКА Memo, КРУГЛОСУТОЧНАЯ Bit, КОД_ПЦН Long)",
      "CREATE TABLE КЛЮЧ (КОД_КЛЮЧА Long, КОД_РАЗДЕЛА Long, КОД_ПРИБОРА Long, КОД_ПЕРСОНАЛА Long, КОД_ТК Long, "
      "НОМЕР_КЛЮЧА Long, ХАРАКТЕРИСТИКА Memo, ИДЕНТИФИКАТОР Memo)",
      "CREATE INDEX ЗОНА_РАЗДЕЛ ON ЗОНА (КОД_РАЗДЕЛА)",
      "CREATE INDEX КЛЮЧ_РАЗДЕЛ ON КЛЮЧ (КОД_РАЗДЕЛА)",
      "CREATE INDEX ЗОНА_КОД ON ЗОНА (КОД_ЗОНЫ)",
      "CREATE INDEX ПЦН_КОД ON ПЦН (КОД_ПЦН)",
  };
  for (const char* sql : tables) db.Execute(sql);
  for (const char* t : {"ПРИБОР_ВЕЛОРИТ16", "ПРИБОР_ВЕЛОРИТ24", "ПРИБОР_МЕРКАН"})
    db.Execute(std::string("CREATE TABLE ") + t +
               " (КОД_ПРИБОРА Long, ОПВ_ПЦН4 Long, НЕИСП_ПЦН4 Long, СИРЕНА_ВЫКЛ Long, ЗВУК_СИРЕНА Long, "
               "АВТОВОЗВРАТ Long, ВНИМАНИЕ Long, ЗВУК_ПОСТ_СНЯТ Long)");
  for (const char* t : {"ЗОНА_ВЕЛОРИТ16", "ЗОНА_ВЕЛОРИТ24", "ЗОНА_МЕРКАН"}) {
    db.Execute(std::string("CREATE TABLE ") + t +
               " (КОД_ЗОНЫ Long, ТИП_ШС Long, ТАКТИКА Long, ТИХ_ТРЕВОГА Long, ЗАДЕРЖКА Long)");
    db.Execute(std::string("CREATE INDEX ") + t + "_КОД ON " + t + " (КОД_ЗОНЫ)");
  }
  db.Execute("INSERT INTO w02jkv5Q (Ver) VALUES (?)", {ver});
}

// A new legacy file at `path` with the shipped password.
inline vx::db::Database MakeLegacyFile(const std::string& path, int ver = 102) {
  vx::db::Database db = vx::db::Database::Create(path, vx::fixtures::ShippedConnect());
  MakeLegacyTables(db, ver);
  return db;
}

// INSERT INTO table (columns) VALUES (?, …) with bound values.
inline void Put(vx::db::Database& db, const std::string& table, const std::string& columns,
                const std::vector<vx::db::Value>& values) {
  std::string marks;
  for (size_t i = 0; i < values.size(); ++i) marks += i ? ",?" : "?";
  db.Execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values);
}

}  // namespace vx::core::testing
