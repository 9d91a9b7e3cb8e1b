// Blocking, unblocking and deleting keys from the context menu, with the
// panel-marks listener the program installs (it refreshes the panel's node)
// and the reminder on: each panel that holds one of the operation's keys is
// marked in the operation's transaction and then told of and reminded of
// once, however many of its keys the operation changed; the tree shows the
// keys as they now are.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/statement_trace.h"
#include "library/panel_marks.h"
#include "shell/dispatch_fixture.h"
#include "tree/tree_engine.h"

namespace vx::shell {
namespace {

using testing::DispatchTest;
namespace k = testing;

const QString kEmployee = QStringLiteral("Q2000000100000020000001");

class KeyMarksOnce : public DispatchTest {
 protected:
  // Employee 1 holds keys 1 to 3 of the configuration and twelve more: four
  // on each of panels 1 and 2 and on a third panel of site 1 (panel 4).
  void Prepare() override {
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (4, 1, 8, 3)");
    int code = 10;
    for (int panel : {1, 2, 4})
      for (int n = 0; n < 4; ++n, ++code)
        Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (" +
             std::to_string(code) + ", 1, " + std::to_string(panel) + ", 2, " + std::to_string(code) + ")");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 10)");
    Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1");
  }
  void SetUp() override {
    DispatchTest::SetUp();
    if (HasFatalFailure()) return;
    core::Shared().ReminderSetting = false;
    // As the program: the panel's node is refreshed whenever a mark is set.
    library::SetPanelMarksListener([this](std::int32_t panel) {
      told_.push_back(panel);
      tree::RefreshTree(tree::RefreshKind::Refresh, model::cls::Panel, panel, 1, 0, false);
    });
  }
  void TearDown() override {
    library::SetPanelMarksListener({});
    DispatchTest::TearDown();
  }

  // The command on the node, its question answered OK; the panels told of
  // and the reminders shown.
  void RunAnswered(const QString& key, int command) {
    told_.clear();
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbOK);
    ui::ModalScript modal;
    Run(key, command);
    EXPECT_EQ(boxes.Shown().size(), 1u) << boxes.Shown().back().text.toStdString();
    reminders_ = static_cast<int>(modal.Shown().count(QStringLiteral("FReminding")));
  }
  std::map<std::int32_t, int> ToldPerPanel() const {
    std::map<std::int32_t, int> per;
    for (std::int32_t panel : told_) ++per[panel];
    return per;
  }
  QColor ColourOf(const QString& key) { return view().Node(key)->ForeColor(); }

  // The tree a fresh tree window builds from the data now, every node
  // opened; the tree under test stays the program's tree.
  std::vector<std::string> FreshTree() {
    ui::KeyedTreeView* mine = &view();
    auto* fresh = new tree::FTree;  // its tree is tree 1 while it lives
    fresh->resize(600, 900);
    fresh->LoadTreeArray();
    ui::KeyedTreeView& built = *fresh->MainTree(1);
    for (bool opened = true; opened;) {
      opened = false;
      std::function<void(ui::TreeNode*)> walk = [&](ui::TreeNode* n) {
        if (!n->ChildNodes().empty() && !n->Expanded()) {
          n->SetExpanded(true);
          opened = true;
        }
        for (ui::TreeNode* c : n->ChildNodes()) walk(c);
      };
      for (ui::TreeNode* r : built.RootNodes()) walk(r);
    }
    std::vector<std::string> dump = tree::testing::Dump(built);
    delete ui::WindowFrame(fresh);
    tree::RegisterTreeControl(1, mine);
    tree::State().CurrentTree = mine;
    return dump;
  }

  std::vector<std::int32_t> told_;
  int reminders_ = 0;
};

TEST_F(KeyMarksOnce, BlockingAnEmployeesKeysOnThreePanelsTellsAndRemindsOfEachPanelOnce) {
  ASSERT_EQ(Count("КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=1"), 15);
  RunAnswered(kEmployee, model::cmd::Block);
  EXPECT_EQ(Count("КЛЮЧИ WHERE БЛОКИРОВКА=True"), 15);
  EXPECT_EQ(Count("Journal WHERE B=8 AND D=9 AND C=1"), 15);  // one journal row a key
  EXPECT_EQ(Count("ПРИБОР WHERE ЗАПИСЬ=1 AND КОД_ПРИБОРА IN (1,2,4)"), 3);
  EXPECT_EQ(ToldPerPanel(), (std::map<std::int32_t, int>{{1, 1}, {2, 1}, {4, 1}}));
  EXPECT_EQ(reminders_, 3);
  // Every key shows grey wherever it stands, the panels red.
  for (const char* key : {"J2000000100000010000001", "J2000000100000010000013", "J2000000100000020000017",
                          "J2000000100000040000021", "E20000001000000100000010000010"})
    EXPECT_EQ(ColourOf(key), QColor(128, 128, 128)) << key;
  for (const char* panel : {"B200000010000001", "B200000010000002", "B200000010000004"})
    EXPECT_EQ(ColourOf(panel), QColor(192, 0, 0)) << panel;

  RunAnswered(kEmployee, model::cmd::Unblock);
  EXPECT_EQ(Count("КЛЮЧИ WHERE БЛОКИРОВКА=True"), 0);
  EXPECT_EQ(ToldPerPanel(), (std::map<std::int32_t, int>{{1, 1}, {2, 1}, {4, 1}}));
  EXPECT_EQ(reminders_, 3);
  EXPECT_EQ(ColourOf("J2000000100000040000021"), QColor(0, 0, 0));
}

