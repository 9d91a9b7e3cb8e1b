// The tree's context menu: the items, captions and enablement that the
// ClassesMenu rows give each node, the export submenu by panel type and
// version, the rules of the counter, and the wiring to the tree's right
// click and to the commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <map>
#include <memory>
#include <set>

#include "core/shared_state.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/context_menu.h"
#include "tree/ftree.h"
#include "tree/tree_engine.h"
#include "tree_fixture.h"

namespace vx::tree {
namespace {

using testing::TreeDbTest;

// The main window's menu MEdit as the form defines it: MContext items all
// hidden but 30, the export submenu under 10, the schedules under 21, and
// the programming menu of type-11 panels.
class FakeMenus {
 public:
  FakeMenus() : edit_(new QMenu(QStringLiteral("Редактирование"))), olmin_(new QMenu) {
    const std::map<int, QString> captions = {{1, "Добавить"},
                                             {2, "Добавить сотрудника"},
                                             {3, "Редактировать"},
                                             {5, "Копировать"},
                                             {8, "Блокировать"},
                                             {9, "Разблокировать"},
                                             {10, "Экспорт"},
                                             {14, "Удалить"},
                                             {15, "Печать"},
                                             {16, "Журнал администратора"},
                                             {21, "Расписание доступа"},
                                             {23, "Журнал событий"},
                                             {24, "Очистить журнал событий"}};
    for (int index : kContextIndices) {
      QAction* a = nullptr;
      if (index == 10 || index == 21) {
        QMenu* sub = edit_->addMenu(captions.at(index));
        a = sub->menuAction();
        const char* const* names = index == 10 ? kExport : kSchedule;
        const char* const* texts = index == 10 ? kExportText : kScheduleText;
        for (int i = 0; i < (index == 10 ? 4 : 3); ++i) items_[{names[i], -1}] = sub->addAction(texts[i]);
      } else {
        a = edit_->addAction(captions.count(index) ? captions.at(index) : QString());
      }
      a->setVisible(index == 30);
      items_[{"MContext", index}] = a;
    }
    items_[{"MEdit", -1}] = edit_->menuAction();
    items_[{"MExportOlminCom", -1}] = olmin_->addAction(QStringLiteral("через СОМ-порт"));
  }
  QAction* Item(const QString& name, int index) const {
    auto it = items_.find({name.toStdString(), index});
    return it == items_.end() ? nullptr : it->second;
  }
  MenuItemFn Lookup() const {
    return [this](const QString& name, int index) { return Item(name, index); };
  }
  QAction* Context(int index) const { return Item("MContext", index); }
  // The visible MContext items, "caption" for enabled and "(caption)" for
  // disabled ones, by index.
  std::map<int, std::string> Shown() const {
    std::map<int, std::string> out;
    for (int index : kContextIndices) {
      QAction* a = Context(index);
      if (!a->isVisible()) continue;
      const std::string text = a->text().toStdString();
      out[index] = a->isEnabled() ? text : "(" + text + ")";
    }
    return out;
  }
  QMenu* Edit() const { return edit_.get(); }

  static constexpr const char* kExport[] = {"MExportKey", "MExportUSB", "MexportPort", "MExportFL"};
  static constexpr const char* kExportText[] = {"в ключ", "в программатор", "через СОМ-порт", "в файл"};
  static constexpr const char* kSchedule[] = {"MSheduleDate", "MSheduleHolyday", "MSheduleWeek"};
  static constexpr const char* kScheduleText[] = {"на дату", "праздничное", "недельное"};

