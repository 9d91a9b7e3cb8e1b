#pragma once
// The main window with the real tree window, the cards, the context menu and
// the dispatcher wired as the program wires them, on the tree tests' small
// configuration. A test drives it as a user does: it opens the branches,
// right-clicks a node and triggers a menu item.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/cfobject.h"
#include "forms/card_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_fit.h"
#include "platform/ui/window_registry.h"
#include "shell/context_commands.h"
#include "shell/fmain.h"
#include "tree/context_menu.h"
#include "tree/context_services.h"
#include "tree/ftree.h"
#include "tree/tree_fixture.h"

namespace vx::shell::testing {

// The window fit (Escape to a window's cancel button, as the program has
// it) for as long as this lives; the test executable's other tests run
// without it.
class WindowFitForTheTest {
 public:
  WindowFitForTheTest() {
    const QObjectList before = QCoreApplication::instance()->children();
    ui::InstallWindowFit();
    for (QObject* o : QCoreApplication::instance()->children())
      if (!before.contains(o)) added_.push_back(o);
  }
  ~WindowFitForTheTest() {
    for (const QPointer<QObject>& o : added_) delete o.data();
  }
  WindowFitForTheTest(const WindowFitForTheTest&) = delete;
  WindowFitForTheTest& operator=(const WindowFitForTheTest&) = delete;

 private:
  std::vector<QPointer<QObject>> added_;
};

class MainWindowTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    ui::RegisterForm("FSplash", [] { return static_cast<QWidget*>(nullptr); });
    ui::RegisterForm("FReminding", [] {
      auto* w = new QWidget;
      w->setObjectName("FReminding");
      return w;
    });
    core::Shared().ReminderSetting = true;
    tree::RegisterTreeForm();
    tree::InstallContextServices();
    editors::RegisterEditorCards();
    core::Shared().TreeForm = "FTree";
    db().DeleteQueryDef(tree::kTree1Name);
    tree::State().TreeQueries[1].clear();
    Prepare();
    if (HasFatalFailure()) return;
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
    RegisterMoreCommands(commands_);
    main_->ResolveCommands(commands_);
    // The menu is built as for a right click, not popped up.
    tree::Hooks().ContextMenu = [this](const QPoint&) {
      tree::BuildContextMenu([this](const QString& n, int i) { return main_->MenuItem(n, i); });
    };
    tree_->LoadTreeArray();
  }
  void TearDown() override {
    tree::Hooks() = {};
    core::SetActiveCommands(nullptr);
    ui::UnloadAllForms();
    forms::ClearCardForms();
    TreeDbTest::TearDown();
  }
  // Registrations and rows of a test's own, before the main window loads.
  virtual void Prepare() {}
  // Commands beside the context menu's, before the main window resolves them.
  virtual void RegisterMoreCommands(core::CommandRegistry&) {}

  ui::KeyedTreeView& view() { return *tree_->MainTree(1); }
  // Opens the node's site and panel as the user would, then clicks the node.
  void ClickOn(const QString& key, Qt::MouseButton button) {
    for (const QString& up : {key.left(1) == "A" ? QString() : QStringLiteral("A2") + key.mid(2, 7),
                              key.size() > 16 ? QStringLiteral("B2") + key.mid(2, 14) : QString()}) {
      if (up.isEmpty() || up == key || !view().Contains(up)) continue;
      ui::TreeNode* n = view().Node(up);
      view().SetSelectedNode(n);
      n->SetExpanded(true);
      QApplication::processEvents();
    }
    ASSERT_TRUE(view().Contains(key)) << key.toStdString() << "\n"
                                      << ::testing::PrintToString(tree::testing::Keys(view()));
    Click(key, button);
  }
  // Clicks a node that is in the tree already, scrolled into view.
  void Click(const QString& key, Qt::MouseButton button) {
    ui::TreeNode* node = view().Node(key);
    ASSERT_NE(node, nullptr) << key.toStdString();
    node->EnsureVisible();
    view().SetSelectedNode(node);
    QApplication::processEvents();
    const QRect r = view().NodeRect(node);
    tree_->MainTree_MouseUp(1, button, QPoint(r.left() + 30, r.center().y()));
  }
  // A right click on the node and its context-menu item, which must be
  // offered.
  QAction* Item(const QString& key, int command) {
    ClickOn(key, Qt::RightButton);
    QAction* a = main_->MenuItem("MContext", command);
    EXPECT_TRUE(a && a->isVisible() && a->isEnabled()) << command;
    return a;
  }
  long Long(const std::string& sql) {
    const db::Value v = One(sql);
    return v.IsNull() ? 0 : static_cast<long>(v.ToLong());
  }
  bool Shown(const std::string& key) {
    const auto keys = tree::testing::Keys(view());
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
  // With VX_SCREENSHOT_DIR set, saves the window (the main window when none
  // is named) as <name>.png there.
  void Shot(const QString& name, QWidget* w = nullptr) {
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
      QApplication::processEvents();
      (w ? w : main_)->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
  }
  static void UserTick(ui::ListItem* item) { item->setData(0, Qt::CheckStateRole, Qt::Checked); }

  // The state of what the main window's lock switches: "locked" (the tree,
  // the background and the six menus all disabled), "enabled" (all
  // enabled), or each one's state when it is neither.
  std::string LockState() {
    static const char* const kSixMenus[] = {"MFile", "MService",   "MFindComponent",
                                            "MHelp", "MReference", "MJournalGroup"};
    int on = 0, all = 0;
    std::string mixed;
    auto count = [&](const std::string& name, bool enabled) {
      ++all;
      on += enabled ? 1 : 0;
      mixed += name + (enabled ? "+ " : "- ");
    };
    for (const char* name : {"FTree", "FSubstrate"}) {
      QWidget* w = ui::FindForm(QString::fromUtf8(name));
      count(name, w && w->isEnabled());
    }
    for (const char* name : kSixMenus) {
      QAction* item = main_->MenuItem(QString::fromUtf8(name));
      count(name, item && item->isEnabled());
    }
    return on == 0 ? "locked" : on == all ? "enabled" : mixed;
  }
  // The names of the windows loaded other than the main window's own three.
  static std::vector<std::string> ChildWindows() {
    std::vector<std::string> names;
    for (QWidget* w : ui::LoadedForms()) {
      const QString name = ui::FormName(w);
      if (name != QLatin1String("FMain") && name != QLatin1String("FTree") && name != QLatin1String("FSubstrate"))
        names.push_back(name.toStdString());
    }
    return names;
  }

  core::CommandRegistry commands_;
  FMain* main_ = nullptr;
  tree::FTree* tree_ = nullptr;
  ui::MessageBoxScript boxes_;
};

}  // namespace vx::shell::testing
