// What the events a tree build lets through (it keeps the windows painted
// while it works) may do to it: the tree window may go (its main window
// closed, its parent deleted), and a refresh may be asked for (a timer, a
// queued call such as a panel's changed mark). The build reports its steps
// to the progress window; the test acts at the first of them, in the
// middle of the walk, as an event would. A tree that went ends the build
// with a failure, never in memory that is gone; a refresh asked meanwhile
// is made once the build is over: the tree is the one the build and then
// the refresh make.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "platform/db/error.h"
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

// The progress window, running what the test gives it at the build's
// first step (an event the build lets through).
class SteppedProgressWindow : public QWidget, public model::Progress {
 public:
  static inline std::function<void()> atFirstStep;

  void Start(int, const std::string&, int) override {}
  void Step(const std::string&) override {
    if (std::function<void()> act = std::exchange(atFirstStep, nullptr)) act();
  }
  void Finish() override {}
  bool Cancelled() const override { return false; }
};

class TreeRuns : public TreeWindowTest {
 protected:
  QWidget* NewProgressWindow() override { return new SteppedProgressWindow; }
  void TearDown() override {
    SteppedProgressWindow::atFirstStep = nullptr;
    TreeWindowTest::TearDown();
  }
};

TEST_F(TreeRuns, ATreeWindowThatGoesInTheMiddleOfTheBuildEndsItWithAFailure) {
  SteppedProgressWindow::atFirstStep = [this] { delete window_; };
  EXPECT_THROW(LoadComponentTree(), vx::db::DbError);
  EXPECT_FALSE(window_);
  EXPECT_EQ(State().CurrentTree, nullptr);
  EXPECT_EQ(FindTreeControl(1), nullptr);
  EXPECT_TRUE(noBoxWaits_.Texts().empty()) << noBoxWaits_.Texts().front().toStdString();
  // The next build, in a tree window loaded again, is whole.
  LoadComponentTree();
  ASSERT_NE(FindTreeControl(1), nullptr);
  EXPECT_EQ(Dump(*FindTreeControl(1)).size(), 5u);
}

TEST_F(TreeRuns, ARefreshAskedInTheMiddleOfABuildIsMadeAfterIt) {
  LoadComponentTree();
  const std::vector<std::string> alone = Dump(*window_->MainTree(1));
  ASSERT_EQ(alone.size(), 5u);
  // Site 1 opened, so that a refresh of its panel has nodes to bring into
  // line; a full build of the tree (with its progress) then asked again.
  window_->MainTree(1)->Node("A20000001")->SetExpanded(true);
  const std::vector<std::string> opened = Dump(*window_->MainTree(1));
  // The build, then the refresh, one after the other.
  RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, true);
  RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
  const std::vector<std::string> inTurn = Dump(*window_->MainTree(1));

  int refreshed = 0;
  SteppedProgressWindow::atFirstStep = [&] {
    // What the listener of a panel's changed mark asks for.
    RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
    ++refreshed;
  };
  RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, true);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(Dump(*window_->MainTree(1)), inTurn);
  EXPECT_TRUE(noBoxWaits_.Texts().empty()) << noBoxWaits_.Texts().front().toStdString();
  EXPECT_NE(opened, alone);
}

}  // namespace
}  // namespace vx::tree
