#pragma once
// The main window with the real tree window, the context menu and the
// dispatcher wired as the program wires them, on the tree tests' small
// configuration; every node of the main tree loaded.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "forms/card_registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "shell/context_actions.h"
#include "shell/context_commands.h"
#include "shell/fmain.h"
#include "tree/context_menu.h"
#include "tree/context_services.h"
#include "tree/fsubtree.h"
#include "tree/ftree.h"
#include "tree/tree_fixture.h"

namespace vx::shell::testing {

class DispatchTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    ui::RegisterForm("FSplash", [] { return static_cast<QWidget*>(nullptr); });
    tree::RegisterTreeForm();
    tree::RegisterSubTreeForm();
    tree::InstallContextServices();
    core::Shared().TreeForm = "FTree";
    core::Shared().ReminderSetting = true;
    db().DeleteQueryDef(tree::kTree1Name);
    tree::State().TreeQueries[1].clear();
    main_ = ui::LoadForm<FMain>();
    ASSERT_NE(main_, nullptr);
    main_->resize(1400, 1000);
    main_->show();
    QApplication::processEvents();
    tree_ = ui::FindForm<tree::FTree>();
    ASSERT_NE(tree_, nullptr);
    const tree::MenuItemFn menuItem = [this](const QString& n, int i) { return main_->MenuItem(n, i); };
    tree::WireContextMenu(menuItem, commands_);
    RegisterContextCommands(commands_, menuItem);
    main_->ResolveCommands(commands_);
    tree::Hooks().ContextMenu = [this](const QPoint&) {
      tree::BuildContextMenu([this](const QString& n, int i) { return main_->MenuItem(n, i); });
    };
    tree_->LoadTreeArray();
    ExpandAll();
  }
  void TearDown() override {
    Dialogs() = {};
    tree::Hooks() = {};
    ui::UnloadAllForms();
    forms::ClearCardForms();
    TreeDbTest::TearDown();
  }


 public:
  using TreeDbTest::db;
  ui::KeyedTreeView& view() { return *tree_->MainTree(1); }
  // Opens every node until nothing new loads.
  void ExpandAll() {
    for (int round = 0; round < 8; ++round) {
      bool opened = false;
      std::function<void(ui::TreeNode*)> walk = [&](ui::TreeNode* n) {
        if (!n->ChildNodes().empty() && !n->Expanded()) {
          n->SetExpanded(true);
          opened = true;
        }
        for (ui::TreeNode* c : n->ChildNodes()) walk(c);
      };
      for (ui::TreeNode* r : view().RootNodes()) walk(r);
      QApplication::processEvents();
      if (!opened) break;
    }
  }
  // A right click on the node (the context of the menu) and the menu item.
  void Run(const QString& key, int index) {
    ui::TreeNode* node = view().Node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    node->EnsureVisible();
    view().SetSelectedNode(node);
    QApplication::processEvents();
    const QRect r = view().visualItemRect(node);
    tree_->MainTree_MouseUp(1, Qt::RightButton, QPoint(r.left() + 30, r.center().y()));
    QAction* item = main_->MenuItem("MContext", index);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible()) << key.toStdString() << " " << index;
    item->trigger();
    QApplication::processEvents();
  }
  db::Value One(const std::string& sql) {
    db::Recordset rs = db().OpenRecordset(sql);
    return rs.Eof() ? db::Value() : rs[0];
  }
  long Count(const std::string& tableAndWhere) { return One("SELECT Count(*) FROM " + tableAndWhere).ToLong(); }
  bool Has(const QString& key) { return view().Find(key) != nullptr; }
  QString Selected() { return view().SelectedNode() ? view().SelectedNode()->Key() : QString(); }

  core::CommandRegistry commands_;
  FMain* main_ = nullptr;
  tree::FTree* tree_ = nullptr;
  ui::MessageBoxScript boxes_;
};

// Node keys of the fixture.
inline const QString kSite1 = "A20000001", kSite2 = "A20000002";
inline const QString kPanel1 = "B200000010000001", kPanel2 = "B200000010000002";
inline const QString kBlock4 = "M2000000100000020000004";
inline const QString kDevice1 = "N20000001000000200000040000001";
inline const QString kReactionZone4 = "Y20000001000000200000030000004";
inline const QString kCommand1 = "K20000001000000200000030000001";
inline const QString kPartition1 = "C2000000100000010000001";
inline const QString kZone1 = "D2000000100000010000001";
inline const QString kKey1 = "J2000000100000010000001";
inline const QString kKey2 = "J2000000100000010000002";

}  // namespace vx::shell::testing
