// Reading event logs out of emulated panels over pseudo-terminals: the
// count, the wrap of a type-11 ring and of a type-17 counter, the binary
// search for the chosen period (its probes), the rows of the log window,
// and the ways a reading ends early.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "core/command_registry.h"
#include "fixtures/statement_trace.h"
#include "image/panel_image.h"
#include "library/journal.h"
#include "library/list_export.h"
#include "library/list_print.h"
#include "links/fdiapason.h"
#include "links/flog.h"
#include "links/link_fixture.h"
#include "platform/db/ole_date.h"
#include "platform/text/cp1251.h"
#include "platform/ui/cursor.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"

namespace vx::links::testing {
namespace {

const QDateTime kBase(QDate(2026, 1, 1), QTime(0, 0));

LogEvent At(const QDateTime& t, int code = 1) {
  LogEvent e;
  e.code = code;
  e.year = t.date().year() % 100;
  e.month = t.date().month();
  e.day = t.date().day();
  e.hour = t.time().hour();
  e.minute = t.time().minute();
  e.second = t.time().second();
  return e;
}

// One event a day, on days 1 to `count` after the base.
std::map<int, LogEvent> Daily(int count) {
  std::map<int, LogEvent> events;
  for (int i = 1; i <= count; ++i) events[i] = At(kBase.addDays(i));
  return events;
}

double Ole(const QDateTime& t) {
  return db::ToOleDate(
      {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()});
}

class LogReadingTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (HasFatalFailure()) return;
    // The requests as the program builds them from the shipped rows.
    image::InstallPanelImageBuilder();
    db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=#6/1/2025# WHERE КОД_ПРИБОРА IN (3, 10)");
    // The user's period, answered when the range window asks.
    link.Hooks().rangeAsked = [this] {
      ++rangeAsks;
      auto* range = dynamic_cast<FDiapason*>(ui::FindForm(QStringLiteral("FDiapason")));
      ASSERT_NE(range, nullptr);
      Shoot(range, "log-range");
      presetFirst = range->First();
      presetLast = range->Last();
      if (!answer) {
        loop.quit();  // the test answers the window itself
        return;
      }
      range->DTPFirst->setDateTime(answer->first);
      range->DTPLast->setDateTime(answer->second);
      if (cancel)
        range->bCancel->click();
      else
        range->bApply->click();
    };
  }
  void TearDown() override {
    ui::UnloadAllForms();
    LinkTest::TearDown();
  }
  // Reads the panel's log until the exchange ends, or until the range
  // window waits when the test has no answer for it.
  void Read(std::int32_t panel, int type) {
    SelectPanel(panel, type);
    ended = false;
    rangeAsks = 0;
    link.ReadPanelLog();
    if (!ended) loop.exec();
    EXPECT_TRUE(ended || (!answer && rangeAsks == 1));
  }
  // With VX_SCREENSHOT_DIR set (a run on a real display), a window is saved
  // there as <name>.png for looking at.
  static void Shoot(QWidget* window, const char* name) {
    const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window) return;
    ui::WindowFrame(window)->show();
    QCoreApplication::processEvents();
    ui::WindowFrame(window)->grab().save(dir + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
  }
  FLog* Window() { return dynamic_cast<FLog*>(ui::FindForm(QStringLiteral("FLog"))); }
  std::vector<int> Numbers() {
    std::vector<int> out;
    if (FLog* w = Window())
      for (ui::ListItem* row : w->LV->Items()) out.push_back(row->Text().toInt());
    return out;
  }

  std::optional<std::pair<QDateTime, QDateTime>> answer;
  bool cancel = false;
  int rangeAsks = 0;
  double presetFirst = 0, presetLast = 0;
};

TEST_F(LogReadingTest, AHundredDaysReadForDays35To75TakeTheWorkedProbes) {
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 100; ++i) events[i] = At(kBase.addDays(i - 1));
  panel.SetLog(events, 100);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer = {kBase.addDays(34), kBase.addDays(74)};
  Read(kOlminPanel, 11);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(rangeAsks, 1);
  EXPECT_EQ(presetFirst, Ole(kBase));
  EXPECT_EQ(presetLast, Ole(kBase.addDays(99)));

  // The wrap probe, the oldest and newest, the search for the first event
  // (50, 26, 38, 32, 35, 36, 36), for the last (50, 75, 87, 81, 78, 77, 76,
  // 76), then events 35 to 76.
  std::vector<int> expected = {9999, 1, 100, 50, 26, 38, 32, 35, 36, 36, 50, 75, 87, 81, 78, 77, 76, 76};
  for (int i = 35; i <= 76; ++i) expected.push_back(i);
  EXPECT_EQ(panel.AskedEvents(), expected);
  EXPECT_EQ(panel.Count(38), 1);
  EXPECT_EQ(link.Log.first, 35);
  EXPECT_EQ(link.Log.last, 76);

  std::vector<int> numbers;
  for (int i = 35; i <= 76; ++i) numbers.push_back(i);
  EXPECT_EQ(Numbers(), numbers);
  FLog* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->LV->Item(0)->SubItem(1), QStringLiteral("04.02.2026 0:00:00"));
  EXPECT_EQ(w->LV->Item(0)->SubItem(2), QStringLiteral("Постановка на охрану"));
  Shoot(w, "log-type11");
  EXPECT_FALSE(link.Port().IsOpen());
  EXPECT_FALSE(timeOut.isActive());
  EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FDiapason")));
  // The bar ran over the 42 events.
  EXPECT_EQ(progress.maximum, 43);
  EXPECT_EQ(progress.value, 42);
  EXPECT_EQ(progress.text, "Чтение события №42 из 42");
}