 private:
  std::unique_ptr<QMenu> edit_, olmin_;
  std::map<std::pair<std::string, int>, QAction*> items_;
};

class ContextMenuTest : public TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    core::Shared().CurrentTreeIndex = 1;
    Hooks() = {};
  }
  void TearDown() override {
    Hooks() = {};  // they refer to this test's menus
    TreeDbTest::TearDown();
  }
  // The selection of a panel's record node.
  void SelectPanel(int code, int type) {
    auto& s = core::Shared();
    s.CurrentClassId = model::cls::Panel;
    State().CurrentNodeKind = kRecordNode;
    s.CurrentSelection(model::sel::Code, model::cls::Panel) = code;
    s.CurrentSelection(model::sel::Type, model::cls::Panel) = type;
  }
  // The export items: "" hidden, the caption when visible and enabled,
  // "(caption)" when visible and disabled.
  std::vector<std::string> Export(const FakeMenus& m) {
    std::vector<std::string> out;
    for (const char* name : FakeMenus::kExport) {
      QAction* a = m.Item(name, -1);
      const std::string text = a->text().toStdString();
      out.push_back(!a->isVisible() ? "" : a->isEnabled() ? text : "(" + text + ")");
    }
    return out;
  }
  FakeMenus menus_;
};

TEST_F(ContextMenuTest, ThePanelsExportItemsFollowItsTypeAndVersion) {
  struct Case {
    int type;
    const char* version;  // "NULL" for none
    bool highKey, device;
    std::vector<std::string> items;  // key, programmer, COM, file
    std::set<int> extra;             // further visible items besides 3, 5, 10, 14, 15, 16
  };
  const Case cases[] = {
      {8, "NULL", false, false, {"в ключ", "в программатор", "", ""}, {25}},
      {14, "1", true, true, {"в ключ", "в программатор", "", ""}, {25}},
      {10, "3", false, false, {"в ключ", "в программатор", "", "в файл"}, {25}},
      {10, "2", false, false, {"в ключ", "в программатор", "", ""}, {25}},
      {10, "NULL", false, false, {"в ключ", "в программатор", "", ""}, {25}},
      {10, "3", false, true, {"(в ключ)", "(в программатор)", "", "в файл"}, {25}},
      {10, "3", true, false, {"(в ключ)", "(в программатор)", "", "в файл"}, {25}},
      {22, "1", true, false, {"(в ключ)", "(в программатор)", "", "в файл"}, {25}},
      {22, "1", false, true, {"в ключ", "в программатор", "", "в файл"}, {25}},
      {11, "3", false, false, {"", "", "через USB", ""}, {21, 23, 24}},
      {11, "2", false, false, {"", "", "через COM-порт", ""}, {21, 23, 24}},
      {11, "NULL", false, false, {"", "", "через COM-порт", ""}, {21, 23, 24}},
      {17, "5", false, false, {"", "в программатор", "через СОМ-порт", ""}, {23}},
  };
  int code = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " v" + c.version + (c.highKey ? " key 256" : "") +
                 (c.device ? " device" : ""));
    FakeMenus m;
    ++code;
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ) VALUES (" +
         std::to_string(code) + ", 1, " + std::to_string(c.type) + ", " + std::to_string(code) + ", " + c.version +
         ")");
    if (c.highKey)
      Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (" +
           std::to_string(code) + ", 1, " + std::to_string(code) + ", 2, 256)");
    if (c.device) {
      Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (" +
           std::to_string(code) + ", 1, " + std::to_string(code) + ", 12, 1)");
      Exec(
          "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА) "
          "VALUES (" +
          std::to_string(code) + ", " + std::to_string(code) + ", 1, 1, " + std::to_string(code) + ")");
    }
    SelectPanel(code, c.type);
    ASSERT_TRUE(BuildContextMenu(m.Lookup()));
    EXPECT_EQ(Export(m), c.items);
    std::set<int> visible;
    for (const auto& [index, text] : m.Shown()) visible.insert(index);
    std::set<int> expected = {3, 5, 10, 14, 15, 16};
    expected.insert(c.extra.begin(), c.extra.end());
    EXPECT_EQ(visible, expected);
    if (c.type == 11) {
      EXPECT_EQ(m.Item("MExportOlminCom", -1)->text(), m.Item("MexportPort", -1)->text());
    }
  }
}

