#pragma once
// The shipped front end linked to a copy of the shipped data file, with the
// factory device types, functions, states, line actions and dependences
// that the reference sync writes; Shared().LocalBase is that front end.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/window_registry.h"

namespace vx::devices::testing {

class DevicesDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    core::Shared().Reset();
    const std::string data = dir_.filePath("Integrity.qdx").toStdString();
    const std::string front = dir_.filePath("LocalBase.qdx").toStdString();
    fixtures::CopyShipped("Integrity.qdx", data);
    fixtures::CopyShipped("LocalBase.qdx", front);
    db::Database db = db::Database::Open(front, false, false, fixtures::ShippedConnect());
    fixtures::LinkDataTables(db, data);
    core::Shared().LocalBase = db;
    core::Shared().IntegrityPath = data;
  }

  void TearDown() override {
    ui::UnloadAllForms();
    core::Shared().LocalBase.Close();
    core::Shared().Reset();
  }

  db::Database& db() { return core::Shared().LocalBase; }
  void Exec(const std::string& sql) { db().Execute(sql); }

  // The first field of a query as a number; -1 when there is no row, -2
  // for Null.
  long Long(const std::string& sql) {
    db::Recordset rs = db().OpenRecordset(sql);
    if (rs.Eof()) return -1;
    return rs.Get(0).IsNull() ? -2 : rs.Get(0).ToLong();
  }
  std::string Text(const std::string& sql) {
    db::Recordset rs = db().OpenRecordset(sql);
    return rs.Eof() ? std::string("<none>") : rs.Get(0).ToText();
  }
  // The keys a query gives, in order.
  std::vector<long> Keys(const std::string& sql) {
    std::vector<long> out;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) out.push_back(rs.Get(0).ToLong());
    return out;
  }

  // A user type 1000 "Клапан" with function 1000 (states 1000, 1001) and
  // function 1001 (state 1002); state 1000 has line actions 1000 and 1001
  // and a condition 1000, state 1001 a reaction 1001 on function 1001; the
  // type serves task 3; function 1000's default is state 1001.
  void AddUserType() {
    Exec(
        "INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ, ТАЙМАУТ, ЛИМИТ) VALUES (1000, 'Клапан', 0, 1)");
    Exec(
        "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ, НОРМАЛЬНОЕ_СОСТОЯНИЕ, "
        "АВТОМАТИКА, УПРАВЛЕНИЕ) VALUES (1000, 1000, 'Привод', 1001, 1, 1)");
    Exec(
        "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ, НОРМАЛЬНОЕ_СОСТОЯНИЕ, "
        "АВТОМАТИКА, УПРАВЛЕНИЕ) VALUES (1001, 1000, 'Контроль', 0, 0, 0)");
    for (const char* row :
         {"1000, 1000, 1000, 'Открыт', 1", "1001, 1000, 1000, 'Закрыт', 0", "1002, 1000, 1001, 'Норма', 0"})
      Exec(std::string("INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
                       "НАИМЕНОВАНИЕ, СТАТУС) VALUES (") +
           row + ")");
    for (const char* row : {"1000, 1000, 1000, 1000, 1, 1, 4", "1001, 1000, 1000, 1000, 2, 0, 5"})
      Exec(std::string("INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
                       "КОД_ТИПА_СОСТОЯНИЯ, ЛИНИЯ, СОСТОЯНИЕ, ТИП) VALUES (") +
           row + ")");
    for (const char* row : {"1000, 1000, 1000, 1000, 1001, 1002, 0", "1001, 1000, 1000, 1001, 1001, 1002, 1"})
      Exec(std::string("INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
                       "КОД_ТИПА_СОСТОЯНИЯ, ФУНКЦИЯ, СОСТОЯНИЕ, ТИП) VALUES (") +
           row + ")");
    Exec("INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (1000, 3)");
  }

  // An executive device of a type (without a block: the editable test
  // only counts the devices of a type).
  void AddDevice(int deviceId, int typeId) {
    Exec(
        "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
        "КОД_ПРИБОРА) VALUES (" +
        std::to_string(deviceId) + ", '', 1, " + std::to_string(typeId) + ", 1)");
  }

  QTemporaryDir dir_;
};

}  // namespace vx::devices::testing