TEST_F(LogReadingTest, AWrappedType11RingIsReadFromItsOldestEvent) {
  // Newest event 500: event 501 is the oldest kept, index i asks for event
  // i + 500 (less 9999).
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  for (int p = 1; p <= 9999; ++p) {
    const int index = p > 500 ? p - 500 : p + 9499;
    events[p] = At(kBase.addSecs(60LL * index));
  }
  panel.SetLog(events, 500);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer = {kBase.addSecs(60 * 9490), kBase.addSecs(60 * 9510)};
  Read(kOlminPanel, 11);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(link.LogState.wrapped, 1);
  EXPECT_EQ(link.Log.offset, 500);
  const std::vector<int> asked = panel.AskedEvents();
  ASSERT_GT(asked.size(), 4u);
  EXPECT_EQ((std::vector<int>(asked.begin(), asked.begin() + 3)), (std::vector<int>{9999, 501, 500}));
  // A few dozen probes, not thousands.
  const std::vector<int> rows = Numbers();
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(asked.size() - rows.size(), 40u);
  // Indices 9489 or 9490 to 9510 or 9511, in order, across the ring's end:
  // events 9989 or 9990 .. 9999, then 1 .. 11 or 12.
  EXPECT_TRUE(rows.front() == 9989 || rows.front() == 9990) << rows.front();
  EXPECT_TRUE(rows.back() == 11 || rows.back() == 12) << rows.back();
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], rows[i - 1] == 9999 ? 1 : rows[i - 1] + 1);
}

TEST_F(LogReadingTest, AType17CounterPastTwoTurnsIsReadFromItsOffset) {
  PeltanEmulator panel;
  std::map<int, LogEvent> events;
  for (int p = 1; p <= 29999; ++p) {
    const int index = p > 1000 ? p - 1000 : p + 28999;
    LogEvent e = At(kBase.addSecs(60LL * index), 5);
    e.param = 2;
    events[p] = e;
  }
  panel.SetLog(events, 2 * 30000 + 1000);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer = {kBase.addSecs(60 * 20000), kBase.addSecs(60 * 20004)};
  Read(kPeltanPanel, 17);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(link.LogState.wrapped, 2);
  EXPECT_EQ(link.Log.offset, 1000);
  EXPECT_EQ(panel.Count(3), 1);
  const std::vector<int> asked = panel.AskedEvents();
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], 1001);  // index 1
  EXPECT_EQ(asked[1], 1000);  // index 29999
  const std::vector<int> rows = Numbers();
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(rows.front() == 20999 || rows.front() == 21000) << rows.front();
  EXPECT_TRUE(rows.back() == 21004 || rows.back() == 21005) << rows.back();
  FLog* w = Window();
  EXPECT_EQ(w->LV->Item(0)->SubItem(2), QStringLiteral("Пуск пожаротушения"));
  EXPECT_EQ(w->LV->Item(0)->SubItem(3), QStringLiteral("3"));
  EXPECT_EQ(w->LV->ColumnText(3), QStringLiteral("Зона"));
  EXPECT_EQ(w->LV->ColumnWidthPercent(4), 0);
  Shoot(w, "log-type17");
}

