// The program's progress window while a panel is programmed: it names each
// step, its bar moves, and it is gone when the exchange ends. With
// VX_SCREENSHOT_DIR set (a run on a real display), the main window with
// the progress window is saved there as a picture at a key step.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "library/list_print.h"
#include "links/flog.h"
#include "links/link_fixture.h"
#include "platform/print/print_target.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "reports/list_printers.h"
#include "shell/fmain.h"
#include "shell/fsplash.h"

namespace vx::links::testing {
namespace {

// Thirty events, one a day at 8 o'clock: every third of code 3, the others
// of code 1.
std::map<int, LogEvent> AMonthOfEvents() {
  // The map key is the day, so the events are ordered by day. Traced: i=3 gives code 3 with param
  // 0x0202, and i=4 gives code 1 with param 0x0001. That makes ten code-3 events out of thirty.
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 30; ++i) {
    LogEvent e;
    e.day = i;
    e.hour = 8;
    e.code = i % 3 == 0 ? 3 : 1;
    e.param = i % 3 == 0 ? 0x0202 : 0x0001;
    events[i] = e;
  }
  return events;
}

class ProgressWindow : public LinkTest {
 protected:
  // The factories are registered under the names that LoadForm, FindForm and IsFormLoaded later
  // look up.
  void SetUp() override {
    LinkTest::SetUp();
    ui::RegisterForm(QStringLiteral("FMain"), [] { return new shell::FMain; });
    ui::RegisterForm(QStringLiteral("FSplash"), [] { return new shell::FSplash; });
    link.SetProgress(nullptr);  // the program's own window
  }
  // The period a log reading asks for, taken as its window offers it.
  void TakeTheOfferedPeriod() {
    // Replaces any earlier rangeAsked hook. When no FDiapason window is found, the hook does
    // nothing. bApply is clicked by meta-call through its "click" slot.
    link.Hooks().rangeAsked = [] {
      if (auto* range = ui::FindForm(QStringLiteral("FDiapason")))
        QMetaObject::invokeMethod(range->findChild<QPushButton*>(QStringLiteral("bApply")), "click");
    };
  }
};

TEST_F(ProgressWindow, NamesTheStepsWhileAPanelIsProgrammed) {
  auto* main = ui::LoadForm<shell::FMain>();
  main->resize(1000, 700);
  main->show();
  OlminEmulator panel(3, kOlminIdentity);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  std::vector<QString> texts;
  int lastValue = 0, maximum = 0;
  bool shot = false;
  QTimer watch;
  // With an interval of 0, this slot runs on each pass of the event loop while RunExchange runs.
  // Each time it samples the splash window's label and bar, and it returns early while FSplash is
  // not loaded.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* splash = qobject_cast<shell::FSplash*>(ui::FindForm(QStringLiteral("FSplash")));
    if (!splash) return;
    const QString text = splash->LInfo->text();
    // Only changes of text are kept, so texts lists each distinct step once, in the order shown.
    if (texts.empty() || texts.back() != text) texts.push_back(text);
    // The largest value seen is kept, so a bar that drops back at the end still counts as having
    // moved.
    lastValue = std::max(lastValue, splash->ProgressBar1->value());
    maximum = splash->ProgressBar1->maximum();
    // The picture is taken once, on the first tick after the emulator has counted command 46
    // twice, and only when VX_SCREENSHOT_DIR is set.
    if (!shot && panel.Count(46) >= 2) {
      shot = true;
      const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
      if (!dir.isEmpty()) main->grab().save(dir + QStringLiteral("/panel-programming-progress.png"));
    }
  });
  watch.start(0);
  SelectPanel(kOlminPanel, 11);
  core::Shared().CurrentCommand = model::cmd::Export;
  link.ProgramOlminPanel();
  ASSERT_TRUE(RunExchange());
  watch.stop();
  EXPECT_EQ(result, ExchangeResult::Programmed);
  EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FSplash")));
  // This is the bar's maximum as last sampled while the window was up.
  EXPECT_EQ(maximum, 53);
  EXPECT_GT(lastValue, 10);
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Пожалуйста, подождите! Запись ключа...")),
            texts.end());
  EXPECT_NE(
      std::find(texts.begin(), texts.end(), QStringLiteral("Пожалуйста, подождите! Запись недельного расписания...")),
      texts.end());
}

