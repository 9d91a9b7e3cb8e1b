// Every window of the program can be used whole on a small screen and on a
// wide one whose main window opened at the size it takes without a window
// manager. Each window opens on the main window's screen where it can be
// seen: a window of its own with its whole frame inside the screen's
// available area (over the main window when it fits there), a window of the
// main window's area with its upper left corner in the area's visible part.
// Each of its buttons lies on the screen, uncovered, or scrolls there, and
// Escape does what its close or cancel button does: the window is gone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/progress_window.h"
#include "devices/fappliancetype.h"
#include "editors/cfdevice.h"
#include "fixtures/two_screens.h"
#include "fixtures/window_reach.h"
#include "forms/buttons.h"
#include "forms/card_frame.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "image/panel_image.h"
#include "journals/fjournal.h"
#include "journals/fmerkanlog.h"
#include "journals/report_request.h"
#include "keys/fkeynew.h"
#include "library/faddscript.h"
#include "library/key_input.h"
#include "library/panel_image.h"
#include "library/panel_marks.h"
#include "links/fdiapason.h"
#include "links/flog.h"
#include "model/commands.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/help.h"
#include "platform/ui/input_box.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_fit.h"
#include "platform/ui/window_registry.h"
#include "programmer/fflesh.h"
#include "scenarios/cfscript.h"
#include "schedules/schedule_commands.h"
#include "shell/context_actions.h"
#include "shell/dispatch_fixture.h"
#include "shell/fmessage.h"
#include "shell/freminding.h"
#include "shell/fsplash.h"
#include "tree/ffind.h"

namespace vx::shell {
namespace {

using vx::testing::kSmallScreen;
using vx::testing::kWideScreen;
using vx::testing::ScreenOf;

// The main window as a user has it: filling the small screen, and at the
// size it opens with on the wide screen when no window manager places it.
struct MainSize {
  const char* what;
  QRect screen;
  QSize client;  // an empty size: the whole screen, frame included
};
const MainSize kMainSizes[] = {
    {"800x600", kSmallScreen, QSize()},
    {"910x512 on a 1366x768 screen without a window manager", kWideScreen, QSize(910, 512)},
};

using vx::testing::DescribeWidget;
using vx::testing::RectText;

// A help file of one page.
class OnePageHelp : public ui::HelpArchive {
 public:
  std::optional<QByteArray> Read(const QString& path) const override {
    if (path.compare(QStringLiteral("/outline_10.htm"), Qt::CaseInsensitive) != 0) return std::nullopt;
    return QByteArray("<html><body><h1>Справка</h1><p>Страница справки.</p></body></html>");
  }
  QString DefaultPage() const override { return QStringLiteral("outline_10.htm"); }
  QString Title() const override { return QStringLiteral("Справка АРМ Администратора"); }
};

class EveryWindow : public testing::DispatchTest {
 protected:
  void SetUp() override {
    // The checks run in the child process that has the two screens.
    if (!ScreenOf(kSmallScreen) || !ScreenOf(kWideScreen)) return;
    ui::InstallWindowFit();
    DispatchTest::SetUp();
  }
  void TearDown() override {
    if (!main_) return;
    library::SetPanelImageBuilder({});
    DispatchTest::TearDown();
  }
  void Prepare() override {
    DispatchTest::Prepare();
    // The program's own progress window and reminder, in place of the
    // fixture's stand-ins.
    ui::RegisterForm("FSplash", [] { return new FSplash; });
    ui::RegisterForm("FReminding", [] { return new FReminding; });
    scenarios::RegisterScenarioCards();
    journals::RegisterJournalForm();
    keys::RegisterKeyWindow();
    image::InstallPanelImageBuilder();  // the key card shows what its image takes
    RelayBlockOfPanel2(4);
  }
  void RegisterMoreCommands(core::CommandRegistry& commands) override {
    RegisterDispatchWindows(commands);
    devices::RegisterApplianceTypeCommands(commands);
    journals::RegisterJournalCommands(commands);
    tree::RegisterSearchCommands(commands);
    schedules::RegisterScheduleCommands(commands);
  }

 public:
  FMain* Main() { return main_; }
  QMdiArea* Area() { return main_->mdiArea(); }
  using DispatchTest::Click;
  using DispatchTest::ClickOn;