TEST_F(LogReadingTest, CountsGiveTheRingAndAnEmptyLogShowsAnEmptyWindow) {
  struct Case {
    std::uint32_t counter;
    int wrapped, offset, last;
  };
  const Case cases[] = {{0, 0, 0, 0}, {1234, 0, 0, 1234}, {30000, 1, 0, 29999}, {61000, 2, 1000, 29999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    PeltanEmulator panel;
    panel.SetLog({}, c.counter);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    answer.reset();  // the range window is left waiting
    Read(kPeltanPanel, 17);
    if (c.counter == 0) {
      EXPECT_TRUE(ended);
      EXPECT_EQ(panel.Count(4), 0);
      ASSERT_NE(Window(), nullptr);
      EXPECT_EQ(Window()->LV->Count(), 0);
      EXPECT_FALSE(Window()->bPrint->isEnabled());
      EXPECT_FALSE(Window()->bExport->isEnabled());
      EXPECT_FALSE(link.Port().IsOpen());
      continue;
    }
    EXPECT_EQ(link.LogState.wrapped, c.wrapped);
    EXPECT_EQ(link.Log.offset, c.offset);
    EXPECT_EQ(link.Log.last, c.last);
    // Cancelled in the range window: nothing more is sent and the port stays
    // open (the next command opens it anew).
    auto* range = dynamic_cast<FDiapason*>(ui::FindForm(QStringLiteral("FDiapason")));
    ASSERT_NE(range, nullptr);
    const int sent = static_cast<int>(panel.Requests().size());
    range->bCancel->click();
    EXPECT_TRUE(link.Port().IsOpen());
    EXPECT_EQ(static_cast<int>(panel.Requests().size()), sent);
    EXPECT_NE(Window(), nullptr);
  }
}

// The period the window proposes is one it accepts, whatever the log's
// ends and the panel's service date: the whole log from the earlier end to
// the later, or from the service date when it falls within the log.
TEST_F(LogReadingTest, TheProposedPeriodIsAcceptedWhateverTheEndsAndTheServiceDate) {
  struct Case {
    const char* what;
    QDateTime service;
    int oldestDay, newestDay;  // the dates of slot 1 and of slot 10
    QDateTime first, last;     // the proposal
  };
  const std::vector<Case> cases = {
      {"put into service before the log", QDateTime(QDate(2025, 6, 1), QTime(0, 0)), 1, 10, kBase.addDays(1),
       kBase.addDays(10)},
      {"put into service within the log", kBase.addDays(4).addSecs(3600), 1, 10, kBase.addDays(4).addSecs(3600),
       kBase.addDays(10)},
      {"put into service after the newest event", kBase.addDays(20), 1, 10, kBase.addDays(1), kBase.addDays(10)},
      {"the clock went back: the oldest slot dated after the newest", QDateTime(QDate(2025, 6, 1), QTime(0, 0)), 30, 10,
       kBase.addDays(10), kBase.addDays(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=? WHERE КОД_ПРИБОРА=3", {db::Value::Date(Ole(c.service))});
    OlminEmulator panel(3, kOlminIdentity);
    std::map<int, LogEvent> events = Daily(10);
    events[1] = At(kBase.addDays(c.oldestDay));
    events[10] = At(kBase.addDays(c.newestDay));
    panel.SetLog(events, 10);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    answer.reset();
    Read(kOlminPanel, 11);
    auto* range = dynamic_cast<FDiapason*>(ui::FindForm(QStringLiteral("FDiapason")));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->DTPFirst->dateTime(), c.first);
    EXPECT_EQ(range->DTPLast->dateTime(), c.last);
    range->bApply->click();
    EXPECT_TRUE(boxes.Texts().empty()) << "the proposal is accepted";
    ui::UnloadAllForms();
    link.AbandonLogReading();
    QCoreApplication::processEvents();
  }
}

TEST_F(LogReadingTest, AStartAfterTheEndIsRefusedAndSendsNothing) {
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 10; ++i) events[i] = At(kBase.addDays(i));
  panel.SetLog(events, 10);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer.reset();
  Read(kOlminPanel, 11);
  auto* range = dynamic_cast<FDiapason*>(ui::FindForm(QStringLiteral("FDiapason")));
  ASSERT_NE(range, nullptr);
  const std::size_t sent = panel.Requests().size();
  range->DTPFirst->setDateTime(kBase.addDays(5).addSecs(60));
  range->DTPLast->setDateTime(kBase.addDays(5));
  range->bApply->click();
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Начальная дата не может быть больше конечной!")});
  EXPECT_EQ(panel.Requests().size(), sent);
  // The box answered from the button by the mouse, the digits typed next
  // go to the start's day.
  ui::WindowFrame(range)->show();
  ui::WindowFrame(range)->activateWindow();
  QTest::mouseClick(range->bApply, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.Texts().size(), 2u);
  QWidget* typedInto = QApplication::focusWidget();
  ASSERT_NE(typedInto, nullptr);
  QTest::keyClicks(typedInto, QStringLiteral("03"));
  EXPECT_EQ(range->DTPFirst->date(), QDate(2026, 1, 3)) << "typed into " << typedInto->objectName().toStdString();
  // "Отменить" closes the dialog and nothing else: the port stays open, the
  // log window as it was, and nothing more is sent.
  range->bCancel->click();
  EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FDiapason")));
  EXPECT_TRUE(link.Port().IsOpen());
  EXPECT_NE(Window(), nullptr);
  EXPECT_EQ(boxes.Texts().size(), 2u);
  EXPECT_EQ(link.PendingCommand, 0);
  EXPECT_FALSE(timeOut.isActive());
  EXPECT_EQ(panel.Requests().size(), sent);
}

TEST_F(LogReadingTest, TheRowsReadSoFarStayWhenThePanelFallsSilent) {
  const std::map<int, LogEvent> events = Daily(10);
  answer = {kBase, kBase.addDays(30)};
  int requests = 0;
  {
    OlminEmulator panel(3, kOlminIdentity);
    panel.SetLog(events, 10);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    Read(kOlminPanel, 11);
    ASSERT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    requests = panel.Count(21);
  }
  // Again, the panel falling silent at the eighth event of the period.
  OlminEmulator panel(3, kOlminIdentity);
  panel.SetLog(events, 10);
  panel.Misbehave({Fault::Silence, 21, 1, requests - 3});
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  Read(kOlminPanel, 11);
  EXPECT_EQ(result, ExchangeResult::NoAnswer);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Прибор не отвечает!")});
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(ui::WindowFrame(Window())->isVisible());
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(Window()->bPrint->isEnabled());
  EXPECT_FALSE(link.Port().IsOpen());
}

// A display whose cancel the user presses once the third event is read.
class CancellingProgress final : public model::Progress {
 public:
  void Start(int, const std::string& text, int) override {
    if (offered && text.rfind("Чтение события №3 ", 0) == 0) core::Shared().UserAnswer = 1;
  }
  void Step(const std::string&) override {}
  void Finish() override {}
  bool Cancelled() const override { return false; }
  void OfferCancel() override { offered = true; }
  bool offered = false;
};

TEST_F(LogReadingTest, TheReadingOfThePeriodStopsAtTheUsersWord) {
  OlminEmulator panel(3, kOlminIdentity);
  panel.SetLog(Daily(20), 20);
  MapPorts({panel.DevicePath()});
  CancellingProgress display;
  link.SetProgress(&display);
  ui::MessageBoxScript boxes;
  answer = {kBase, kBase.addDays(30)};
  Read(kOlminPanel, 11);
  EXPECT_TRUE(display.offered) << "the cancel button shows while the events are read";
  EXPECT_EQ(result, ExchangeResult::SilentEnd);
  EXPECT_TRUE(boxes.Texts().empty());
  // The request out when the user pressed reaches the panel in its time.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 1000 && (panel.AskedEvents().empty() || panel.AskedEvents().back() != 4))
    std::this_thread::sleep_for(5ms);
  const std::vector<int> asked = panel.AskedEvents();
  ASSERT_GE(asked.size(), 4u);
  EXPECT_EQ(std::vector<int>(asked.end() - 4, asked.end()), (std::vector<int>{1, 2, 3, 4}))
      << "the request out when the user pressed is the last";
  EXPECT_FALSE(link.Port().IsOpen());
  EXPECT_EQ(core::Shared().UserAnswer, 0);
}

// The key events of a reading are named from the journal's rows about the
// panel's keys, read once for the whole reading, with the texts each
// event's own lookup gives.
TEST_F(LogReadingTest, TheKeysOfAReadingAreNamedFromOneReadOfTheJournal) {
  for (auto [code, identifier] :
       {std::pair{101, "0000001200A3B4C5"}, std::pair{102, "00000000B1C2D3E4"}, std::pair{103, "0000000019F0AA02"}}) {
    db().Execute("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР=? WHERE КОД_КЛЮЧА=?", {db::Value(identifier), db::Value(code)});
    library::AddJournalRecord(library::JournalOperation::Created, code, model::cls::Key, "");
  }
  // Journalled a year before the events.
  db().Execute("UPDATE Journal SET E=?", {db::Value::Date(Ole(kBase.addYears(-1)))});
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events = Daily(12);
  const int keys[] = {1, 12, 2, 5, 1, 3, 2, 2, 5, 1, 12, 7};
  for (int i = 1; i <= 12; ++i) events[i].word = keys[i - 1];
  panel.SetLog(events, 12);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer = {kBase, kBase.addDays(30)};
  fixtures::StatementTrace trace(db());
  Read(kOlminPanel, 11);
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->LV->Count(), 12);
  int journalReads = 0;
  for (const std::string& text : trace.texts) journalReads += text.find("Journal") != std::string::npos;
  EXPECT_EQ(journalReads, 1);
  const std::map<int, std::string> named = {
      {1, "1, 00000000B1C2D3E4"}, {2, "2, 0000000019F0AA02"}, {5, "5, 0000001200A3B4C5"}};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const auto it = named.find(keys[i]);
    const std::string expected = it != named.end() ? it->second : QString::asprintf("%04d", keys[i]).toStdString();
    EXPECT_EQ(Window()->LV->Item(i)->SubItem(5).toStdString(), expected);
  }
}

