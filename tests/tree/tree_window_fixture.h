#pragma once
// The tree window as the program opens it, over the tree fixture's files:
// shown at 500 × 900, no hooks set, the query of tree 1 left for its build
// to make, and the progress window its build shows given by the test.
#include <QPointer>
#include <QWidget>

#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tree/ftree.h"
#include "tree/tree_engine.h"
#include "tree_fixture.h"

namespace vx::tree::testing {

class TreeWindowTest : public TreeDbTest {
 protected:
  // A new progress window, of the test's kind.
  virtual QWidget* NewProgressWindow() = 0;

  void SetUp() override {
    TreeDbTest::SetUp();
    RegisterTreeForm();
    ui::RegisterForm("FSplash", [this] { return NewProgressWindow(); });
    db().DeleteQueryDef(kTree1Name);  // LoadTreeArray makes it
    State().TreeQueries[1].clear();
    window_ = ui::LoadForm<FTree>();
    ASSERT_NE(window_, nullptr);
    window_->resize(500, 900);
    window_->show();
    Hooks() = {};
  }
  void TearDown() override {
    Hooks() = {};
    TreeDbTest::TearDown();
    // The progress window is this fixture's: later tests find none.
    ui::RegisterForm("FSplash", [] { return static_cast<QWidget*>(nullptr); });
  }

  QPointer<FTree> window_;
  ui::MessageBoxScript noBoxWaits_;
};

}  // namespace vx::tree::testing
