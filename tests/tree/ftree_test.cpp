// The tree window offscreen: the start-up build, the lazy loading on
// expansion, and the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabWidget>

#include "core/shared_state.h"
#include "fixtures/recording_progress.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/ftree.h"
#include "tree/tree_engine.h"
#include "tree_window_fixture.h"

namespace vx::tree {
namespace {

using testing::Dump;
using testing::TreeWindowTest;

class FTreeTest : public TreeWindowTest {
 protected:
  // A progress window that records the steps shown.
  QWidget* NewProgressWindow() override { return new vx::fixtures::RecordingProgressWindow(progress_); }
  ui::KeyedTreeView& main() { return *window_->MainTree(1); }
  // A mouse button released over the middle of a node's row text.
  void ClickOn(const char* key, Qt::MouseButton button) {
    ui::TreeNode* node = main().Node(QString::fromUtf8(key));
    node->EnsureVisible();
    main().SetSelectedNode(node);
    QApplication::processEvents();
    const QRect r = main().NodeRect(node);
    window_->MainTree_MouseUp(1, button, QPoint(r.left() + 30, r.center().y()));
  }

  vx::fixtures::ProgressRecord progress_;
};

TEST_F(FTreeTest, LoadTreeArrayShowsTheSitesAndSelectsTheTopNode) {
  LoadComponentTree();  // what the start-up calls
  EXPECT_EQ(Dump(main()), (std::vector<std::string>{
                              "A1 Объекты *",
                              "  A20000002 Администрация [NoLoaded]",
                              "    B10000002 Приборы",
                              "  A20000001 Склад [NoLoaded]",
                              "    B10000001 Приборы",
                          }));
  EXPECT_EQ(main().SelectedNode()->Key(), QStringLiteral("A1"));
  EXPECT_FALSE(State().InitialTreeLoad);
  EXPECT_EQ(State().TreeQueries[1], "Tree1");
  ASSERT_EQ(db().QueryDefs().size(), 1u);
  EXPECT_EQ(db().QueryDefs()[0].sql, kTree1Sql);
  // A second start makes the query anew.
  window_->LoadTreeArray();
  EXPECT_EQ(main().Count(), 5);
}

TEST_F(FTreeTest, TheStartUpBuildCountsTheSitesOnTheProgressWindow) {
  window_->LoadTreeArray();
  EXPECT_EQ(progress_.maximum, 2);  // one step per site
  ASSERT_EQ(progress_.steps.size(), 2u);
  EXPECT_EQ(progress_.steps[0], "Пожалуйста, подождите. Идет построение дерева компонентов... Объекты : Склад");
  EXPECT_EQ(progress_.finishes, 1);
  EXPECT_FALSE(ui::IsFormLoaded("FSplash"));  // unloaded at the end of the build
}

TEST_F(FTreeTest, ExpandingASiteLoadsItAndExpandingASuspendedGroupReadsItsKeys) {
  window_->LoadTreeArray();
  main().Node("A20000001")->SetExpanded(true);
  EXPECT_EQ(main().Node("A20000001")->Tag(), QString());
  EXPECT_EQ(main().SelectedNode()->Key(), QStringLiteral("A20000001"));
  ui::TreeNode* keys = main().Node("J100000010000001");
  EXPECT_EQ(keys->Tag(), kTagSuspended);
  EXPECT_EQ(keys->Children(), 1);
  keys->SetExpanded(true);
  EXPECT_EQ(keys->Tag(), QString());
  ASSERT_EQ(keys->Children(), 2);
  EXPECT_EQ(keys->ChildAt(1)->Key(), QStringLiteral("J2000000100000010000002"));
  EXPECT_EQ(keys->ChildAt(1)->Text(), QStringLiteral("Ключ 2"));
  EXPECT_EQ(keys->ChildAt(1)->ForeColor(), QColor(128, 128, 128));
  // Keys under a partition: the "#" condition through [Р-К].
  ui::TreeNode* linked = main().Node("E1000000100000010000001");
  linked->SetExpanded(true);
  EXPECT_EQ(linked->Children(), 1);
  EXPECT_EQ(linked->Tag(), QString());
}

TEST_F(FTreeTest, NothingIsLoadedWhileTheStartUpBuildRuns) {
  window_->LoadTreeArray();
  State().InitialTreeLoad = true;
  main().Node("A20000001")->SetExpanded(true);
  State().InitialTreeLoad = false;
  EXPECT_EQ(main().Node("A20000001")->Tag(), kTagNoLoaded);
  EXPECT_EQ(main().Node("A20000001")->Children(), 1);
}

// A card that records the zone current at each of its loads.
class RecordingCard : public QWidget, public ui::FormEvents {
 public:
  explicit RecordingCard(std::vector<int>* loads) : loads_(loads) {}
  void FormLoad() override { loads_->push_back(core::Shared().CurrentSelection(0, model::cls::Zone)); }

