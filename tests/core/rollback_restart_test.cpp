// The roll-back from Сервис and the start-up it runs again, with the user at
// the window meanwhile: a click on the tree, a key in it and a request of
// the window manager to close the main window, made at each point where the
// program's event loop runs (while the kept copy is checked and put back,
// while the restart connects the files, while it builds the tree). The
// main window stands in for the program's own: its tree window is one of its
// child windows, and its end closes both connections, as the program's
// does. Nothing of it may run into the work: the roll-back ends restored,
// the tree whole, the data file whole, and the close is carried out once the
// work is over, the user told meanwhile. And the kept copy is checked once,
// off the window's thread, before it goes back: the restart that opens it
// does not check it again on the window's thread (seconds beside a large
// file, the window frozen meanwhile).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/statement_trace.h"
#include "platform/db/engine_check.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "rollback_fixture.h"
#include "tree/tree_engine.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;

const QString kClosesAfterTheRollback = QStringLiteral("Программа будет закрыта по окончании отката изменений.");

// Where the roll-back stands when the event loop runs.
enum class Point {
  CopyPutBack,  // the files closed, the kept copy checked and put over the data file
  Connecting,   // the restart opens and links the files
  TreeBuilt,    // the restart builds the tree
};

const char* Name(Point p) {
  switch (p) {
    case Point::CopyPutBack: return "the kept copy put back";
    case Point::Connecting: return "the restart connecting";
    case Point::TreeBuilt: return "the tree being built";
  }
  return "?";
}

using testing::MainStandIn;

class RollbackRestart : public testing::RollbackStart {
 protected:
  ui::KeyedTreeView* Tree() const { return tree::FindTreeControl(1); }

  // The user at the window: a click on the tree's first node, the key that
  // opens a node, and the close button of the main window.
  void UserActs() {
    if (ui::KeyedTreeView* tree = Tree()) {
      const std::vector<ui::TreeNode*> roots = tree->RootNodes();
      const QPoint at = roots.empty() ? QPoint(10, 10) : tree->NodeRect(roots.front()).center();
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
      QTest::keyClick(tree, Qt::Key_Right);
    }
    testing::AskToClose(ui::FindForm("FMain"));
  }

  // The point `p` holds at this turn of the event loop.
  bool AtPoint(Point p, bool restarting) const {
    const bool closed = !Shared().IntegrityBase.IsOpen() && !Shared().LocalBase.IsOpen();
    switch (p) {
      case Point::CopyPutBack: return !restarting && closed && ui::IsFormLoaded("FSplash");
      case Point::Connecting: return restarting && !tree::State().InitialTreeLoad && ui::IsFormLoaded("FSplash");
      case Point::TreeBuilt: return restarting && tree::State().InitialTreeLoad;
    }
    return false;
  }
};

TEST_F(RollbackRestart, NothingTheUserDoesRunsIntoTheWorkAndTheCloseComesAfterIt) {
  for (const Point point : {Point::CopyPutBack, Point::Connecting, Point::TreeBuilt}) {
    SCOPED_TRACE(Name(point));
    WithRows();
    ASSERT_EQ(Start(), std::vector<QString>{});
    ASSERT_TRUE(Tree());
    const int nodes = Tree()->Count();
    ASSERT_GT(nodes, 1);
    const long sites = Sites(DataPath());
    AddSite("добавленный после запуска");
    MainStandIn::unloads = 0;

    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbYes);
    bool restarting = false, acted = false;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (acted || !AtPoint(point, restarting)) return;
      acted = true;
      UserActs();
    });
    user.start();
    // Run from the event loop, as the menu runs it.
    RollbackOutcome outcome = RollbackOutcome::Declined;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      outcome = RollbackCommand(Shared(), [&] {
        restarting = true;
        startup_->Main();
      });
      loop.quit();
    });
    loop.exec();
    user.stop();

    EXPECT_TRUE(acted) << "the event loop did not run at this point";
    EXPECT_EQ(outcome, RollbackOutcome::Restored);
    // The work is over: the main window is still there, its tree whole and
    // both files open, the data file as the kept copy has it.
    EXPECT_EQ(MainStandIn::unloads, 0) << "the main window was closed in the middle of the work";
    ASSERT_TRUE(Tree());
    EXPECT_EQ(Tree()->Count(), nodes);
    EXPECT_TRUE(BothOpen());
    const std::vector<QString> texts = boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), QString::fromUtf8(kRollbackDoneText));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kClosesAfterTheRollback), 1)
        << "the user was not told once that the program closes when the roll-back ends";
    // Then the close is carried out.
    QCoreApplication::processEvents();
    EXPECT_EQ(MainStandIn::unloads, 1);
    EXPECT_FALSE(ui::IsFormLoaded("FMain"));
    Closed();
    EXPECT_EQ(Sites(DataPath()), sites);
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
    EXPECT_EQ(RowsNamingNothing(DataPath()), 0);
    for (const char* left : {".part", ".unchecked"}) EXPECT_FALSE(fs::exists(CopyPath() + left)) << left;
    EXPECT_FALSE(fs::exists(DataPath() + "-journal"));
  }
}

// The kept copy checked by the roll-back (an earlier start's, or this
// start's once its check is over), or by this start's copy's thread while
// the roll-back waits for it: either way once, off the window's thread.
TEST_F(RollbackRestart, TheCopyIsCheckedOnceOffTheWindowsThreadAndTheRestartTakesIt) {
  for (const bool stillChecking : {false, true}) {
    SCOPED_TRACE(stillChecking ? "this start's copy still in its check" : "the copy checked before");
    WithRows();
    ASSERT_EQ(Start(), std::vector<QString>{});
    AddSite("добавленный после запуска");
    const vx::fixtures::EngineChecksByThread checks;
    if (stillChecking) {
      // A start whose copy's check is held until the roll-back waits for it.
      vx::db::HoldFileChecks(true);
      const ui::MessageBoxScript quiet;
      startup_->Main();
    }
    // The sites the kept copy has.
    const long sites = kSites + (stillChecking ? 1 : 0);
    AddSite("добавленный после копии");

    int checkedBefore = -1;
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbYes);
    QTimer release;
    release.setInterval(5);
    QObject::connect(&release, &QTimer::timeout, [] {
      if (ui::IsFormLoaded("FSplash")) vx::db::HoldFileChecks(false);
    });
    release.start();
    RollbackOutcome outcome = RollbackOutcome::Declined;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      outcome = RollbackCommand(Shared(), [&] {
        checkedBefore = checks.OnOthers();
        startup_->Main();
      });
      loop.quit();
    });
    loop.exec();
    release.stop();
    vx::db::HoldFileChecks(false);
    SettleStartupCopy();

    ASSERT_EQ(outcome, RollbackOutcome::Restored);
    EXPECT_EQ(boxes.Texts().back(), QString::fromUtf8(kRollbackDoneText));
    EXPECT_EQ(checks.OnThisThread(), 0) << "the copy put back was checked again on the window's thread";
    EXPECT_EQ(checkedBefore, 1) << "the copy did not go back checked once";
    EXPECT_TRUE(BothOpen());
    Closed();
    EXPECT_EQ(Sites(DataPath()), sites);
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
    EXPECT_EQ(RowsNamingNothing(DataPath()), 0);
  }
}

}  // namespace
}  // namespace vx::core