TEST_F(ProgressWindow, IsGoneAndTheMainWindowUsableAfterAFailure) {
  auto* main = ui::LoadForm<shell::FMain>();
  main->show();
  struct Case {
    Fault fault;
    int command;
  };
  // Each case makes the emulator misbehave with one fault at one command number. Every case
  // expects exactly one message box and the main menu given back.
  for (const Case& c : {Case{Fault::Refusal, 46}, Case{Fault::BadCheck, 49}, Case{Fault::Silence, 54}}) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    OlminEmulator panel(3, kOlminIdentity);
    panel.Misbehave({c.fault, c.command});
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    bool lockedDuring = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (ui::IsFormLoaded(QStringLiteral("FSplash")))
        lockedDuring = lockedDuring || !ui::FindControl<QAction>(main, QStringLiteral("MFile"))->isEnabled();
    });
    watch.start(0);
    ended = false;
    SelectPanel(kOlminPanel, 11);
    core::Shared().CurrentCommand = model::cmd::Export;
    link.ProgramOlminPanel();
    ASSERT_TRUE(RunExchange());
    watch.stop();
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_TRUE(lockedDuring);
    EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FSplash")));
    EXPECT_TRUE(ui::FindControl<QAction>(main, QStringLiteral("MFile"))->isEnabled());
    EXPECT_TRUE(ui::FindControl<QAction>(main, QStringLiteral("MService"))->isEnabled());
  }
}

TEST_F(ProgressWindow, ALogReadingGivesTheMainWindowBackHoweverItEnds) {
  auto* main = ui::LoadForm<shell::FMain>();
  main->resize(1100, 700);
  main->show();
  struct Case {
    std::optional<Fault> fault;
    int command;
    std::size_t messages;
  };
  // For each case, `messages` is how many boxes are expected. The fault-free case expects none and
  // a log window.
  for (const Case& c : {Case{Fault::Silence, 38, 1}, Case{Fault::ShortRecord, 21, 1}, Case{std::nullopt, 0, 0}}) {
    SCOPED_TRACE(c.command);
    OlminEmulator panel(3, kOlminIdentity);
    panel.SetLog(AMonthOfEvents(), 30);
    if (c.fault) panel.Misbehave({*c.fault, c.command});
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=#1/1/2025# WHERE КОД_ПРИБОРА=3");
    // Unlike TakeTheOfferedPeriod, this hook also saves the main window while the period window is
    // open, before applying it.
    link.Hooks().rangeAsked = [&] {
      if (auto* range = ui::FindForm(QStringLiteral("FDiapason"))) {
        const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
        if (!dir.isEmpty()) main->grab().save(dir + QStringLiteral("/log-range-in-main.png"));
        QMetaObject::invokeMethod(range->findChild<QPushButton*>(QStringLiteral("bApply")), "click");
      }
    };
    ended = false;
    SelectPanel(kOlminPanel, 11);
    link.ReadPanelLog();
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(boxes.Texts().size(), c.messages);
    EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FSplash")));
    EXPECT_TRUE(ui::FindControl<QAction>(main, QStringLiteral("MFile"))->isEnabled());
    // Only the fault-free reading leaves FLog loaded.
    if (!c.fault) {
      const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
      if (!dir.isEmpty()) main->grab().save(dir + QStringLiteral("/log-in-main.png"));
      EXPECT_TRUE(ui::IsFormLoaded(QStringLiteral("FLog")));
    }
  }
}