  // Puts the main window on `size`'s screen at that size.
  void PlaceMain(const MainSize& size) {
    QScreen* screen = ScreenOf(size.screen);
    ASSERT_NE(screen, nullptr);
    if (main_->screen() != screen) {
      main_->setGeometry(QRect(screen->availableGeometry().topLeft() + QPoint(10, 10), QSize(400, 300)));
      QApplication::processEvents();
    }
    const QMargins frame(main_->geometry().left() - main_->frameGeometry().left(),
                         main_->geometry().top() - main_->frameGeometry().top(),
                         main_->frameGeometry().right() - main_->geometry().right(),
                         main_->frameGeometry().bottom() - main_->geometry().bottom());
    const QRect room = screen->availableGeometry();
    const QRect client = size.client.isEmpty() ? room.marginsRemoved(frame)
                                               : QRect(room.topLeft() + QPoint(frame.left(), frame.top()), size.client);
    main_->setGeometry(client);
    QApplication::processEvents();
    ASSERT_EQ(main_->geometry(), client);
    ASSERT_EQ(main_->screen(), screen);
  }

  // A node of every card: the first record node of the tree that opens it.
  std::map<std::string, QString> CardNodes() {
    std::map<std::string, QString> nodes;
    for (const std::string& key : tree::testing::Keys(view())) {
      if (key.size() < 2 || key[1] != '2') continue;
      Click(QString::fromStdString(key), Qt::LeftButton);
      QApplication::processEvents();
      if (QWidget* card = forms::CurrentForm())
        nodes.emplace(ui::FormName(card).toStdString(), QString::fromStdString(key));
      forms::ExecuteStandartButton(forms::ButtonClose);
      QApplication::processEvents();
    }
    return nodes;
  }

  static void Shot(QWidget* w, const std::string& what) {
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR"))
      w->grab().save(QString::fromUtf8(dir) + "/window " + QString::fromStdString(what) + ".png");
  }

  // A window of its own: its frame inside the available area of the main
  // window's screen (and over the main window when it fits there), each
  // button there, scrolled into view, and uncovered.
  void ReachTopLevel(QWidget* w, const std::string& what) {
    QApplication::processEvents();
    Shot(w, what);
    vx::testing::ExpectReachedOnScreen(w, main_->screen(), what);
    const QRect frame = w->frameGeometry(), over = main_->frameGeometry();
    if (frame.width() <= over.width() && frame.height() <= over.height()) {
      EXPECT_TRUE(over.contains(frame)) << what << ": the frame " << RectText(frame) << " runs past the main window's "
                                        << RectText(over);
    }
  }

  void ScrollIntoView(QWidget* w) { vx::testing::ScrollIntoView(Area(), w); }

  // A window of the main window's area: its upper left corner in sight as
  // it opens, each button in the area's visible part once scrolled there,
  // and uncovered.
  void ReachInArea(QWidget* w, const std::string& what) {
    QApplication::processEvents();
    Shot(main_, what);
    QWidget* frame = ui::WindowFrame(w);
    ASSERT_NE(frame, w) << what << ": not in the main window's area";
    const QRect seen = Area()->viewport()->rect();
    EXPECT_TRUE(seen.contains(frame->geometry().topLeft()))
        << what << ": opens at " << RectText(frame->geometry()) << ", out of the area's " << RectText(seen);
    int shown = 0;
    for (QAbstractButton* b : vx::testing::ShownButtons(w)) {
      ++shown;
      ScrollIntoView(b);
      const QRect at(b->mapTo(Area()->viewport(), QPoint(0, 0)), b->size());
      EXPECT_TRUE(seen.contains(at)) << what << ": " << DescribeWidget(b) << " at " << RectText(at)
                                     << " out of the area's " << RectText(seen);
      vx::testing::ExpectUncovered(main_, b, what);
    }
    EXPECT_GT(shown, 0) << what << ": no button";
    Area()->horizontalScrollBar()->setValue(0);
    Area()->verticalScrollBar()->setValue(0);
  }