// A display that runs `act` once the given event of the period is being
// read (the link is inside its handling of the reply then).
class ActingProgress final : public model::Progress {
 public:
  ActingProgress(std::string text, std::function<void()> act) : text_(std::move(text)), act_(std::move(act)) {}
  void Start(int, const std::string& text, int) override {
    if (act_ && text.rfind(text_, 0) == 0) std::exchange(act_, nullptr)();
  }
  void Step(const std::string&) override {}
  void Finish() override {}
  bool Cancelled() const override { return false; }
  void OfferCancel() override {}

 private:
  std::string text_;
  std::function<void()> act_;
};

// "Закрыть" of the log window while the reading runs ends the reading as its
// cancel does: nothing more is asked of the panel, no message, the main
// window given back, and no log window opens again, empty, at the end.
TEST_F(LogReadingTest, ClosingTheLogWindowEndsTheReading) {
  // The requests before the period's events (the wrap probe, the count,
  // the oldest and newest, the searches' probes), from a whole reading.
  int before = 0;
  {
    OlminEmulator trial(3, kOlminIdentity);
    trial.SetLog(Daily(20), 20);
    MapPorts({trial.DevicePath()});
    ui::MessageBoxScript boxes;
    answer = {kBase, kBase.addDays(30)};
    Read(kOlminPanel, 11);
    ASSERT_EQ(Numbers().size(), 20u);
    before = trial.Count(21) - 20;
    ui::UnloadAllForms();
  }
  const auto answerTheRange = link.Hooks().rangeAsked;
  ui::RegisterForm(QStringLiteral("FTree"), [] { return new QWidget; });
  enum class When { WhileAnEventIsHandled, WhileThePanelIsAsked, WhileThePeriodIsAsked };
  for (When when : {When::WhileAnEventIsHandled, When::WhileThePanelIsAsked, When::WhileThePeriodIsAsked}) {
    SCOPED_TRACE(static_cast<int>(when));
    QWidget* treeWindow = ui::LoadForm(QStringLiteral("FTree"));
    ASSERT_NE(treeWindow, nullptr);
    // The panel keeps silent on the fourth event of the period when the
    // user closes the window during that wait.
    OlminEmulator panel(3, kOlminIdentity);
    panel.SetLog(Daily(20), 20);
    if (when == When::WhileThePanelIsAsked) panel.Misbehave({Fault::Silence, 21, 1, before + 3});
    MapPorts({panel.DevicePath()});
    link.Hooks().rangeAsked = answerTheRange;

    std::size_t atClose = 0;
    bool closed = false;
    bool treeLockedAtClose = false;
    auto close = [&] {
      ASSERT_NE(Window(), nullptr);
      treeLockedAtClose = !treeWindow->isEnabled();
      atClose = panel.Requests().size();
      closed = true;
      Shoot(Window(), ("log-closed-mid-read-" + std::to_string(static_cast<int>(when))).c_str());
      Window()->bClose->click();
    };
    ActingProgress display("Чтение события №3 ", close);
    QTimer watch;  // the user's click while the link waits for the panel
    if (when == When::WhileAnEventIsHandled) {
      link.SetProgress(&display);
    } else if (when == When::WhileThePanelIsAsked) {
      watch.setInterval(1);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!closed && panel.Count(21) == before + 4) close();
      });
      watch.start();
    } else {
      link.Hooks().rangeAsked = [&] { close(); };
    }
    ui::MessageBoxScript boxes;
    answer = {kBase, kBase.addDays(30)};
    SelectPanel(kOlminPanel, 11);
    ended = false;
    link.ReadPanelLog();
    QTimer guard;  // a reading that goes on regardless ends the wait
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(8000);
    if (!ended) loop.exec();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, ExchangeResult::SilentEnd);
    // Whatever the panel or the timers would still bring.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(panel.Requests().size(), atClose) << "requests after the close";
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Window(), nullptr) << "no log window, empty or not";
    EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FDiapason")));
    EXPECT_TRUE(treeLockedAtClose || when == When::WhileThePeriodIsAsked);
    EXPECT_TRUE(treeWindow->isEnabled());
    EXPECT_FALSE(link.Port().IsOpen());
    EXPECT_FALSE(timeOut.isActive());
    EXPECT_FALSE(pump.isActive());
    link.SetProgress(&progressDisplay);
    watch.stop();
    ui::UnloadAllForms();
  }
}

