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
#include "shell/main_window_fixture.h"
#include "tree/context_menu.h"
#include "tree/context_services.h"
#include "tree/fsubtree.h"
#include "tree/ftree.h"
#include "tree/tree_fixture.h"

namespace vx::shell::testing {

class DispatchTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (!HasFatalFailure()) ExpandAll();
  }
  void Prepare() override { tree::RegisterSubTreeForm(); }
  void TearDown() override {
    Dialogs() = {};
    MainWindowTest::TearDown();
  }

 public:
  using MainWindowTest::One;
  using MainWindowTest::view;
  using TreeDbTest::db;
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
    Click(key, Qt::RightButton);
    if (::testing::Test::HasFatalFailure()) return;
    QAction* item = main_->MenuItem("MContext", index);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible()) << key.toStdString() << " " << index;
    item->trigger();
    QApplication::processEvents();
  }
  long Count(const std::string& tableAndWhere) { return One("SELECT Count(*) FROM " + tableAndWhere).ToLong(); }
  bool Has(const QString& key) { return view().Find(key) != nullptr; }
  QString Selected() { return view().SelectedNode() ? view().SelectedNode()->Key() : QString(); }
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
