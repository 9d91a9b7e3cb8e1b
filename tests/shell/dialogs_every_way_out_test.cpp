// Every window that holds the main window's lock gives it back however it
// ends. Each is opened from the real menus (the main menu, the tree's
// context menu after a right click) through the command registry, shown as
// the program shows it, and ended every way the user has: its OK (or
// apply), its cancel button, Escape (a key press, with the window fit the
// program installs), the close of its window, and its OK with the disk
// refusing the write (the failure told, the window kept, then cancelled).
// A card in edit mode and a card of a new record, the settings, the
// reference books, the key copy and the zone settings copy are among them,
// and the commands that ask first in a modal window (a division's name, a
// panel's type). Once no window is left but the main window's own, the
// tree, the background and the six menus are enabled.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "forms/buttons.h"
#include "forms/card_frame.h"
#include "library/window_lock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_fit.h"
#include "platform/ui/window_registry.h"
#include "scenarios/cfscript.h"
#include "shell/card_edits.h"
#include "shell/dispatch_fixture.h"
#include "shell/fsetting.h"
#include "support/failing_vfs.h"

namespace vx::shell {
namespace {

class DialogsEveryWayOut : public testing::DispatchTest {
 public:
  void Prepare() override {
    DispatchTest::Prepare();
    scenarios::RegisterScenarioCards();
  }
  void RegisterMoreCommands(core::CommandRegistry& commands) override { RegisterDispatchWindows(commands); }
  using DispatchTest::ClickOn;
  using DispatchTest::main_;

  // Escape pressed where the keyboard is, as the user presses it: to the
  // control that has the focus, or to the active window when none has it.
  static void PressEscape(QWidget*) {
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window takes the keyboard";
    QTest::keyClick(target, Qt::Key_Escape);
  }
  void Menu(model::CommandId id) {
    QAction* item =
        main_->MenuItem(QString::fromUtf8(id.name.data(), static_cast<qsizetype>(id.name.size())), id.index);
    ASSERT_TRUE(item && item->isEnabled()) << id.name;
    item->trigger();
  }
  void Context(const QString& node, int command) {
    ClickOn(node, Qt::RightButton);
    QAction* item = main_->MenuItem(QStringLiteral("MContext"), command);
    ASSERT_TRUE(item && item->isVisible() && item->isEnabled()) << node.toStdString() << " " << command;
    item->trigger();
  }