// A panel of either type whose log the window reads, with one event a day.
struct ReadPanel {
  int type;
  std::int32_t panel;
  int eventCommand;  // the request of one event
  std::unique_ptr<PanelEmulator> Make(int events) const {
    if (type == 11) {
      auto p = std::make_unique<OlminEmulator>(3, kOlminIdentity);
      p->SetLog(Daily(events), events);
      return p;
    }
    auto p = std::make_unique<PeltanEmulator>();
    p->SetLog(Daily(events), static_cast<std::uint32_t>(events));
    return p;
  }
};

// The log windows the user sees.
int VisibleLogWindows() {
  int n = 0;
  for (QWidget* w : QApplication::allWidgets())
    if (w->windowTitle() == QStringLiteral("Журнал событий") && ui::WindowFrame(w)->isVisible()) ++n;
  return n;
}

// "Обновить" pressed while a reading runs, for both panel types: the reading
// under way ends as its cancel ends it (nothing more of it asked of the
// panel, nothing of it added to the emptied list), then the log is read
// again from the start. The panel sees one exchange at a time, and the one
// log window holds each event of the new reading once.
TEST_F(LogReadingTest, RefreshDuringAReadingReadsAgainFromTheStart) {
  const auto answerTheRange = link.Hooks().rangeAsked;
  ReadLogCommand command(link, ended);
  // The emptied window as the new reading finds it: nothing of the old one
  // added since the press.
  int rowsAtReadAgain = -1;
  command.before = [&] { rowsAtReadAgain = Window() ? Window()->LV->Count() : -1; };
  enum class When { WhileAnEventIsHandled, WhileThePanelAnswers, WhileThePanelIsSilent, WhileThePeriodIsAsked };
  for (const ReadPanel& type : {ReadPanel{11, kOlminPanel, 21}, ReadPanel{17, kPeltanPanel, 4}}) {
    SCOPED_TRACE(type.type);
    // The requests of one whole reading, and how many come before the
    // period's events.
    std::vector<std::pair<int, Bytes>> whole;
    int before = 0;
    {
      const auto trial = type.Make(20);
      MapPorts({trial->DevicePath()});
      ui::MessageBoxScript boxes;
      answer = {kBase, kBase.addDays(30)};
      Read(type.panel, type.type);
      ASSERT_EQ(Numbers().size(), 20u);
      whole = trial->Requests();
      before = trial->Count(type.eventCommand) - 20;
      ui::UnloadAllForms();
    }
    for (When when : {When::WhileAnEventIsHandled, When::WhileThePanelAnswers, When::WhileThePanelIsSilent,
                      When::WhileThePeriodIsAsked}) {
      SCOPED_TRACE(static_cast<int>(when));
      const auto panel = type.Make(20);
      // The panel keeps silent on the fourth event of the period, asked
      // when the user presses.
      if (when == When::WhileThePanelIsSilent) panel->Misbehave({Fault::Silence, type.eventCommand, 1, before + 3});
      MapPorts({panel->DevicePath()});

      std::size_t atPress = 0;
      bool pressed = false;
      auto press = [&] {
        ASSERT_NE(Window(), nullptr);
        atPress = panel->Requests().size();
        pressed = true;
        Window()->bRefresh->click();
      };
      link.Hooks().rangeAsked = [&] {
        if (when == When::WhileThePeriodIsAsked && !pressed)
          press();
        else
          answerTheRange();
      };
      ActingProgress display("Чтение события №3 ", press);
      if (when == When::WhileAnEventIsHandled) link.SetProgress(&display);
      QTimer watch;  // the user's click while the link waits for the panel
      if (when == When::WhileThePanelAnswers || when == When::WhileThePanelIsSilent) {
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
          if (!pressed && panel->Count(type.eventCommand) == before + 4) press();
        });
        watch.start();
      }
      ui::MessageBoxScript boxes;
      answer = {kBase, kBase.addDays(30)};
      SelectPanel(type.panel, type.type);
      command.reads = 0;
      ended = false;
      link.ReadPanelLog();
      RunUntil([&] { return command.reads == 1 && ended; });
      ASSERT_TRUE(pressed);
      // Whatever the panel or the timers would still bring.
      QElapsedTimer settle;
      settle.start();
      while (settle.elapsed() < 300) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
      }
      EXPECT_EQ(command.reads, 1);
      EXPECT_EQ(rowsAtReadAgain, 0);
      EXPECT_TRUE(ended);
      EXPECT_FALSE(result.has_value()) << "the new reading ends as a whole reading does";
      EXPECT_TRUE(boxes.Texts().empty());
      // The old reading's requests up to the press, then a whole reading.
      const std::vector<std::pair<int, Bytes>> requests = panel->Requests();
      ASSERT_GE(requests.size(), atPress);
      const std::vector<std::pair<int, Bytes>> old(requests.begin(), requests.begin() + atPress);
      const std::vector<std::pair<int, Bytes>> again(requests.begin() + atPress, requests.end());
      EXPECT_TRUE(old.size() <= whole.size() && std::equal(old.begin(), old.end(), whole.begin()));
      EXPECT_EQ(again.size(), whole.size()) << "no request of the old reading after the press";
      EXPECT_TRUE(again == whole) << "the new reading asks what a whole reading asks";
      std::vector<int> numbers;
      for (int i = 1; i <= 20; ++i) numbers.push_back(i);
      EXPECT_EQ(Numbers(), numbers);
      EXPECT_EQ(VisibleLogWindows(), 1);
      EXPECT_FALSE(ui::IsFormLoaded(QStringLiteral("FDiapason")));
      EXPECT_FALSE(link.Port().IsOpen());
      EXPECT_FALSE(timeOut.isActive());
      EXPECT_FALSE(pump.isActive());
      if (Window())
        Shoot(Window(),
              ("log-read-again-" + std::to_string(type.type) + "-" + std::to_string(static_cast<int>(when))).c_str());
      link.SetProgress(&progressDisplay);
      link.Hooks().rangeAsked = answerTheRange;
      watch.stop();
      ui::UnloadAllForms();
    }
  }
}

