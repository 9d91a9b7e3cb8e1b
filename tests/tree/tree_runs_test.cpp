// What the events a tree build lets through (it keeps the windows painted
// while it works) may do to it: the tree window may go (its main window
// closed, its parent deleted), so may another window whose tree a run
// fills (a build, a record's insert, a choice tree's build), and a refresh
// may be asked for (a timer, a queued call such as a panel's changed mark).
// The build reports its steps to the progress window; the test acts at the
// first of them, in the middle of the walk, in the events a run lets
// through, or while a failure's box waits (its events run too), as an
// event would. A tree that went ends the run with a failure, and nodes
// that went are not touched again, never in memory that is gone (these
// tests run under the sanitizers too); a refresh asked meanwhile is made
// once the build is over: the tree is the one the build and then the
// refresh make.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/shared_state.h"
#include "platform/db/error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/fsubtree.h"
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
  // The build, then the refresh, one after the other.
  RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, true);
  RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
  const std::vector<std::string> inTurn = Dump(*window_->MainTree(1));

  // The build alone does not bring the panel's nodes under the opened
  // site: the tree shows whether the refresh was made after it.
  RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, true);
  ASSERT_NE(Dump(*window_->MainTree(1)), inTurn);

  SteppedProgressWindow::atFirstStep = [&] {
    // What the listener of a panel's changed mark asks for.
    RefreshTree(RefreshKind::Refresh, model::cls::Panel, 1, 1, 0, false);
  };
  RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, true);
  EXPECT_EQ(Dump(*window_->MainTree(1)), inTurn);
  EXPECT_TRUE(noBoxWaits_.Texts().empty()) << noBoxWaits_.Texts().front().toStdString();
}

// A window of its own holding a tree the engine fills (the key-copy
// window's trees, standing in the main tree's number while they are built;
// the sub-tree window's key search and the journal window's component
// choice, each the engine's current tree while it is built). Unlike the
// tree window, it tells the engine nothing when it goes.
struct ViewWindow {
  QPointer<QWidget> window = new QWidget;
  QPointer<ui::KeyedTreeView> view = new ui::KeyedTreeView(window);

  ViewWindow() { view->resize(400, 600); }
  ~ViewWindow() { delete window; }
  // Its close, as an event the run lets through (a queued call, a timer)
  // carries it out.
  void GoesAtTheNextEvents() {
    QMetaObject::invokeMethod(
        qApp, [w = window] { delete w; }, Qt::QueuedConnection);
  }
};

// After a run on a view that went: the engine's current tree and the tree
// number are no view any more, nothing reaches the view (under the
// sanitizers, a use of a view that is gone fails the test), and a later run
// on the number is refused.
void ExpectTheEngineLetItGo() {
  EXPECT_EQ(State().CurrentTree, nullptr);
  EXPECT_EQ(FindTreeControl(1), nullptr);
  SetTreeAppearance();
  RemoveTreeNode("A20000001");
  try {
    RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false);
    ADD_FAILURE() << "a run on a tree number whose view went";
  } catch (const vx::db::DbError& e) {
    EXPECT_EQ(e.Number(), vx::db::err::SubscriptOutOfRange) << e.what();
  }
}

class ViewsThatGo : public TreeRuns {
 protected:
  void SetUp() override {
    TreeRuns::SetUp();
    LoadComponentTree();
    // The whole tree, as a full build after the start's makes it.
    RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false);
    main_ = Dump(*window_->MainTree(1));
    // The other window's tree in the main tree's number, as the key-copy
    // window lends it for its builds.
    RegisterTreeControl(1, other_->view);
  }
  // The main tree's number back to it: its tree as it was, and its next
  // run whole.
  void ExpectTheMainTreeWhole() {
    RegisterTreeControl(1, window_->MainTree(1));
    EXPECT_EQ(Dump(*window_->MainTree(1)), main_);
    RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false);
    EXPECT_EQ(Dump(*window_->MainTree(1)), main_);
    EXPECT_TRUE(noBoxWaits_.Texts().empty()) << noBoxWaits_.Texts().front().toStdString();
  }

  std::vector<std::string> main_;
  std::unique_ptr<ViewWindow> other_ = std::make_unique<ViewWindow>();
};