TEST_F(KeyMarksOnce, BlockingOrDeletingOneKeyTellsAndRemindsOfItsPanelOnce) {
  RunAnswered("J2000000100000010000010", model::cmd::Block);
  EXPECT_EQ(ToldPerPanel(), (std::map<std::int32_t, int>{{1, 1}}));
  EXPECT_EQ(reminders_, 1);
  EXPECT_EQ(ColourOf("J2000000100000010000010"), QColor(128, 128, 128));
  EXPECT_EQ(ColourOf("E20000001000000100000010000010"), QColor(128, 128, 128));

  RunAnswered("J2000000100000010000010", model::cmd::Delete);
  EXPECT_EQ(Count("КЛЮЧИ WHERE КОД_КЛЮЧА=10"), 0);
  EXPECT_EQ(ToldPerPanel(), (std::map<std::int32_t, int>{{1, 1}}));
  EXPECT_EQ(reminders_, 1);
  EXPECT_FALSE(Has("J2000000100000010000010"));
  EXPECT_FALSE(Has("E20000001000000100000010000010"));
  EXPECT_TRUE(Has("J2000000100000010000011"));
  EXPECT_EQ(view().Node("J100000010000001")->Text(), QStringLiteral("Ключи (5)"));
}

// After every key command, in any order, the shown tree holds what a
// fresh build of the data holds: the same nodes under the same keys, with
// the same texts, colours and tags. Key 14 of panel 2 also stands under a
// partition of panel 1.
TEST_F(KeyMarksOnce, EveryKeyCommandLeavesTheTreeAsAFreshBuildOfTheDataShowsIt) {
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 14)");
  view().Clear();
  tree_->LoadTreeArray();
  ExpandAll();
  ASSERT_TRUE(Has("E20000001000000100000010000014"));
  const struct {
    const char* what;
    QString node;
    int command;
  } steps[] = {
      {"a key blocked", "J2000000100000010000010", model::cmd::Block},
      {"the employee's keys blocked", kEmployee, model::cmd::Block},
      {"a key unblocked", "J2000000100000020000014", model::cmd::Unblock},
      {"a key deleted", "J2000000100000010000011", model::cmd::Delete},
      {"the employee's keys unblocked", kEmployee, model::cmd::Unblock},
      {"a key of two panels deleted", "J2000000100000020000014", model::cmd::Delete},
      {"a blocked key deleted", "J2000000100000010000010", model::cmd::Delete},
  };
  for (const auto& step : steps) {
    if (step.command == model::cmd::Delete && step.node == "J2000000100000010000010")
      RunAnswered(step.node, model::cmd::Block);
    RunAnswered(step.node, step.command);
    EXPECT_EQ(tree::testing::Dump(view()), FreshTree()) << step.what;
  }
  EXPECT_FALSE(Has("E20000001000000100000010000014"));
}

// A command refreshes the panels it changed, and then tells of each
// panel's changed mark after its refresh: the listener's refresh of the
// panel, asked with nothing changed since, reads nothing. Any change in
// between (a write, a node changed by hand) has the refresh made.
TEST_F(KeyMarksOnce, TheListenersRefreshAfterAKeyCommandReadsNothing) {
  std::vector<int> read;
  library::SetPanelMarksListener([this, &read](std::int32_t panel) {
    told_.push_back(panel);
    fixtures::StatementTrace trace(db());
    tree::RefreshTree(tree::RefreshKind::Refresh, model::cls::Panel, panel, 1, 0, false);
    int statements = 0;
    for (const std::string& text : trace.texts)
      if (text.rfind("PRAGMA", 0) != 0) ++statements;
    read.push_back(statements);
  });
  for (const auto& [node, command] :
       std::vector<std::pair<QString, int>>{{"J2000000100000010000010", model::cmd::Block},
                                            {kEmployee, model::cmd::Block},
                                            {kEmployee, model::cmd::Unblock},
                                            {"J2000000100000010000011", model::cmd::Delete}}) {
    read.clear();
    RunAnswered(node, command);
    ASSERT_FALSE(read.empty()) << node.toStdString();
    EXPECT_EQ(read, std::vector<int>(read.size(), 0)) << node.toStdString() << " " << command;
  }
  // The same refresh after a write, and after a node was changed by hand,
  // is made, and brings the tree in line.
  const auto refresh = [this] {
    fixtures::StatementTrace trace(db());
    tree::RefreshTree(tree::RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
    return trace.statements;
  };
  refresh();
  EXPECT_LE(refresh(), 2) << "only the marks are read";
  Exec("UPDATE КЛЮЧИ SET БЛОКИРОВКА=True WHERE КОД_КЛЮЧА=12");
  EXPECT_GT(refresh(), 2);
  EXPECT_EQ(ColourOf("J2000000100000010000012"), QColor(128, 128, 128));
  view().Node("J2000000100000010000012")->SetForeColor(QColor(0, 0, 0));
  EXPECT_GT(refresh(), 2);
  EXPECT_EQ(ColourOf("J2000000100000010000012"), QColor(128, 128, 128));
  view().Remove("J2000000100000010000012");
  EXPECT_GT(refresh(), 2);
  EXPECT_TRUE(Has("J2000000100000010000012"));
}

}  // namespace
}  // namespace vx::shell