// "Обновить" pressed again before the reading it started has begun (a
// double click, the second click waiting while the panel is looked for; or
// a click while the panel's identity is awaited): one reading follows, and
// the panel sees each exchange whole, one at a time.
TEST_F(LogReadingTest, ASecondRefreshBeforeItsReadingBeganReadsOnce) {
  ReadLogCommand command(link, ended);
  struct Case {
    bool doubleClick;           // else the second click waits for the identity request
    std::vector<int> cutShort;  // the requests of the reading cut short
  };
  for (const Case& c : {Case{true, {200}}, Case{false, {200, 120}}}) {
    SCOPED_TRACE(c.doubleClick);
    OlminEmulator panel(3, kOlminIdentity);
    panel.SetLog(Daily(20), 20);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    answer = {kBase, kBase.addDays(30)};
    Read(kOlminPanel, 11);
    ASSERT_EQ(Numbers().size(), 20u);
    const std::vector<std::pair<int, Bytes>> whole = panel.Requests();
    command.reads = 0;
    bool pressed = false;
    QTimer watch, clicks[2];
    watch.setInterval(1);
    if (c.doubleClick) {
      // Two clicks due at once: the second waits while the first looks for
      // the panel, and is taken as soon as window events run.
      for (QTimer& click : clicks) {
        click.setSingleShot(true);
        QObject::connect(&click, &QTimer::timeout, Window()->bRefresh, &QPushButton::click);
        click.start(1);
      }
      pressed = true;
    } else {
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (pressed || panel.Count(120) != 2 || !Window()) return;
        pressed = true;
        Window()->bRefresh->click();
      });
      watch.start();
      Window()->bRefresh->click();
    }
    RunUntil([&] { return command.reads == 2 && ended; });
    watch.stop();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(command.reads, 2);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(boxes.Texts().empty());
    // The first reading, the one cut short, and a whole one.
    const std::vector<std::pair<int, Bytes>> requests = panel.Requests();
    ASSERT_EQ(requests.size(), 2 * whole.size() + c.cutShort.size());
    std::vector<int> cut;
    for (std::size_t i = whole.size(); i < whole.size() + c.cutShort.size(); ++i) cut.push_back(requests[i].first);
    EXPECT_EQ(cut, c.cutShort);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), requests.end() - static_cast<std::ptrdiff_t>(whole.size())));
    std::vector<int> numbers;
    for (int i = 1; i <= 20; ++i) numbers.push_back(i);
    EXPECT_EQ(Numbers(), numbers);
    EXPECT_EQ(VisibleLogWindows(), 1);
    EXPECT_FALSE(link.Port().IsOpen());
    ui::UnloadAllForms();
  }
}