// The port item of the export submenu is set by the panel's own rules
// whatever menu was built before on the same items: the caption of a type-11
// panel of version 3 does not carry over to a type-17 panel, and an item
// that something else greyed while it was hidden shows enabled again.
TEST_F(ContextMenuTest, ThePortItemFollowsItsPanelWhateverMenuCameBefore) {
  // Panels 101 (type 11, version 3), 102 (11, version 2), 103 (10, version 3),
  // 104 (17), 105 (8).
  const std::vector<std::tuple<int, int, const char*>> panels = {
      {101, 11, "3"}, {102, 11, "2"}, {103, 10, "3"}, {104, 17, "NULL"}, {105, 8, "NULL"}};
  for (const auto& [code, type, version] : panels)
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ) VALUES (" +
         std::to_string(code) + ", 1, " + std::to_string(type) + ", " + std::to_string(code) + ", " + version + ")");
  struct Next {
    int code, type;
    std::vector<std::string> items;  // key, programmer, COM, file
  };
  const Next next[] = {
      {104, 17, {"", "в программатор", "через СОМ-порт", ""}},
      {101, 11, {"", "", "через USB", ""}},
      {102, 11, {"", "", "через COM-порт", ""}},
  };
  for (const auto& [before, beforeType, v] : panels)
    for (bool greyed : {false, true})
      for (const Next& n : next) {
        SCOPED_TRACE("after panel " + std::to_string(before) + (greyed ? ", the port item greyed" : "") + ": panel " +
                     std::to_string(n.code));
        FakeMenus m;
        SelectPanel(before, beforeType);
        ASSERT_TRUE(BuildContextMenu(m.Lookup()));
        if (greyed)
          for (const char* name : FakeMenus::kExport) m.Item(name, -1)->setEnabled(false);
        SelectPanel(n.code, n.type);
        ASSERT_TRUE(BuildContextMenu(m.Lookup()));
        EXPECT_EQ(Export(m), n.items);
      }
  // The design caption, with Cyrillic С, О, М.
  FakeMenus m;
  SelectPanel(101, 11);
  ASSERT_TRUE(BuildContextMenu(m.Lookup()));
  SelectPanel(104, 17);
  ASSERT_TRUE(BuildContextMenu(m.Lookup()));
  EXPECT_EQ(m.Item("MexportPort", -1)->text(),
            QString::fromUtf16(u"\u0447\u0435\u0440\u0435\u0437 \u0421\u041E\u041C-\u043F\u043E\u0440\u0442"));
}