// "Печать" leaves the event-log window where it was, as the journal window
// and the panel card stay after theirs.
TEST_F(ProgressWindow, TheLogWindowStaysAfterItIsPrinted) {
  auto* main = ui::LoadForm<shell::FMain>();
  main->resize(1100, 700);
  main->show();
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  // Five events with only their day set.
  for (int i = 1; i <= 5; ++i) {
    LogEvent e;
    e.day = i;
    events[i] = e;
  }
  panel.SetLog(events, 5);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=#1/1/2025# WHERE КОД_ПРИБОРА=3");
  TakeTheOfferedPeriod();
  SelectPanel(kOlminPanel, 11);
  link.ReadPanelLog();
  ASSERT_TRUE(RunExchange());
  auto* log = dynamic_cast<FLog*>(ui::FindForm(QStringLiteral("FLog")));
  ASSERT_NE(log, nullptr);
  ASSERT_GT(log->LV->Count(), 0);

  // The temporary folder and the PDF in it are removed when the test ends, after the checks.
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("log.pdf"));
  // While target is alive, printing goes to the PDF file at pdf.
  print::ScopedPrintTarget target(print::PdfTarget(pdf));
  reports::RegisterListPrinters();
  log->bPrint->click();
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Resets list printing to an empty value once printing is done.
  library::SetListPrinting({});
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_TRUE(boxes.Texts().empty());
  ASSERT_TRUE(ui::IsFormLoaded(QStringLiteral("FLog")));
  // Checks the window's frame, so a form that is loaded but hidden fails here.
  EXPECT_TRUE(ui::WindowFrame(ui::FindForm(QStringLiteral("FLog")))->isVisible());
}

// "Обновить" of the log window pressed in the main window while the events
// are read (the window, loaded hidden until its reading ends, pressed from
// here): the reading ends, the new one fills the window, which shows with
// each event once, and two "Журнал событий" never show at once.
TEST_F(ProgressWindow, TheLogWindowIsReadAgainInPlaceWhenRefreshedMidRead) {
  auto* main = ui::LoadForm<shell::FMain>();
  main->resize(1100, 700);
  main->show();
  OlminEmulator panel(3, kOlminIdentity);
  panel.SetLog(AMonthOfEvents(), 30);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=#1/1/2025# WHERE КОД_ПРИБОРА=3");
  TakeTheOfferedPeriod();
  ReadLogCommand command(link, ended);
  const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
  bool pressed = false;
  int mostLogWindows = 0;
  QTimer watch;
  // Counts the visible MDI subwindows titled "Журнал событий" on each tick, keeping the largest
  // count for the check that two never show at once.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    int shown = 0;
    for (QMdiSubWindow* sub : ui::MdiArea()->subWindowList())
      if (sub->isVisible() && sub->widget() && sub->widget()->windowTitle() == QStringLiteral("Журнал событий"))
        ++shown;
    mostLogWindows = std::max(mostLogWindows, shown);
    auto* splash = qobject_cast<shell::FSplash*>(ui::FindForm(QStringLiteral("FSplash")));
    auto* log = dynamic_cast<FLog*>(ui::FindForm(QStringLiteral("FLog")));
    // Refresh is pressed once, on the first tick where the splash label starts with "Чтение
    // события №5 ", which is part-way through the thirty events.
    if (pressed || !splash || !log || !splash->LInfo->text().startsWith(QStringLiteral("Чтение события №5 "))) return;
    pressed = true;
    if (!dir.isEmpty()) main->grab().save(dir + QStringLiteral("/log-before-refresh-in-main.png"));
    log->bRefresh->click();
  });
  watch.start(0);
  SelectPanel(kOlminPanel, 11);
  ended = false;
  link.ReadPanelLog();
  // Waits until the command has counted one read and the exchange has ended.
  RunUntil([&] { return command.reads == 1 && ended; });
  watch.stop();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(command.reads, 1);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FSplash")));
  EXPECT_TRUE(ui::FindControl<QAction>(main, QStringLiteral("MFile"))->isEnabled());
  EXPECT_LE(mostLogWindows, 1);
  auto* log = dynamic_cast<FLog*>(ui::FindForm(QStringLiteral("FLog")));
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(ui::WindowFrame(log)->isVisible());
  std::vector<int> numbers, expected;
  // Each row's text is read as a number. Expecting exactly 1 to 30 in order means each event shows
  // once, with nothing left over from the read that was cut short.
  for (ui::ListItem* row : log->LV->Items()) numbers.push_back(row->Text().toInt());
  for (int i = 1; i <= 30; ++i) expected.push_back(i);
  EXPECT_EQ(numbers, expected);
  if (!dir.isEmpty()) main->grab().save(dir + QStringLiteral("/log-read-again-in-main.png"));
}

}  // namespace
}  // namespace vx::links::testing
