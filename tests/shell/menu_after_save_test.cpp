// The tree's context menu around a card save: the save disables the main
// window for its while and keeps the lock of its menus, but leaves every
// context-menu item as the rules of the next clicked node make it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <string>
#include <vector>

#include "editors/cfobject.h"
#include "model/commands.h"
#include "shell/main_window_fixture.h"
#include "tree/context_menu.h"

namespace vx::shell {
namespace {

// Panel 3 of site 2 is a type-11 panel of no version; panel 4 a type-17
// panel, panel 5 a type-11 panel of version 3; panel 2 of site 1 is of
// type 10.
const QString kType10 = "B200000010000002", kType11 = "B200000020000003", kType17 = "B200000020000004",
              kType11v3 = "B200000020000005";

class MenuAfterSave : public testing::MainWindowTest {
 protected:
  void Prepare() override {
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (4, 2, 17, 6)");
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ) VALUES (5, 2, 11, 7, 3)");
  }
  // Every item of the context menu and of its export submenu: "" hidden,
  // its caption when enabled, "(caption)" when disabled.
  std::vector<std::string> MenuState() {
    std::vector<QAction*> items;
    for (int index : tree::kContextIndices) items.push_back(main_->MenuItem("MContext", index));
    for (model::CommandId id : {model::command::ExportToKey, model::command::ExportToProgrammer,
                                model::command::ExportThroughPort, model::command::ExportToFile})
      items.push_back(main_->MenuItem(QString::fromUtf8(id.name.data(), static_cast<qsizetype>(id.name.size()))));
    std::vector<std::string> out;
    for (QAction* a : items) {
      if (!a) {
        out.push_back("<missing>");
        continue;
      }
      const std::string text = a->text().toStdString();
      out.push_back(!a->isVisible() ? "" : a->isEnabled() ? text : "(" + text + ")");
    }
    return out;
  }
  // Edit, a new name and Apply on the site card, then OK.
  void SaveTheSiteCard(const QString& name) {
    ClickOn("A20000001", Qt::LeftButton);
    auto* card = ui::FindForm<editors::CFObject>();
    ASSERT_NE(card, nullptr);
    card->StandartButton(3)->click();
    card->TBName->setText(name);
    ASSERT_TRUE(card->StandartButton(2)->isEnabled());
    card->StandartButton(2)->click();
    EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=1").ToText(), name.toStdString());
    // The card is still being edited: the main window's menus stay locked.
    EXPECT_FALSE(main_->MenuItem("MFile")->isEnabled());
    card->StandartButton(1)->click();
    QApplication::processEvents();
    EXPECT_TRUE(main_->MenuItem("MFile")->isEnabled());
  }
};

TEST_F(MenuAfterSave, EveryItemIsWhatItsRulesGiveAfterACardSave) {
  struct Case {
    QString panel;
    const char* port;
  };
  const Case cases[] = {{kType11, "через COM-порт"}, {kType17, "через СОМ-порт"}, {kType11v3, "через USB"}};
  int saves = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel.toStdString());
    // The menu of a type-10 panel hides the port item; then the panel's own.
    ClickOn(kType10, Qt::RightButton);
    ClickOn(c.panel, Qt::RightButton);
    const std::vector<std::string> unsaved = MenuState();
    // The same around a save.
    ClickOn(kType10, Qt::RightButton);
    SaveTheSiteCard(QStringLiteral("Склад ") + QString::number(++saves));
    ClickOn(c.panel, Qt::RightButton);
    EXPECT_EQ(MenuState(), unsaved);
    QAction* port = main_->MenuItem("MexportPort");
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->isVisible());
    EXPECT_TRUE(port->isEnabled());
    EXPECT_EQ(port->text().toStdString(), c.port);
    if (QMenu* submenu = main_->MenuItem("MContext", model::cmd::Export)->menu()) {
      submenu->popup(QPoint(100, 100));
      Shot("export-" + c.panel, submenu);
      submenu->hide();
    }
    // The type-10 panel after the save is as its rules give too.
    ClickOn(kType10, Qt::RightButton);
    QAction* key = main_->MenuItem("MExportKey");
    EXPECT_TRUE(key->isVisible());
    EXPECT_FALSE(key->isEnabled());  // the panel has an executive device
    EXPECT_FALSE(port->isVisible());
  }
}

}  // namespace
}  // namespace vx::shell
