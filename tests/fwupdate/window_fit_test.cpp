// MerkanUpd's window (744×640 as designed) on an 800×600 screen and on a
// 1366×768 one, with the program's window fitting on: it opens on its
// screen with its whole frame in the available area, and its buttons are
// reached there (its controls scroll where the screen is too small).
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "fixtures/two_screens.h"
#include "fixtures/window_reach.h"
#include "fwupdate_fixture.h"
#include "platform/ui/window_fit.h"

namespace vx::fwupdate {
namespace {

using vx::testing::kSmallScreen;
using vx::testing::kWideScreen;
using vx::testing::ScreenOf;

using WindowFit = testing::ProgramFolder;

TEST_F(WindowFit, TheWindowFitsTheScreenItOpensOnAndItsButtonsAreReached) {
  if (!vx::testing::OnTwoScreens()) return;
  ui::InstallWindowFit();
  struct Case {
    const char* what;
    QRect screen;
    bool scrolls;
  };
  for (const Case& c : {Case{"800x600", kSmallScreen, true}, Case{"1366x768", kWideScreen, false}}) {
    SCOPED_TRACE(c.what);
    const auto w = Open();
    // Asked for on the screen, as a window manager starts a program there.
    w->move(c.screen.topLeft() + QPoint(40, 40));
    w->show();
    vx::testing::ExpectReachedOnScreen(w.get(), ScreenOf(c.screen), c.what);
    EXPECT_EQ(ui::FitScrollArea(w.get()) != nullptr, c.scrolls);
    // Its controls are the same, with the designed tab order.
    EXPECT_EQ(w->Command2->text(), "Прошить");
    EXPECT_EQ(w->Text1->nextInFocusChain(), w->Command1);
  }
}

}  // namespace
}  // namespace vx::fwupdate