TEST_F(ViewsThatGo, AViewThatGoesAtTheFirstStepOfItsBuildEndsItWithAFailure) {
  SteppedProgressWindow::atFirstStep = [&] { delete other_->window; };
  EXPECT_THROW(RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, true), vx::db::DbError);
  EXPECT_FALSE(other_->view);
  ExpectTheEngineLetItGo();
  ExpectTheMainTreeWhole();
}

TEST_F(ViewsThatGo, NodesThatGoAtTheFirstStepOfABuildAreNotTouchedAfterIt) {
  SteppedProgressWindow::atFirstStep = [&] { other_->view->Clear(); };
  ui::MessageBoxScript shown;
  EXPECT_NO_THROW(RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, true));
  // The site whose node was being added had no group left to go under.
  ASSERT_FALSE(shown.Texts().empty());
  EXPECT_TRUE(shown.Texts().front().endsWith(QStringLiteral("\r\nA  0"))) << shown.Texts().front().toStdString();
  RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false);
  EXPECT_EQ(Dump(*other_->view), main_);
  ExpectTheMainTreeWhole();
}

TEST_F(ViewsThatGo, AViewThatGoesWhileARecordIsInsertedEndsTheInsertWithAFailure) {
  RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false);
  ASSERT_EQ(Dump(*other_->view), main_);
  // A third site, inserted into the other tree; its window goes in the
  // events the insert lets through once the site's nodes are added.
  Exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (3, 1, 30, 'Гараж')");
  other_->GoesAtTheNextEvents();
  EXPECT_THROW(RefreshTree(RefreshKind::Insert, model::cls::Site, 3, 1, 0, false), vx::db::DbError);
  EXPECT_FALSE(other_->view);
  ExpectTheEngineLetItGo();
  RegisterTreeControl(1, window_->MainTree(1));
  // The main tree gets the site at its next run.
  RefreshTree(RefreshKind::Insert, model::cls::Site, 3, 1, 0, false);
  EXPECT_TRUE(window_->MainTree(1)->Contains("A20000003"));
  EXPECT_TRUE(noBoxWaits_.Texts().empty()) << noBoxWaits_.Texts().front().toStdString();
}

TEST_F(ViewsThatGo, AChoiceTreeWhoseWindowGoesDuringItsBuildIsNoCurrentTreeAfterIt) {
  RegisterTreeControl(1, window_->MainTree(1));
  State().CurrentTree = other_->view;
  other_->GoesAtTheNextEvents();
  BuildTreeNodes("A", 0, false, kTree1Name, kMaxLevel);
  EXPECT_FALSE(other_->view);
  EXPECT_EQ(State().CurrentTree, nullptr);
  SetTreeAppearance();
  RemoveTreeNode("A20000001");
  try {
    BuildTreeNodes("A", 0, false, kTree1Name, kMaxLevel);
    ADD_FAILURE() << "a build into a view that went";
  } catch (const vx::db::DbError& e) {
    EXPECT_EQ(e.Number(), vx::db::err::ObjectVariableNotSet) << e.what();
  }
  ExpectTheMainTreeWhole();
}

TEST_F(ViewsThatGo, AMainTreeThatGoesWhileAKeySearchIsBuiltIsNoCurrentTreeAfterIt) {
  RegisterTreeControl(1, window_->MainTree(1));
  RegisterSubTreeForm();
  // The tree window closed in the events the search's build lets through.
  QMetaObject::invokeMethod(
      qApp, [w = window_] { delete w; }, Qt::QueuedConnection);
  OpenKeySearch(QStringLiteral("0000000000000099"));
  EXPECT_FALSE(window_);
  ASSERT_NE(ui::FindForm<FSubTree>(), nullptr);
  EXPECT_EQ(State().CurrentTree, nullptr);
  EXPECT_EQ(FindTreeControl(1), nullptr);
  EXPECT_EQ(State().TreeQueries[1], kTree1Name);
  SetTreeAppearance();
  ui::UnloadForm(ui::FindForm<FSubTree>());
  EXPECT_EQ(State().CurrentTree, nullptr);
  // The tree window loaded again is whole.
  LoadComponentTree();
  ASSERT_NE(FindTreeControl(1), nullptr);
  EXPECT_EQ(Dump(*FindTreeControl(1)).size(), 5u);
  EXPECT_TRUE(noBoxWaits_.Texts().empty()) << noBoxWaits_.Texts().front().toStdString();
}