TEST_F(ContextMenuTest, ARightClickOnEachClassesNodeShowsItsItems) {
  RegisterTreeForm();
  FTree* window = ui::LoadForm<FTree>();
  ASSERT_NE(window, nullptr);
  window->resize(500, 2000);
  window->show();
  window->LoadTreeArray();
  ui::KeyedTreeView& tree = *window->MainTree(1);
  tree.Node("A20000001")->SetExpanded(true);
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=3 WHERE КОД_ПРИБОРА=2");
  int popups = 0;
  core::CommandRegistry commands;
  WireContextMenu(menus_.Lookup(), commands);
  const MenuItemFn lookup = menus_.Lookup();
  Hooks().ContextMenu = [&](const QPoint&) { popups += BuildContextMenu(lookup) ? 1 : 0; };
  using Shown = std::map<int, std::string>;
  struct Case {
    const char* key;
    Shown items;
  };
  const Shown edit = {{3, "Редактировать"}, {14, "Удалить"}, {16, "Журнал администратора"}};
  auto with = [&](Shown more, bool remove14 = false) {
    Shown s = edit;
    if (remove14) s.erase(14);
    for (auto& [k, v] : more) s[k] = v;
    return s;
  };
  const Case cases[] = {
      {"A1", {{1, "Добавить объект"}}},
      {"A20000001", with({{15, "Печать карточки объекта"}})},
      {"B10000001", {{1, "Добавить прибор"}}},
      {"B200000010000001", with({{5, "Копировать прибор"},
                                 {10, "Программировать"},
                                 {15, "Печать карточки прибора"},
                                 {25, "Считать из программатора"}})},
      {"B200000010000002", with({{5, "Копировать прибор"},
                                 {10, "Программировать"},
                                 {15, "Печать карточки прибора"},
                                 {25, "Считать из программатора"}})},
      // Blocks and devices have no journal of their own (the journal's
      // component criterion does not list them).
      {"M2000000100000020000004", {{2, "Добавить устройство"}, {3, "Редактировать"}, {14, "Удалить"}}},
      {"M2000000100000020000002", {{3, "Редактировать"}, {14, "Удалить"}}},
      {"N20000001000000200000040000001", {{3, "Редактировать"}, {14, "Удалить"}}},
      {"C2000000100000010000001", edit},
      // A Велорит-16 has no temperature sensor (only the Ольмин has one).
      {"D100000010000001", {{1, "Добавить зону"}}},
      {"D2000000100000010000001", with({{26, "Копировать настройки зоны"}}, true)},
      {"J2000000100000010000001", with({{8, "Блокировать"}, {9, "(Разблокировать)"}})},
      // The site's root division is not deleted; the one under it is.
      {"P200000010000001",
       with({{1, "Добавить подразделение"}, {2, "Добавить сотрудника"}, {3, "Переименовать"}}, true)},
      {"P200000010000002", with({{1, "Добавить подразделение"}, {2, "Добавить сотрудника"}, {3, "Переименовать"}})},
      {"Q2000000100000020000001", with({{8, "(Блокировать ключи)"}, {9, "(Разблокировать ключи)"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ui::TreeNode* node = tree.Find(QString::fromUtf8(c.key));
    ASSERT_NE(node, nullptr);
    node->EnsureVisible();
    tree.SetSelectedNode(node);
    QApplication::processEvents();
    const QRect r = tree.NodeRect(node);
    const int before = popups;
    window->MainTree_MouseUp(1, Qt::RightButton, QPoint(r.left() + 30, r.center().y()));
    EXPECT_EQ(popups, before + 1);
    EXPECT_EQ(menus_.Shown(), c.items);
    EXPECT_FALSE(menus_.Context(30)->isVisible());
  }
  // A modem offers no menu: the empty item stays.
  ui::TreeNode* modem = tree.Find("A20000002");
  modem->SetExpanded(true);
  modem = tree.Find("H2000000200000030000001");
  ASSERT_NE(modem, nullptr);
  tree.SetSelectedNode(modem);
  const int before = popups;
  const QRect r = tree.NodeRect(modem);
  window->MainTree_MouseUp(1, Qt::RightButton, QPoint(r.left() + 30, r.center().y()));
  EXPECT_EQ(popups, before);
  EXPECT_TRUE(menus_.Context(30)->isVisible());
  EXPECT_TRUE(menus_.Shown() == (std::map<int, std::string>{{30, ""}}));
  // Access points come from the panel's mode: their group offers nothing
  // to add, so it shows no menu.
  tree.Find("B200000010000002")->SetExpanded(true);
  ui::TreeNode* points = tree.Find("F100000010000002");
  ASSERT_NE(points, nullptr);
  points->EnsureVisible();
  tree.SetSelectedNode(points);
  QApplication::processEvents();
  const QRect p = tree.NodeRect(points);
  window->MainTree_MouseUp(1, Qt::RightButton, QPoint(p.left() + 30, p.center().y()));
  EXPECT_EQ(popups, before);
  EXPECT_TRUE(menus_.Shown() == (std::map<int, std::string>{{30, ""}}));
  EXPECT_EQ(FirstValue("SELECT Count(*) FROM ClassesMenu WHERE ClassID=20 AND NodeType=1").ToLong(), 0);
}

TEST_F(ContextMenuTest, TheCounterDecidesWhetherAMenuShows) {
  auto& s = core::Shared();
  s.CurrentClassId = 6;  // no shipped rows
  State().CurrentNodeKind = kRecordNode;
  s.CurrentSelection(model::sel::Code, 2) = 1;
  auto row = [&](int index, const char* caption, const char* value, const char* visible) {
    Exec(std::string("INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) "
                     "VALUES (1, 6, 2, ") +
         std::to_string(index) + ", " + caption + ", " + value + ", " + visible + ")");
  };
  // No rows: no menu, the empty item stays.
  EXPECT_FALSE(BuildContextMenu(menus_.Lookup()));
  EXPECT_TRUE(menus_.Context(30)->isVisible());
  // A visible item and one whose enabling query gives no row and whose
  // visibility query gives 0: the count ends at 0.
  row(3, "'А'", "'1'", "'1'");
  row(5, "'Б'", "'SELECT 1 FROM ПРИБОР WHERE КОД_ПРИБОРА=0'", "'SELECT 0'");
  EXPECT_FALSE(BuildContextMenu(menus_.Lookup()));
  EXPECT_TRUE(menus_.Context(3)->isVisible());
  EXPECT_TRUE(menus_.Context(30)->isVisible());
  Exec("DELETE * FROM ClassesMenu WHERE ClassID=6");
  // An enabling query giving 0 counts, disabled; one that gives no row
  // leaves the item's earlier caption and is not counted; Null rules hold.
  menus_.Context(8)->setText("прежний");
  menus_.Context(8)->setEnabled(false);
  row(3, "'Редактировать'", "'SELECT КОД_ТП-8 FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200'", "'1'");
  row(8, "'новый'", "'SELECT 1 FROM ПРИБОР WHERE КОД_ПРИБОРА=0'", "'1'");
  row(9, "'Разблокировать'", "NULL", "NULL");
  EXPECT_TRUE(BuildContextMenu(menus_.Lookup()));
  EXPECT_EQ(menus_.Shown(),
            (std::map<int, std::string>{{3, "(Редактировать)"}, {8, "(прежний)"}, {9, "Разблокировать"}}));
  EXPECT_FALSE(menus_.Context(30)->isVisible());
  // Failures give no menu: a rule that does not run, an empty rule, a Null
  // caption, an index that names no item.
  const char* broken[] = {
      "UPDATE ClassesMenu SET [Value]='SELECT НЕТ FROM НИЧЕГО' WHERE ClassID=6 AND [Index]=3",
      "UPDATE ClassesMenu SET Visible='' WHERE ClassID=6 AND [Index]=3",
      "UPDATE ClassesMenu SET Caption=Null WHERE ClassID=6 AND [Index]=3",
      "UPDATE ClassesMenu SET [Index]=4 WHERE ClassID=6 AND [Index]=3",
  };
  for (const char* sql : broken) {
    SCOPED_TRACE(sql);
    db().BeginTrans();
    Exec(sql);
    EXPECT_FALSE(BuildContextMenu(menus_.Lookup()));
    db().Rollback();
  }
}

TEST_F(ContextMenuTest, AChosenCommandThatIsNotBuiltYetSaysSo) {
  namespace command = model::command;
  core::CommandRegistry commands;
  Hooks() = {};
  // A subsystem that carries one of the commands out may register it
  // before the tree does: its handler wins.
  int printed = 0;
  commands.Register(command::Context(model::cmd::Print), [&] { ++printed; });
  WireContextMenu(menus_.Lookup(), commands);
  // Every item that runs a command has a handler; 10 and 21 open submenus,
  // 30 is empty.
  EXPECT_EQ(commands.Commands().size(), 16u + 7u);
  EXPECT_FALSE(commands.Find(command::Context(10)) || commands.Find(command::Context(21)) ||
               commands.Find(command::Context(30)));
  EXPECT_TRUE(Hooks().ContextMenu && Hooks().SelectCardForm);
  (*commands.Find(command::Context(model::cmd::Print)))();
  EXPECT_EQ(printed, 1);
  ui::MessageBoxScript boxes;
  menus_.Context(14)->setText("Удалить");
  (*commands.Find(command::Context(model::cmd::Delete)))();
  (*commands.Find(command::ExportToFile))();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, CommandNotAvailableText("Удалить"));
  EXPECT_EQ(boxes.Shown()[1].text, CommandNotAvailableText("в файл"));
  EXPECT_EQ(boxes.Shown()[0].icon, ui::vbInformation);
  // The right click pops MEdit's menu up without waiting.
  SelectPanel(1, 8);
  Hooks().ContextMenu(QPoint(10, 10));
  EXPECT_TRUE(menus_.Edit()->isVisible());
  menus_.Edit()->hide();
  Hooks() = {};
}

}  // namespace
}  // namespace vx::tree