  testing::WindowFitForTheTest fit_;
};

// The card open now, in edit mode, changed in its first text box.
void ChangeTheCard(QWidget* card) {
  for (const testing::CardEdit& e : testing::EditsOf(card))
    if (qobject_cast<QLineEdit*>(card->findChild<QWidget*>(e.control))) {
      ASSERT_TRUE(testing::MakeEdit(card, e));
      return;
    }
  FAIL() << "no text box to change";
}

struct Way {
  const char* name;
  std::function<void(QWidget*)> end;
};

// A window of the main window's area: the command that opens it (it is
// then the loaded window `form`) and its ways out besides its cancel
// button, Escape and its close.
struct Dialog {
  const char* name;
  const char* form;
  std::function<void(DialogsEveryWayOut&)> open;
  std::vector<Way> more;
};

QAbstractButton* Cancel(QWidget* w) {
  if (auto* card = dynamic_cast<forms::CardFrame*>(w)) return card->StandartButton(forms::ButtonClose);
  return ui::CancelButton(w);
}

// OK with the disk refusing the write: the failure told, then the window
// cancelled.
Way RefusedThenCancelled(std::function<void(QWidget*)> change, std::function<void(QWidget*)> ok) {
  return {"its OK with the disk refusing the write, then its cancel", [change, ok](QWidget* w) {
            change(w);
            const std::size_t told = ui::MessageBoxScript::Current()->Texts().size();
            {
              const vx::testing::FailingWrites full(1);
              ok(w);
              QApplication::processEvents();
            }
            EXPECT_GT(ui::MessageBoxScript::Current()->Texts().size(), told) << "the failure was not told";
            ASSERT_TRUE(ui::FormName(w).isEmpty() || ui::IsFormLoaded(ui::FormName(w))) << "closed on a failure";
            EXPECT_FALSE(library::MainWindowHeld() && !ui::IsFormLoaded(ui::FormName(w)));
            QTest::mouseClick(Cancel(w), Qt::LeftButton);
          }};
}

TEST_F(DialogsEveryWayOut, EveryWindowHoldingTheMainWindowGivesItBackHoweverItEnds) {
  const auto changeSettings = [](QWidget* w) {
    auto* settings = static_cast<FSetting*>(w);
    settings->MapDevice->setText(QStringLiteral("/dev/ttyUSB7"));
    QTest::mouseClick(settings->bSetDevice, Qt::LeftButton);
  };
  const auto settingsOk = [](QWidget* w) { QTest::mouseClick(static_cast<FSetting*>(w)->bOK, Qt::LeftButton); };
  const auto cardOk = [](QWidget* w) {
    QTest::mouseClick(static_cast<forms::CardFrame*>(w)->StandartButton(forms::ButtonOK), Qt::LeftButton);
  };
  const auto editSite = [](DialogsEveryWayOut& t) { t.Context(testing::kSite1, model::cmd::Edit); };
  const std::vector<Dialog> dialogs = {
      {"the settings",
       "FSetting",
       [](DialogsEveryWayOut& t) { t.Menu(model::command::Settings); },
       {{"its OK",
         [&](QWidget* w) {
           changeSettings(w);
           settingsOk(w);
         }},
        {"its Применить, then its cancel",
         [&](QWidget* w) {
           changeSettings(w);
           QTest::mouseClick(static_cast<FSetting*>(w)->bApply, Qt::LeftButton);
           QTest::mouseClick(Cancel(w), Qt::LeftButton);
         }},
        RefusedThenCancelled(changeSettings, settingsOk)}},
      {"the post book", "FReference", [](DialogsEveryWayOut& t) { t.Menu(model::command::PostList); }, {}},
      {"the site-type book", "FReference", [](DialogsEveryWayOut& t) { t.Menu(model::command::ObjectTypeList); }, {}},
      {"the key copy", "FCopyKey", [](DialogsEveryWayOut& t) { t.Context(QStringLiteral("J100000010000001"), 5); }, {}},
      {"the zone settings copy", "FSubTree", [](DialogsEveryWayOut& t) { t.Context(testing::kZone1, 26); }, {}},
      {"a card in edit mode",
       "CFObject",
       editSite,
       {{"its OK after a change",
         [&](QWidget* w) {
           ChangeTheCard(w);
           cardOk(w);
         }},
        RefusedThenCancelled(ChangeTheCard, cardOk)}},
      {"a card put into edit mode by its own button",
       "CFObject",
       [](DialogsEveryWayOut& t) {
         t.ClickOn(testing::kSite1, Qt::LeftButton);
         auto* card = dynamic_cast<forms::CardFrame*>(ui::FindForm(QStringLiteral("CFObject")));
         ASSERT_NE(card, nullptr);
         QTest::mouseClick(card->StandartButton(forms::ButtonEdit), Qt::LeftButton);
       },
       {}},
      {"a card of a new record",
       "CFReaction",
       [](DialogsEveryWayOut& t) { t.Context(QStringLiteral("Y1000000100000020000003"), model::cmd::Add); },
       {}},
  };
  ui::MessageBoxScript boxes;
  // The main window as the start-up's progress window leaves it, active.
  library::HoldMainWindow().Release();
  main_->activateWindow();
  for (const Dialog& dialog : dialogs) {
    std::vector<Way> ways = {
        {"its cancel button", [](QWidget* w) { QTest::mouseClick(Cancel(w), Qt::LeftButton); }},
        {"Escape", [](QWidget* w) { DialogsEveryWayOut::PressEscape(w); }},
        {"the close of its window", [](QWidget* w) { ui::WindowFrame(w)->close(); }},
    };
    ways.insert(ways.end(), dialog.more.begin(), dialog.more.end());
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(dialog.name) + ", ended by " + way.name);
      ASSERT_EQ(LockState(), "enabled");
      dialog.open(*this);
      QApplication::processEvents();
      QWidget* w = ui::FindForm(QString::fromUtf8(dialog.form));
      ASSERT_NE(w, nullptr) << dialog.form << " did not open";
      ASSERT_TRUE(ui::WindowFrame(w)->isVisible());
      EXPECT_EQ(LockState(), "locked") << "while " << dialog.form << " is open";
      const QPointer<QWidget> guard(w);
      way.end(w);
      QApplication::processEvents();
      EXPECT_FALSE(guard && ui::IsFormLoaded(QString::fromUtf8(dialog.form))) << "still open";
      EXPECT_EQ(ChildWindows(), std::vector<std::string>{});
      EXPECT_FALSE(library::MainWindowHeld());
      EXPECT_EQ(LockState(), "enabled");
      library::CloseChildForms();  // what is left, so that the next starts alone
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

// A command that asks first in a modal window (a division's name, a new
// panel's type) holds the main window while it asks, and gives it back
// however the window is left.
TEST_F(DialogsEveryWayOut, EveryModalQuestionOfACommandGivesTheMainWindowBack) {
  const std::pair<const char*, std::function<void(DialogsEveryWayOut&)>> commands[] = {
      {"a division's name",
       [](DialogsEveryWayOut& t) { t.Context(QStringLiteral("P200000010000001"), model::cmd::Add); }},
      {"a new panel's type", [](DialogsEveryWayOut& t) { t.Context(QStringLiteral("B10000001"), model::cmd::Add); }},
  };
  const Way ways[] = {
      {"its cancel button", [](QWidget* w) { QTest::mouseClick(ui::CancelButton(w), Qt::LeftButton); }},
      {"Escape", [](QWidget* w) { DialogsEveryWayOut::PressEscape(w); }},
      {"the close of its window", [](QWidget* w) { ui::WindowFrame(w)->close(); }},
  };
  ui::MessageBoxScript boxes;
  library::HoldMainWindow().Release();  // as the start-up's progress window leaves it
  main_->activateWindow();
  for (const auto& [name, run] : commands)
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(name) + ", ended by " + way.name);
      ui::ModalScript modal;
      std::string whileAsked;
      modal.Then([&](QWidget* w) {
        whileAsked = LockState();
        way.end(w);
        QApplication::processEvents();
      });
      run(*this);
      QApplication::processEvents();
      EXPECT_EQ(modal.Shown().size(), 1u);
      EXPECT_EQ(whileAsked, "locked");
      EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateView) << "nothing is being added";
      EXPECT_EQ(ChildWindows(), std::vector<std::string>{});
      EXPECT_FALSE(library::MainWindowHeld());
      EXPECT_EQ(LockState(), "enabled");
      library::CloseChildForms();
    }
}

}  // namespace
}  // namespace vx::shell
