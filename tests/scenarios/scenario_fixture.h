#pragma once
// The tree's small configuration (tree_fixture.h) made ready for scenarios:
// panel 2's display unit (block 3) at version 3, its relay block 4 with
// output numbers 1 to 4 (a relay and a control-line row each), device 1
// (factory type 1, "Дентар") on outputs 3 and 4 with its three function
// instances: 1 "Оповещение" (states 1 to 3, all relay-commanded), 2
// "Трансляция" (states 4 to 6, 5 not commanded), 3 "Состояние" (not
// automatic). Operator command 1 "Пуск" (number 2, scenario type 3) has no
// reactions. A main window's MDI area holds the cards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <memory>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "forms/card_registry.h"
#include "platform/db/recordset.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"
#include "tree/tree_fixture.h"

namespace vx::scenarios::testing {

class ScenarioDbTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (HasFatalFailure()) return;
    tree::InstallContextServices();
    RelayBlockOfPanel2(3);
    Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (1, 1, 1, 1)");
    Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (2, 1, 2, 6)");
    Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ) VALUES (3, 1, 3)");
    core::Shared().ReminderSetting = true;  // no reminder window after a mark
    ui::RegisterForm("FReminding", [] {
      auto* w = new QWidget;
      w->setObjectName("FReminding");
      return w;
    });
  }
  void TearDown() override {
    ui::UnloadAllForms();
    ui::SetMdiArea(nullptr);
    host_.reset();
    forms::ClearCardForms();
    TreeDbTest::TearDown();
  }
  void ShowHost() {
    host_ = std::make_unique<QMainWindow>();
    area_ = new QMdiArea(host_.get());
    host_->setCentralWidget(area_);
    host_->resize(1000, 760);
    ui::SetMdiArea(area_);
    host_->show();
  }
  long Long(const std::string& sql) {
    db::Recordset rs = db().OpenRecordset(sql);
    return rs.Eof() || rs.Get(0).IsNull() ? 0 : static_cast<long>(rs.Get(0).ToLong());
  }
  std::vector<long> Keys(const std::string& sql) {
    std::vector<long> out;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) out.push_back(rs.Get(0).ToLong());
    return out;
  }
  std::vector<std::string> Texts(const std::string& sql, int field = 0) {
    std::vector<std::string> out;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext())
      out.push_back(rs.Get(field).IsNull() ? std::string() : rs.Get(field).ToText());
    return out;
  }
  // A scenario of panel `panel` with a number (event 0: an operator command).
  long AddScenario(long panel, long number, long type = 3, long event = 0, const std::string& name = "С") {
    db().Execute(
        "INSERT INTO СИТУАЦИЯ (КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, "
        "УПРАВЛЕНИЕ) VALUES (0, ?, ?, ?, ?, ?, 1)",
        {db::Value(static_cast<long long>(event)), db::Value(static_cast<long long>(number)), db::Value(name),
         db::Value(static_cast<long long>(panel)), db::Value(static_cast<long long>(type))});
    return Long("SELECT Max(КОД_СИТУАЦИИ) FROM СИТУАЦИЯ");
  }
  long AddReaction(long scenario, long function, long state, long delay) {
    Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (" +
         std::to_string(scenario) + ", " + std::to_string(function) + ", " + std::to_string(state) + ", " +
         std::to_string(delay) + ")");
    return Long("SELECT Max(КОД_РЕАКЦИИ) FROM РЕАКЦИЯ");
  }
  void Shot(const char* name) {
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
      QApplication::processEvents();
      host_->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
  }

  std::unique_ptr<QMainWindow> host_;
  QMdiArea* area_ = nullptr;
};

}  // namespace vx::scenarios::testing
