// The main window's lock has one share per holder: a card in edit mode, an
// exchange with a device, a dialog that works over the main window. In
// whatever order they come and go, and whatever asks the main window back
// meanwhile (the end of a run, a card's close, a progress window that comes
// and goes), the tree, the background and the six menus are enabled exactly
// when no holder is left.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editors/cfobject.h"
#include "editors/fcopykey.h"
#include "forms/card_form.h"
#include "library/exchange_claim.h"
#include "library/window_lock.h"
#include "links/fdiapason.h"
#include "shell/freference.h"
#include "shell/fsetting.h"
#include "shell/fsplash.h"
#include "shell/main_window_fixture.h"
#include "tree/fsubtree.h"

namespace vx::shell {
namespace {

class MainWindowHolders : public testing::MainWindowTest {
 protected:
  void Prepare() override {
    ui::RegisterForm(QString::fromUtf8(FSplash::kFormName), [] { return new FSplash; });
  }

  // The site card, opened from the tree as the user opens it.
  editors::CFObject* OpenSiteCard() {
    ClickOn("A20000001", Qt::LeftButton);
    return ui::FindForm<editors::CFObject>();
  }
};

struct Holder {
  std::string name;
  std::function<void()> take;
  std::function<void()> give;
};

struct Dialog {
  const char* name;
  std::function<void()> open;
};

// Every order of taking and giving back three holders (each taken before
// it is given back), as event lists: holder i taken is i, given back i + 3.
std::vector<std::array<int, 6>> EveryOrder() {
  std::array<int, 6> events = {0, 1, 2, 3, 4, 5};
  std::vector<std::array<int, 6>> orders;
  do {
    bool ok = true;
    for (int h = 0; h < 3; ++h) {
      const auto taken = std::find(events.begin(), events.end(), h);
      const auto given = std::find(events.begin(), events.end(), h + 3);
      ok = ok && taken < given;
    }
    if (ok) orders.push_back(events);
  } while (std::next_permutation(events.begin(), events.end()));
  return orders;
}

TEST_F(MainWindowHolders, TheMainWindowComesBackExactlyWhenNoHolderIsLeft) {
  const Dialog dialogs[] = {
      {"FSetting", [] { ui::LoadForm<FSetting>(); }},          {"FReference", [] { ui::LoadForm<FReference>(); }},
      {"FDiapason", [] { ui::LoadForm<links::FDiapason>(); }}, {"FCopyKey", [] { ui::LoadForm<editors::FCopyKey>(); }},
      {"FSubTree", [] { ui::LoadForm<tree::FSubTree>(); }},
  };
  const std::vector<std::array<int, 6>> orders = EveryOrder();
  ASSERT_EQ(orders.size(), 90u);
  // The third holder is each kind of dialog in turn (18 orders each).
  for (std::size_t n = 0; n < orders.size(); ++n) {
    const std::array<int, 6>& order = orders[n];
    const Dialog& dialog = dialogs[n % std::size(dialogs)];
    std::string named = dialog.name;
    for (int e : order) named += (e < 3 ? " +" : " -") + std::to_string(e % 3);
    SCOPED_TRACE(named);
    editors::CFObject* card = OpenSiteCard();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(LockState(), "enabled");
    library::ExchangeClaim claim;
    const Holder holders[] = {
        {"a card in edit mode", [card] { card->StandartButton(forms::ButtonEdit)->click(); },
         [card] { card->StandartButton(forms::ButtonClose)->click(); }},
        {"an exchange", [&claim] { claim = library::ClaimExchange(QStringLiteral("программирование прибора")); },
         [&claim] { claim.Release(); }},
        {dialog.name, dialog.open, [&dialog] { ui::UnloadForm(QString::fromUtf8(dialog.name)); }},
    };
    QPointer<editors::CFObject> edited;  // the card, once in edit mode
    // Who holds now: the card's close closes the dialog with the other
    // child windows, as the program's does.
    auto held = [&] {
      return (edited && ui::IsFormLoaded("CFObject")) || static_cast<bool>(claim) || ui::IsFormLoaded(dialog.name);
    };
    for (int e : order) {
      const Holder& h = holders[e % 3];
      if (e < 3) {
        h.take();
        if (e == 0) edited = card;
        if (e == 2) {
          ASSERT_TRUE(ui::IsFormLoaded(dialog.name)) << dialog.name << " did not open";
        }
      } else {
        h.give();
      }
      QApplication::processEvents();
      const std::string expected = held() ? "locked" : "enabled";
      const std::string what = h.name + (e < 3 ? " came" : " went");
      ASSERT_EQ(LockState(), expected) << "after " << what;
      // A progress window comes and goes: it gives back nothing it did not take.
      FSplash* progress = ui::LoadForm<FSplash>();
      ASSERT_NE(progress, nullptr);
      EXPECT_EQ(LockState(), "locked") << "under the progress window, after " << what;
      ui::UnloadForm(progress);
      ASSERT_EQ(LockState(), expected) << "after a progress window, after " << what;
      // The windows unloaded go now (no event loop runs to delete them).
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(library::MainWindowHeld());
    EXPECT_FALSE(ui::IsFormLoaded("CFObject"));
  }
}

}  // namespace
}  // namespace vx::shell