 private:
  std::vector<int>* loads_;
};

TEST_F(FTreeTest, ALeftClickOnARecordSetsTheContextAndOpensItsCard) {
  window_->LoadTreeArray();
  main().Node("A20000001")->SetExpanded(true);
  int chosenClass = 0;
  std::vector<int> loads;
  forms::RegisterCardForm("CFZone", [&loads] { return new RecordingCard(&loads); });
  Hooks().SelectCardForm = [&] {
    chosenClass = core::Shared().CurrentClassId;
    return forms::SelectCardForm();
  };
  core::Shared().EditState = model::EditStateKind::StateEdit;
  ClickOn("D2000000100000010000002", Qt::LeftButton);
  auto& s = core::Shared();
  EXPECT_EQ(chosenClass, model::cls::Zone);
  EXPECT_EQ(s.CurrentClassId, model::cls::Zone);
  EXPECT_EQ(s.CurrentSelection(0, model::cls::Zone), 2);
  EXPECT_EQ(s.CurrentSelection(0, model::cls::Panel), 1);
  EXPECT_EQ(s.CurrentSelection(0, model::cls::Site), 1);
  EXPECT_EQ(s.EditState, model::EditStateKind::StateView);
  EXPECT_EQ(s.HelpTopic, "outline_19.htm");
  QWidget* card = ui::FindForm("CFZone");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isVisible());
  EXPECT_TRUE(window_->isEnabled());
  // A click on another record while the card is open loads the card again
  // on that record, not the open card with its old one.
  ClickOn("D2000000100000010000001", Qt::LeftButton);
  EXPECT_EQ(loads, (std::vector<int>{2, 1}));
  ASSERT_NE(ui::FindForm("CFZone"), nullptr);
  EXPECT_TRUE(ui::FindForm("CFZone")->isVisible());
  ui::UnloadAllForms();
  forms::ClearCardForms();
}

TEST_F(FTreeTest, ALeftClickOnAGroupOpensNoCardAndARightClickOnAGroupAsksForTheMenu) {
  window_->LoadTreeArray();
  main().Node("A20000001")->SetExpanded(true);
  int cards = 0, menus = 0;
  Hooks().SelectCardForm = [&] { return ++cards, false; };
  Hooks().ContextMenu = [&](const QPoint&) { ++menus; };
  core::Shared().HelpTopic = "outline_0.htm";
  ClickOn("D100000010000001", Qt::LeftButton);
  EXPECT_EQ(cards, 0);
  EXPECT_EQ(core::Shared().HelpTopic, "outline_0.htm");
  // A reaction zones' group carries site, panel and scenario type.
  ClickOn("Y1000000100000020000003", Qt::RightButton);
  EXPECT_EQ(menus, 1);
  auto& s = core::Shared();
  EXPECT_EQ(s.CurrentClassId, model::cls::ReactionZone);
  EXPECT_EQ(s.CurrentSelection(0, model::cls::Site), 1);
  EXPECT_EQ(s.CurrentSelection(0, model::cls::Panel), 2);
  EXPECT_EQ(s.CurrentSelection(0, model::cls::ScenarioType), 3);
  EXPECT_EQ(s.CurrentSelection(1, model::cls::ReactionZone), 3);
}

// A right button pressed and released over a node that is not the
// selected one: the node under the pointer is selected before its menu is
// built, so the menu is that node's and shows which node it is for.
TEST_F(FTreeTest, ARightClickSelectsTheNodeUnderThePointerBeforeItsMenu) {
  window_->LoadTreeArray();
  main().Node("A20000001")->SetExpanded(true);
  ui::TreeNode* chosen = main().Node("D2000000100000010000002");
  ui::TreeNode* clicked = main().Node("D2000000100000010000001");
  clicked->EnsureVisible();
  main().SetSelectedNode(chosen);
  QApplication::processEvents();
  std::int32_t zoneOfTheMenu = 0;
  ui::TreeNode* selectedAtTheMenu = nullptr;
  Hooks().ContextMenu = [&](const QPoint&) {
    zoneOfTheMenu = core::Shared().CurrentSelection(0, model::cls::Zone);
    selectedAtTheMenu = main().SelectedNode();
  };
  const QRect r = main().NodeRect(clicked);
  const QPointF at(r.left() + 10, r.center().y());
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, main().viewport()->mapToGlobal(at), Qt::RightButton,
                      type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(main().viewport(), &event);
  }
  EXPECT_EQ(selectedAtTheMenu, clicked);
  EXPECT_EQ(zoneOfTheMenu, 1);
  EXPECT_EQ(main().SelectedNode(), clicked);
}

TEST_F(FTreeTest, AClickOffTheNodesOrWithoutTheDataFileChangesNoContext) {
  window_->LoadTreeArray();
  auto& s = core::Shared();
  s.CurrentSelection(0, model::cls::Zone) = 5;
  s.EditState = model::EditStateKind::StateEdit;
  window_->MainTree_MouseUp(1, Qt::LeftButton, QPoint(5, 880));
  EXPECT_EQ(s.EditState, model::EditStateKind::StateView);
  EXPECT_EQ(s.CurrentSelection(0, model::cls::Zone), 5);
  EXPECT_TRUE(window_->isEnabled());

  s.IntegrityPath.clear();
  s.EditState = model::EditStateKind::StateEdit;
  ClickOn("A20000001", Qt::LeftButton);
  EXPECT_EQ(s.EditState, model::EditStateKind::StateEdit);
  EXPECT_EQ(s.CurrentSelection(0, model::cls::Zone), 5);
}

}  // namespace
}  // namespace vx::tree
