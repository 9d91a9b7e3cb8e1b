// Blocking, unblocking and deleting keys from the context menu, with the
// panel-marks listener the program installs (it refreshes the panel's node)
// and the reminder on: each panel that holds one of the operation's keys is
// marked in the operation's transaction and then told of and reminded of
// once, however many of its keys the operation changed; the tree shows the
// keys as they now are.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "library/panel_marks.h"
#include "shell/dispatch_fixture.h"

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

}  // namespace
}  // namespace vx::shell
