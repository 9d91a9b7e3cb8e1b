// The lock of the main window and the closing of child windows, on stand-in
// windows with the designed names.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <stdexcept>
#include <utility>

#include "library/window_lock.h"
#include "platform/ui/window_registry.h"

namespace vx::library {
namespace {

class Stubborn : public QWidget, public ui::FormEvents {
 public:
  bool FormQueryUnload(ui::UnloadMode) override { return true; }
};

class Failing : public QWidget, public ui::FormEvents {
 public:
  bool FormQueryUnload(ui::UnloadMode) override { throw std::runtime_error("broken"); }
};

const char* const kLocked[] = {"MFile", "MService", "MFindComponent", "MHelp", "MReference", "MJournalGroup"};

class WindowLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::RegisterForm("FMain", [] {
      auto* w = new QMainWindow;
      for (const char* name : {"MFile", "MService", "MFindComponent", "MHelp", "MJournalGroup", "MEdit"}) {
        QMenu* m = w->menuBar()->addMenu(name);
        m->menuAction()->setObjectName(name);
        if (QString(name) == "MService") m->addMenu("Справочники")->menuAction()->setObjectName("MReference");
      }
      return w;
    });
    for (const char* name : {"FTree", "FSubstrate", "FFind", "CFZone", "FJournal"})
      ui::RegisterForm(name, [] { return new QWidget; });
    ui::RegisterForm("FStubborn", [] { return new Stubborn; });
    ui::RegisterForm("FFailing", [] { return new Failing; });
  }
  void TearDown() override { ui::UnloadAllForms(); }
  static QAction* Menu(const char* name) { return ui::FindControl<QAction>(ui::FindForm("FMain"), name); }
};

TEST_F(WindowLockTest, AHoldSwitchesTheTreeTheBackgroundAndSixMenus) {
  ui::LoadForm("FMain");
  QWidget* tree = ui::LoadForm("FTree");
  QWidget* substrate = ui::LoadForm("FSubstrate");
  QWidget* card = ui::LoadForm("CFZone");
  MainWindowHold first = HoldMainWindow();
  MainWindowHold second = HoldMainWindow();  // holds nest
  EXPECT_FALSE(tree->isEnabled());
  EXPECT_FALSE(substrate->isEnabled());
  for (const char* name : kLocked) {
    ASSERT_NE(Menu(name), nullptr) << name;
    EXPECT_FALSE(Menu(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(Menu("MEdit")->isEnabled()) << "only the six menus are locked";
  EXPECT_TRUE(card->isEnabled()) << "only the two windows are locked";
  first.Release();
  EXPECT_FALSE(tree->isEnabled()) << "a share is still held";
  { const MainWindowHold gone = std::move(second); }  // dropped: given back
  EXPECT_FALSE(MainWindowHeld());
  EXPECT_TRUE(tree->isEnabled());
  EXPECT_TRUE(substrate->isEnabled());
  for (const char* name : kLocked) EXPECT_TRUE(Menu(name)->isEnabled()) << name;
  first.Release();  // a hold given back twice changes nothing
  EXPECT_FALSE(MainWindowHeld());
  EXPECT_TRUE(tree->isEnabled());
}

// While the main window is held locked, whatever asks the tree and the
// menus back (a closing card or log window that enables the tree, the main
// window disabled and enabled again, whose menus then enable themselves)
// leaves them disabled. When the last hold ends the two windows are enabled
// whatever was asked of them meanwhile, and each menu takes what its own
// code asked of it last (a data menu disabled meanwhile, as the start-up
// does when the data file does not open, stays so).
TEST_F(WindowLockTest, AHeldMainWindowStaysLockedUntilTheLastHoldEnds) {
  QWidget* main = ui::LoadForm("FMain");
  QWidget* tree = ui::LoadForm("FTree");
  QWidget* substrate = ui::LoadForm("FSubstrate");
  QWidget* card = ui::LoadForm("CFZone");
  struct Case {
    const char* name;
    std::function<void()> during;
    bool serviceAfter;  // MService once the last hold is gone; the others are enabled
  };
  const Case cases[] = {
      {"nothing asked", [] {}, true},
      {"a card closes: it enables the tree", [tree] { ui::SetWindowEnabled(tree, true); }, true},
      {"the tree and the background disabled meanwhile",
       [tree, substrate] {
         ui::SetWindowEnabled(tree, false);
         ui::SetWindowEnabled(substrate, false);
       },
       true},
      {"the main window disabled and enabled: its menus hear of it",
       [main] {
         ui::SetWindowEnabled(main, false);
         ui::SetWindowEnabled(main, true);
       },
       true},
      {"the data menu disabled by its own code", [] { Menu("MService")->setEnabled(false); }, false},
      {"the data menu disabled, then enabled by its own code",
       [] {
         Menu("MService")->setEnabled(false);
         Menu("MService")->setEnabled(true);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu("MService")->setEnabled(true);
    MainWindowHold first = HoldMainWindow();
    MainWindowHold second = HoldMainWindow();
    EXPECT_TRUE(MainWindowHeld());
    c.during();
    second.Release();
    for (int step = 0; step < 2; ++step) {
      const bool held = step == 0;
      EXPECT_EQ(tree->isEnabled(), !held);
      EXPECT_EQ(substrate->isEnabled(), !held);
      for (const char* name : kLocked)
        EXPECT_EQ(Menu(name)->isEnabled(), !held && (c.serviceAfter || QString(name) != "MService")) << name;
      EXPECT_TRUE(card->isEnabled()) << "a card stays as it is";
      if (held) first.Release();
    }
    EXPECT_FALSE(MainWindowHeld());
    EXPECT_EQ(Menu("MService")->actionGroup(), nullptr) << "the menu is left as it was made";
  }
}

TEST_F(WindowLockTest, HoldingWithoutTheWindowsLoadedLoadsNothing) {
  MainWindowHold hold = HoldMainWindow();
  hold.Release();
  EXPECT_TRUE(ui::LoadedForms().empty());
}

TEST_F(WindowLockTest, CloseChildFormsKeepsTheFrameHidesTheSearchAndUnloadsTheRest) {
  for (const char* name : {"FMain", "FTree", "FSubstrate", "FFind", "CFZone", "FStubborn", "FFailing", "FJournal"})
    ui::LoadForm(name);
  ui::FindForm("FFind")->show();
  CloseChildForms();
  for (const char* name : {"FMain", "FTree", "FSubstrate", "FFind"}) EXPECT_TRUE(ui::IsFormLoaded(name)) << name;
  EXPECT_FALSE(ui::FindForm("FFind")->isVisible()) << "the search window is hidden, not unloaded";
  EXPECT_FALSE(ui::IsFormLoaded("CFZone"));
  EXPECT_TRUE(ui::IsFormLoaded("FStubborn")) << "a window that refuses is skipped";
  EXPECT_TRUE(ui::IsFormLoaded("FFailing")) << "a window that fails is skipped";
  EXPECT_FALSE(ui::IsFormLoaded("FJournal")) << "the walk goes on after them";
}

}  // namespace
}  // namespace vx::library