  // Escape given to a control of `w` (the one with the focus, else the
  // first that takes it), as a key the user presses.
  static void PressEscape(QWidget* w) {
    QWidget* target = QApplication::focusWidget();
    if (!target || !(target == w || w->isAncestorOf(target))) {
      target = w;
      for (QWidget* c : w->findChildren<QWidget*>())
        if (c->isVisibleTo(w) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
            !qobject_cast<QAbstractButton*>(c)) {
          target = c;
          break;
        }
    }
    QTest::keyClick(target, Qt::Key_Escape);
    QApplication::processEvents();
  }
  static bool Gone(const QPointer<QWidget>& w, const QString& form) {
    if (!w) return true;
    if (!form.isEmpty() && !ui::IsFormLoaded(form)) return true;
    return !ui::WindowFrame(w)->isVisible();
  }
};

using Check = std::function<void(QWidget*)>;

// One window: how the user opens it (running `check` on it while it is
// shown, a modal window through the modal seam), whether it lies in the
// main window's area, and how it is left when Escape is not its way out.
struct Window {
  const char* what;
  std::function<void(EveryWindow&, const Check&)> open;
  bool inArea = false;
  std::function<void(QWidget*)> leave = nullptr;
};

// A modal window the action opens.
std::function<void(EveryWindow&, const Check&)> Modal(std::function<void(EveryWindow&)> action) {
  return [action](EveryWindow& t, const Check& check) {
    ui::ModalScript modal;
    modal.Then(check);
    action(t);
    QApplication::processEvents();
    EXPECT_EQ(modal.Shown().size(), 1u) << "no modal window shown";
  };
}

// A window the action opens and leaves shown: the loaded window `form`.
std::function<void(EveryWindow&, const Check&)> Shown(const char* form, std::function<void(EveryWindow&)> action) {
  return [form, action](EveryWindow& t, const Check& check) {
    action(t);
    QApplication::processEvents();
    QWidget* w = ui::FindForm(QString::fromUtf8(form));
    ASSERT_NE(w, nullptr) << form << " not opened";
    ASSERT_TRUE(ui::WindowFrame(w)->isVisible()) << form << " not shown";
    check(w);
  };
}

// A window made by the platform's services and shown as they show it.
std::function<void(EveryWindow&, const Check&)> Made(std::function<QWidget*(EveryWindow&)> make) {
  return [make](EveryWindow& t, const Check& check) {
    std::unique_ptr<QWidget> w(make(t));
    w->show();
    QApplication::processEvents();
    check(w.get());
  };
}

std::function<void(EveryWindow&)> Menu(model::CommandId id) {
  return [id](EveryWindow& t) {
    QAction* item =
        t.Main()->MenuItem(QString::fromUtf8(id.name.data(), static_cast<qsizetype>(id.name.size())), id.index);
    ASSERT_NE(item, nullptr) << id.name;
    ASSERT_TRUE(item->isEnabled()) << id.name;
    item->trigger();
  };
}

std::function<void(EveryWindow&)> Context(const QString& node, int command) {
  return [node, command](EveryWindow& t) {
    t.ClickOn(node, Qt::RightButton);
    QAction* item = t.Main()->MenuItem(QStringLiteral("MContext"), command);
    ASSERT_NE(item, nullptr) << command;
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << node.toStdString() << " " << command;
    item->trigger();
  };
}

std::function<void(EveryWindow&)> ScheduleOf3(model::CommandId id) {
  return [id](EveryWindow& t) {
    t.ClickOn(QStringLiteral("B200000020000003"), Qt::RightButton);
    Menu(id)(t);
  };
}

const QString kLongResult = QStringLiteral(
    "Параметры прибора записаны в прибор.\nВнимание: прибор ответил с задержкой; время выгрузки параметров, "
    "записанное в базе данных, может отличаться от времени прибора. Проверьте часы компьютера и прибора, затем "
    "повторите экспорт параметров, если прибор отображается в дереве как измененный.");

std::vector<Window> EveryWindowOfTheProgram() {
  using ui::LoadForm;
  return {
      // Windows of their own.
      {"the device-type book", Modal(Menu(model::command::DeviceList))},
      {"the about window", Modal(Menu(model::command::About))},
      {"the exit question",
       Modal([](EveryWindow& t) { EXPECT_FALSE(ui::UnloadForm(t.Main(), ui::UnloadMode::FormControlMenu)); })},
      {"the programming reminder", Modal([](EveryWindow& t) {
         t.db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=1");
         core::Shared().ReminderSetting = false;
         library::MarkPanelChanged(1);
         core::Shared().ReminderSetting = true;
       })},
      {"the panel type choice", Modal(Context(QStringLiteral("B10000001"), model::cmd::Add))},
      {"the value entry", Modal([](EveryWindow&) {
         library::FAddScript::FRegime = 4;
         ui::ShowModal(LoadForm<library::FAddScript>());
         ui::UnloadForm(QString::fromUtf8(library::FAddScript::kFormName));
       })},
      {"the key window", Modal([](EveryWindow&) { library::OpenKeyInput(1); })},
      {"the programmer window", Modal([](EveryWindow&) {
         ui::ShowModal(LoadForm<programmer::FFlesh>());
         ui::UnloadForm(QStringLiteral("FFlesh"));
       })},
      {"the help window", Made([](EveryWindow& t) -> QWidget* {
         auto* help = new ui::HelpWindow(std::make_unique<OnePageHelp>(), QStringLiteral("Help/Help.chm"), t.Main());
         help->setAttribute(Qt::WA_DeleteOnClose, false);
         help->ShowPage(QStringLiteral("outline_10.htm"));
         return help;
       })},
      {"an export's result box", Made([](EveryWindow&) -> QWidget* {
         return ui::MakeMsgBoxDialog(kLongResult, ui::vbOKOnly | ui::vbExclamation, QString(), nullptr).release();
       })},
      {"a question box", Made([](EveryWindow&) -> QWidget* {
         return ui::MakeMsgBoxDialog(QStringLiteral("Вы действительно хотите удалить объект из базы данных?"),
                                     ui::vbYesNo | ui::vbQuestion, QStringLiteral("Удаление компонента"), nullptr)
             .release();
       }),
       false,
       [](QWidget* w) {
         // No answer is safe to give for the user: "Нет", as a key press.
         auto* no = w->findChild<QPushButton*>(QStringLiteral("Button%1").arg(ui::vbNo));
         ASSERT_NE(no, nullptr);
         no->setFocus();
         QTest::keyClick(no, Qt::Key_Space);
       }},
      {"the input box", Made([](EveryWindow&) -> QWidget* {
         return ui::MakeInputBoxDialog(QStringLiteral("Введите пароль"), QString(), QString(), nullptr).release();
       })},
      {"the file dialog", Made([](EveryWindow& t) -> QWidget* {
         auto* files = new ui::FileDialog(t.Main());
         files->SetDialogTitle(QStringLiteral("Экспорт параметров прибора"));
         files->SetFilter(QStringLiteral("Файлы настроек (*.cfg)|*.cfg"));
         return files->MakeDialog(ui::FileDialog::Kind::Save).release();
       })},
      {"the folder dialog", Made([](EveryWindow&) -> QWidget* {
         return new ui::FolderDialog(QStringLiteral("Выберите папку"), QString(), nullptr);
       })},
      // Windows of the main window's area.
      {"the settings", Shown("FSetting", Menu(model::command::Settings)), true},
      {"the post book", Shown("FReference", Menu(model::command::PostList)), true},
      {"the site-type book", Shown("FReference", Menu(model::command::ObjectTypeList)), true},
      {"the administrator's journal", Shown("FJournal", Menu(model::command::AdminJournal)), true},
      {"the device log file",
       Shown("FMerkanLog", [](EveryWindow&) { ui::WindowFrame(LoadForm<journals::FMerkanLog>())->show(); }), true},
      {"the search window", Shown("FFind", Menu(model::command::Find(model::cls::Panel))), true},
      {"the zone settings copy", Shown("FSubTree", Context(testing::kZone1, 26)), true},
      {"the key copy", Shown("FCopyKey", Context(QStringLiteral("J100000010000001"), 5)), true},
      {"the weekly schedule", Shown("FScheduleWeek", ScheduleOf3(model::command::WeekSchedule)), true},
      {"the dated schedule", Shown("FScheduleDate", ScheduleOf3(model::command::ScheduleForDate)), true},
      {"the holiday schedule", Shown("FScheduleHolyday", ScheduleOf3(model::command::HolidaySchedule)), true},
      {"the log period",
       Shown("FDiapason", [](EveryWindow&) { ui::WindowFrame(LoadForm<links::FDiapason>())->show(); }), true},
      {"the panel log", Shown("FLog", [](EveryWindow&) { ui::WindowFrame(LoadForm<links::FLog>())->show(); }), true},
  };
}

TEST_F(EveryWindow, EachWindowFitsItsScreenShowsEveryButtonAndLeavesByEscape) {
  if (!vx::testing::OnTwoScreens()) return;
  ui::MessageBoxScript boxes;
  for (const MainSize& size : kMainSizes) {
    PlaceMain(size);
    if (HasFatalFailure()) return;
    for (const Window& window : EveryWindowOfTheProgram()) {
      const std::string what = std::string(window.what) + " at " + size.what;
      SCOPED_TRACE(what);
      bool checked = false;
      window.open(*this, [&](QWidget* w) {
        checked = true;
        if (window.inArea)
          ReachInArea(w, what);
        else
          ReachTopLevel(w, what);
        const QPointer<QWidget> guard(w);
        const QString form = ui::FormName(w);
        if (window.leave)
          window.leave(w);
        else
          PressEscape(w);
        QApplication::processEvents();
        EXPECT_TRUE(Gone(guard, form)) << what << ": still open";
      });
      EXPECT_TRUE(checked) << what << ": not opened";
      EXPECT_TRUE(tree_->isEnabled()) << what << ": the main window stays locked";
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << what;
    }
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front().toStdString();
}

// The progress window of an operation started from a card's button (the
// panel card's "Экспорт параметров") opens in sight of the main window's
// area without covering that button, and Escape presses its cancel button
// once an operation offers one: the operation is asked to stop.
TEST_F(EveryWindow, TheProgressWindowLeavesThePressedButtonInSightAndEscapeCancels) {
  if (!vx::testing::OnTwoScreens()) return;
  for (const MainSize& size : kMainSizes) {
    const std::string what = size.what;
    SCOPED_TRACE(what);
    PlaceMain(size);
    if (HasFatalFailure()) return;
    Click(testing::kPanel1, Qt::LeftButton);
    auto* card = ui::FindForm<editors::CFDevice>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->bExport->isVisible());
    ScrollIntoView(card->bExport);
    card->bExport->setFocus();  // as the click on it leaves it
    core::ProgressWindow progress;
    progress.Start(10, "Пожалуйста, подождите...");
    auto* splash = ui::FindForm<FSplash>();
    ASSERT_NE(splash, nullptr);
    Shot(Main(), "the progress window at " + what);
    QWidget* viewport = Area()->viewport();
    const QRect window = ui::WindowFrame(splash)->geometry();
    const QRect pressed(card->bExport->mapTo(viewport, QPoint(0, 0)), card->bExport->size());
    EXPECT_TRUE(viewport->rect().contains(window))
        << RectText(window) << " out of the area's " << RectText(viewport->rect());
    EXPECT_FALSE(window.intersects(pressed))
        << "the window " << RectText(window) << " covers the button " << RectText(pressed);
    PressEscape(splash);
    EXPECT_FALSE(progress.Cancelled()) << "no cancel offered, none pressed";
    progress.OfferCancel();
    PressEscape(splash);
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_TRUE(ui::IsFormLoaded("FSplash")) << "the operation ends it";
    progress.Finish();
    QApplication::processEvents();
    EXPECT_EQ(ui::FindForm<FSplash>(), nullptr);
    forms::ExecuteStandartButton(forms::ButtonClose);
    QApplication::processEvents();
    EXPECT_TRUE(tree_->isEnabled());
  }
}

// Every card leaves by Escape as by its close button, in view mode and in
// edit mode before anything was changed; the main window is free again.
TEST_F(EveryWindow, EveryCardLeavesByEscape) {
  if (!vx::testing::OnTwoScreens()) return;
  const std::map<std::string, QString> nodes = CardNodes();
  for (const forms::CardPolicy& p : forms::CardPolicies())
    EXPECT_TRUE(nodes.count(p.card)) << p.card << " opened from no node";
  for (const MainSize& size : kMainSizes) {
    PlaceMain(size);
    if (HasFatalFailure()) return;
    for (const auto& [name, node] : nodes)
      for (const bool editing : {false, true}) {
        const std::string what = name + (editing ? ", editing, at " : " at ") + size.what;
        SCOPED_TRACE(what);
        Click(node, Qt::LeftButton);
        QApplication::processEvents();
        auto* card = dynamic_cast<forms::CardFrame*>(forms::CurrentForm());
        ASSERT_NE(card, nullptr);
        if (editing) {
          QPushButton* edit = card->StandartButton(forms::ButtonEdit);
          if (!edit->isVisibleTo(card) || !edit->isEnabled()) continue;
          edit->click();
          ASSERT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
        }
        PressEscape(card);
        EXPECT_EQ(ui::FindForm(QString::fromStdString(name)), nullptr) << what << ": still open";
        EXPECT_TRUE(tree_->isEnabled()) << what;
        EXPECT_TRUE(Main()->MenuItem("MFile")->isEnabled()) << what;
      }
  }
}

}  // namespace
}  // namespace vx::shell
