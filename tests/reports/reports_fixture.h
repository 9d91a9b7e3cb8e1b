#pragma once
// The tree tests' configuration (two sites, three panels) with what the
// printed cards need besides: panel 1 (type 8, site 1) gets partitions 12
// and 3, a zone of type 3, a zone without a type, one without a partition
// and a description with blanks round it, two outputs, key 1 on partitions
// 12, 3 and 1 owned by employee 1 (post "Охранник"), and key 2 without an
// owner. Every test prints on a surface that logs only, unless it sets
// another target.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "model/codes.h"
#include "platform/db/recordset.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "platform/ui/message_box.h"
#include "tree/tree_fixture.h"

namespace vx::reports::testing {

class ReportsTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (HasFatalFailure()) return;
    print::Printer().Discard();
    print::Printer().ClearLog();
    print::Printer().SetMetrics({});
    Exec("INSERT INTO ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ, НАИМЕНОВАНИЕ) VALUES (1, 'Охранник')");
    Exec("UPDATE ПЕРСОНАЛ SET КОД_ДОЛЖНОСТИ=1 WHERE КОД_ПЕРСОНАЛА=1");
    Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1 WHERE КОД_КЛЮЧА=1");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "НАИМЕНОВАНИЕ) VALUES (5, 1, 1, 1, 1, 12, 'Склад')");
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "НАИМЕНОВАНИЕ) VALUES (6, 1, 1, 1, 1, 3, 'Офис')");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (5, 1)");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (6, 1)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) "
        "VALUES (3, 1, 1, 1, 1, 3, 3)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР_ЗОНЫ) "
        "VALUES (4, 1, 1, 1, 1, 4)");
    Exec(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, "
        "ХАРАКТЕРИСТИКА) VALUES (5, 1, 1, 1, 0, 1, 5, '  Тамбур  ')");
    Exec(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
        "КОД_РЕЖИМА) VALUES (2, 1, 1, 1, 1, 2, 1)");
    Exec(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, КОД_РЕЖИМА) "
        "VALUES (3, 1, 1, 1, 9, 1)");
  }
  void TearDown() override {
    print::Printer().Discard();
    print::Printer().SetMetrics({});
    TreeDbTest::TearDown();
  }

  void Select(int classId, std::int32_t code, std::int32_t type = 0) {
    core::SharedState& s = core::Shared();
    s.CurrentClassId = classId;
    s.CurrentSelection(model::sel::Code, classId) = code;
    s.CurrentSelection(model::sel::Type, classId) = type;
  }

  // The rows of a query, each as its cells joined by "|".
  std::vector<std::string> Rows(const std::string& sql, const std::vector<db::Value>& params = {}) {
    std::vector<std::string> rows;
    for (db::Recordset rs = db().OpenRecordset(sql, params); !rs.Eof(); rs.MoveNext()) {
      std::string row;
      for (int i = 0; i < rs.FieldCount(); ++i) row += (i ? "|" : "") + rs[i].ToText();
      rows.push_back(row);
    }
    return rows;
  }

  // The texts the last document drew, in order.
  static std::vector<QString> Texts() {
    std::vector<QString> texts;
    for (const print::Operation& op : print::Printer().Log())
      if (op.kind == print::Operation::Kind::Text) texts.push_back(op.text);
    return texts;
  }
  static bool Drew(const QString& text) {
    for (const QString& t : Texts())
      if (t == text) return true;
    return false;
  }
};

}  // namespace vx::reports::testing