// "Обновить" pressed while the panel's log is being cleared: the clear runs
// to its end, then the log is read; the panel sees the one exchange, then
// the other.
TEST_F(LogReadingTest, RefreshDuringAClearReadsOnceTheClearIsDone) {
  OlminEmulator panel(3, kOlminIdentity);
  panel.SetLog(Daily(5), 5);
  MapPorts({panel.DevicePath()});
  ReadLogCommand command(link, ended);
  ui::MessageBoxScript boxes;
  boxes.Answer(ui::vbYes);
  answer = {kBase, kBase.addDays(30)};
  bool pressed = false;
  QTimer watch;  // the user's click while the clear waits for the panel
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (pressed || panel.Count(120) != 1 || !Window()) return;
    pressed = true;
    Window()->bRefresh->click();
  });
  watch.start();
  SelectPanel(kOlminPanel, 11);
  ended = false;
  link.ClearPanelLog();
  RunUntil([&] { return command.reads == 1 && ended; });
  watch.stop();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(command.reads, 1);
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(boxes.Texts(),
            std::vector<QString>{QStringLiteral("Журнал в приборе будет полностью очищен. Продолжить выполнение?")});
  // The probe, the identity and the clear; then the reading's probe and
  // identity, and only log requests after them.
  std::vector<int> asked;
  for (const auto& [command, body] : panel.Requests()) asked.push_back(command);
  ASSERT_GT(asked.size(), 5u);
  EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 5), (std::vector<int>{200, 120, 22, 200, 120}));
  EXPECT_TRUE(std::all_of(asked.begin() + 5, asked.end(), [](int c) { return c == 21 || c == 38; }));
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(VisibleLogWindows(), 1);
  EXPECT_FALSE(link.Port().IsOpen());
}

TEST_F(LogReadingTest, TheHourglassShowsUntilThePeriodIsAsked) {
  ui::RegisterForm(QStringLiteral("FMain"), [] { return new QWidget; });
  QWidget* main = ui::LoadForm(QStringLiteral("FMain"));
  ASSERT_NE(main, nullptr);
  PeltanEmulator panel;
  panel.SetLog(Daily(3), 3);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  int pointerAsked = -1;
  link.Hooks().rangeAsked = [&] {
    pointerAsked = ui::MousePointer(main);
    loop.quit();
  };
  SelectPanel(kPeltanPanel, 17);
  link.ReadPanelLog();
  EXPECT_EQ(ui::MousePointer(main), ui::vbHourglass);
  loop.exec();
  EXPECT_EQ(pointerAsked, ui::vbDefault) << "the range window gives the default pointer back";
}

TEST_F(LogReadingTest, AnUnprogrammedPanelIsReadWithoutItsRecords) {
  db().Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=NULL WHERE КОД_ПРИБОРА=3");
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 4; ++i) events[i] = At(kBase.addDays(i));
  panel.SetLog(events, 4);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer = {kBase, kBase.addDays(10)};
  Read(kOlminPanel, 11);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Контекстное чтение журнала невозможно!")});
  EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel), 0);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(LogReadingTest, ABrokenReplyEndsTheReadingWithAMessage) {
  struct Case {
    Fault fault;
    QString message;
  };
  const Case cases[] = {{Fault::ShortRecord, PanelFault("Не удалось разобрать ответ прибора на команду",
                                                        "Чтение номера последнего события")},
                        {Fault::Silence, QStringLiteral("Прибор не отвечает!")},
                        {Fault::BadStatus, PanelFault("Прибор сообщил об ошибке в ответ на команду",
                                                      "Чтение номера последнего события")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    OlminEmulator panel(3, kOlminIdentity);
    std::map<int, LogEvent> events;
    for (int i = 1; i <= 10; ++i) events[i] = At(kBase.addDays(i));
    panel.SetLog(events, 10);
    panel.Misbehave({c.fault, 38});
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    Read(kOlminPanel, 11);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{c.message});
    EXPECT_FALSE(link.Port().IsOpen());
    EXPECT_EQ(link.PendingCommand, 0);
    EXPECT_EQ(panel.Count(21), 1);
  }
}