// A place where the walk shows a failure's box, reached by a run over a
// class node row in error. The box waits for the user with the events
// running: a view or nodes may go meanwhile.
struct BoxOfTheWalk {
  const char* where;
  const char* column;  // of the class node's row of tree 1
  const char* letter;
  const char* bad;
  RefreshKind run;
  int cls, record;  // the record the run is made for (0: the whole tree)
};

// What goes while the box waits.
enum class Goes { TheView, TheNodes };

TEST_F(ViewsThatGo, AViewOrNodesThatGoWhileTheWalkShowsAFailureAreNotTouchedAfterIt) {
  const BoxOfTheWalk boxes[] = {
      {"a site's colour, in the refresh of the site", "ChoiseColor", "A", "'12'", RefreshKind::Refresh,
       model::cls::Site, 1},
      {"a site's colour, in a full build", "ChoiseColor", "A", "'12'", RefreshKind::Insert, 0, 0},
      {"a class node whose initial condition fails, in the refresh of its panel", "InitialCondition", "N",
       "SELECT НЕТ_ПОЛЯ FROM БЛОК", RefreshKind::Refresh, model::cls::Panel, 2},
      {"a class node whose initial condition fails, in a full build", "InitialCondition", "N",
       "SELECT НЕТ_ПОЛЯ FROM БЛОК", RefreshKind::Insert, 0, 0},
      {"a level query in error, in the refresh of its panel", "Condition", "D", "НЕТ_ТАКОГО_ПОЛЯ=1",
       RefreshKind::Refresh, model::cls::Panel, 1},
      {"a level query in error, in a full build", "Condition", "D", "НЕТ_ТАКОГО_ПОЛЯ=1", RefreshKind::Insert, 0, 0},
      {"a record node without a text, in the refresh of its panel", "Description", "D", "Null", RefreshKind::Refresh,
       model::cls::Panel, 1},
      {"a record node without a text, in a full build", "Description", "D", "Null", RefreshKind::Insert, 0, 0},
  };
  for (const BoxOfTheWalk& b : boxes)
    for (const Goes goes : {Goes::TheView, Goes::TheNodes}) {
      SCOPED_TRACE(std::string(b.where) + (goes == Goes::TheView ? ", the view goes" : ", the nodes go"));
      // The other tree whole first: a refresh has nodes to bring into line.
      RefreshTree(RefreshKind::Insert, 0, 0, 1, 0, false);
      ASSERT_EQ(Dump(*other_->view), main_);
      const std::string sql = std::string("UPDATE ClassesTree SET ") + b.column + "=? WHERE TreeID=1 AND ID=?";
      const db::Value was =
          One(std::string("SELECT ") + b.column + " FROM ClassesTree WHERE TreeID=1 AND ID='" + b.letter + "'");
      db().Execute(sql, {db::Value(std::string(b.bad)), db::Value(std::string(b.letter))});

      ui::MessageBoxScript shown;
      bool acted = false;
      shown.WhileShown([&](const ui::ShownMessage&) {
        if (std::exchange(acted, true)) return;
        if (goes == Goes::TheView)
          delete other_->window;
        else
          other_->view->Clear();
      });
      if (goes == Goes::TheView) {
        EXPECT_THROW(RefreshTree(b.run, b.cls, b.record, 1, 0, false), vx::db::DbError);
        EXPECT_FALSE(other_->view);
        ExpectTheEngineLetItGo();
      } else {
        // The run goes on with the rest of the tree.
        EXPECT_NO_THROW(RefreshTree(b.run, b.cls, b.record, 1, 0, false));
        EXPECT_EQ(State().CurrentTree, other_->view);
      }
      ASSERT_FALSE(shown.Texts().empty());
      const QString first = shown.Texts().front();
      EXPECT_TRUE(first.startsWith(QStringLiteral("Ошибка!   ")) &&
                  first.contains(QStringLiteral("\r\n") + QString::fromUtf8(b.letter) + QStringLiteral("  ")))
          << first.toStdString();

      db().Execute(sql, {was, db::Value(std::string(b.letter))});
      other_ = std::make_unique<ViewWindow>();
      RegisterTreeControl(1, other_->view);
    }
  ExpectTheMainTreeWhole();
}

}  // namespace
}  // namespace vx::tree