TEST_F(LogReadingTest, AClearGoesOnlyToThePanelItIsMeantFor) {
  db().Execute("UPDATE ПРИБОР SET ИДЕНТИФИКАТОР=555 WHERE КОД_ПРИБОРА=1");
  struct Case {
    int answer;
    std::uint32_t identity;
    int clears;
    std::vector<QString> messages;  // after the question
  };
  const Case cases[] = {
      {ui::vbYes, kOlminIdentity, 1, {}},
      {ui::vbNo, kOlminIdentity, 0, {}},
      {ui::vbYes,
       555,
       0,
       {QStringLiteral("Попытка очистки журнала прибора, который ранее был зарегистрирован в базе данных как "
                       "прибор '0001 Ольмин-100 (Объект '0010 Склад')'!")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    OlminEmulator panel(3, c.identity);
    MapPorts({panel.DevicePath()});
    ui::MessageBoxScript boxes;
    boxes.Answer(c.answer);
    SelectPanel(kOlminPanel, 11);
    ended = false;
    link.ClearPanelLog();
    if (c.answer == ui::vbYes && !ended) loop.exec();
    const auto texts = boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], QStringLiteral("Журнал в приборе будет полностью очищен. Продолжить выполнение?"));
    EXPECT_EQ(std::vector<QString>(texts.begin() + 1, texts.end()), c.messages);
    EXPECT_EQ(panel.Count(22), c.clears);
    EXPECT_FALSE(link.Port().IsOpen());
    if (c.clears) {
      ASSERT_NE(Window(), nullptr);
      EXPECT_EQ(Window()->LV->Count(), 0);
    }
  }
}

TEST_F(LogReadingTest, ALogAnswerNobodyAskedForDrivesNoReading) {
  // A reading that ended leaves its state behind; a panel that answers a
  // programming step with a log record must not restart it.
  OlminEmulator first(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 3; ++i) events[i] = At(kBase.addDays(i));
  first.SetLog(events, 3);
  MapPorts({first.DevicePath()});
  {
    ui::MessageBoxScript boxes;
    answer = {kBase, kBase.addDays(10)};
    Read(kOlminPanel, 11);
  }
  OlminEmulator panel(3, kOlminIdentity);
  panel.Misbehave({Fault::LogRecord, 44});
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  ended = false;
  SelectPanel(kOlminPanel, 11);
  core::Shared().CurrentCommand = model::cmd::Export;
  link.ProgramOlminPanel();
  ASSERT_TRUE(RunExchange());
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{ProgramAgain(
                               PanelFault("Ответ прибора не соответствует команде", "Запись параметров прибора"))});
  EXPECT_EQ(panel.Count(21), 0);
  EXPECT_EQ(panel.Count(119), 0);
}

TEST_F(LogReadingTest, RefreshEmptiesTheListAndReadsAgain) {
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 3; ++i) events[i] = At(kBase.addDays(i));
  panel.SetLog(events, 3);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer = {kBase, kBase.addDays(10)};
  Read(kOlminPanel, 11);
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->LV->Count(), 3);
  core::CommandRegistry commands;
  int reads = 0;
  commands.Register(model::command::Context(model::cmd::ReadLog), [&] {
    ++reads;
    EXPECT_EQ(Window()->LV->Count(), 0);
  });
  core::SetActiveCommands(&commands);
  Window()->bRefresh->click();
  core::SetActiveCommands(nullptr);
  EXPECT_EQ(reads, 1);
}

// Печать prints the events read as a list titled as the window's; Сохранить
// writes them to the file the user chooses.
TEST_F(LogReadingTest, TheEventsReadArePrintedAndSaved) {
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 3; ++i) events[i] = At(kBase.addDays(i));
  panel.SetLog(events, 3);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer = {kBase, kBase.addDays(10)};
  Read(kOlminPanel, 11);
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->LV->Count(), 3);
  std::vector<QString> printed;
  library::SetListPrinting(
      {.printDocument = [&](const library::ListTable& t,
                            const QString& title) { printed.push_back(title + " " + QString::number(t.rows.size())); },
       .printJournal = {}});
  ASSERT_TRUE(Window()->bPrint->isEnabled());
  Window()->bPrint->click();
  EXPECT_EQ(printed, std::vector<QString>{"ЖУРНАЛ СОБЫТИЙ ПРИБОРА 3"});
  library::SetListPrinting({});
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  ui::FileDialogScript files;
  files.Choose(path, 1);
  ASSERT_TRUE(Window()->bExport->isEnabled());
  Window()->bExport->click();
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), text::Utf8ToCp1251(library::ListExportCsv(
                                               *Window()->LV, QStringLiteral("ЖУРНАЛ СОБЫТИЙ ПРИБОРА"), nullptr)))
      << "the list as it shows, without conditions";
}

TEST_F(LogReadingTest, TheComPortMenuFindsThePanelByItsIdentity) {
  OlminEmulator panel(3, kOlminIdentity);
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 3; ++i) events[i] = At(kBase.addDays(i));
  panel.SetLog(events, 3);
  MapPorts({panel.DevicePath()});
  ui::MessageBoxScript boxes;
  answer = {kBase, kBase.addDays(10)};
  tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
  SelectPanel(0, 0);
  ended = false;
  link.FindAndReadLog();
  if (!ended) loop.exec();
  ASSERT_TRUE(ended);
  EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel), kOlminPanel);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3}));
  // The panel found is the one the tree shows selected.
  ASSERT_NE(tree().SelectedNode(), nullptr);
  EXPECT_EQ(tree().SelectedNode()->Key(), QStringLiteral("B200000020000003"));
}

}  // namespace
}  // namespace vx::links::testing
