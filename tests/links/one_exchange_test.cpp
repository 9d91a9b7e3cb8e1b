// One exchange with the devices at a time, on the program's own link and
// windows with every command wired as the program wires it: while a panel
// is programmed over its COM port (type 11, type 17), its event log is
// read, the USB programmer writes or reads a file, or the key window reads
// or writes a key, every command that would start another exchange is
// refused with a message naming what runs, and nothing of it reaches any
// device (the emulated panels and programmer, and a device on a port of its
// own that keeps whatever reaches it). Closing a card or the log window
// during a run leaves the main window locked until the run ends; a card
// put into edit mode during a run keeps it locked past the run's end, until
// the card leaves edit mode. A change saved while a panel is being
// programmed leaves it marked changed, and its card says so. The log
// window's "Обновить", refused, keeps the rows it shows. The reprogramming
// reminder's "ДА" programs the changed panel into its device.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <memory>

#include "core/command_registry.h"
#include "core/progress_window.h"
#include "editors/cfdevice.h"
#include "editors/cfobject.h"
#include "editors/panel_card_rules.h"
#include "forms/buttons.h"
#include "forms/card_registry.h"
#include "image/settings_file.h"
#include "keys/fkeynew.h"
#include "keys/key_commands.h"
#include "keys/reader_links.h"
#include "library/exchange_claim.h"
#include "library/key_input.h"
#include "library/panel_export.h"
#include "library/panel_marks.h"
#include "links/flog.h"
#include "links/link_commands.h"
#include "links/link_fixture.h"
#include "model/panel_image_size.h"
#include "platform/onewire/one_wire.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "programmer/fflesh.h"
#include "programmer/programmer_commands.h"
#include "programmer/programmer_emulator.h"
#include "shell/fmain.h"
#include "shell/freminding.h"
#include "shell/fsplash.h"
#include "tree/ftree.h"
#include "tree/tree_engine.h"

namespace vx::links::testing {
namespace {

namespace command = model::command;

const QString kDone = QStringLiteral("Прибор успешно запрограммирован!");
const onewire::Rom kKey = {0x0C, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x3E};

// The program's progress window, which runs an action (posted to the event
// loop, as a click is) the first time it shows a text holding `step`.
class StepWatch final : public model::Progress {
 public:
  void At(std::string step, std::function<void()> act) {
    step_ = std::move(step);
    act_ = std::move(act);
  }
  void Start(int maximum, const std::string& text, int value) override {
    window_.Start(maximum, text, value);
    Look(text);
  }
  void Step(const std::string& text) override {
    window_.Step(text);
    Look(text);
  }
  void Finish() override { window_.Finish(); }
  bool Cancelled() const override { return window_.Cancelled(); }
  void OfferCancel() override { window_.OfferCancel(); }

 private:
  void Look(const std::string& text) {
    if (!act_ || text.find(step_) == std::string::npos) return;
    QTimer::singleShot(0, std::exchange(act_, nullptr));
  }
  core::ProgressWindow window_;
  std::string step_;
  std::function<void()> act_;
};

// An image of the panel type's length for the programmer and the key, a
// request body as the link's stand-in makes it for the panels of the COM
// port.
library::PanelImageResult Image(std::int32_t commandId, const library::PanelImageRequest& request) {
  const std::int32_t type = core::Shared().LocalBase.FirstLong("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?",
                                                               {db::Value(request.panelCode)});
  if (type == 11 || type == 17) return StandInBuilder(commandId, request);
  const auto size = std::max(model::PanelImageSize(type, model::ImageUse::ProgrammerFile).value_or(0),
                             model::PanelImageSize(type, model::ImageUse::KeyWrite).value_or(0));
  library::PanelImageResult r;
  r.bytes.resize(static_cast<std::size_t>(size) + 1);
  for (std::size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return r;
}

class OneExchange : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    if (HasFatalFailure()) return;
    core::SharedState& s = core::Shared();
    s.ReminderSetting = true;
    ui::RegisterForm(QStringLiteral("FMain"), [] { return new shell::FMain; });
    ui::RegisterForm(QStringLiteral("FSplash"), [] { return new shell::FSplash; });
    tree::RegisterTreeForm();
    editors::RegisterEditorCards();
    s.TreeForm = "FTree";
    db().DeleteQueryDef(tree::kTree1Name);
    tree::State().TreeQueries[1].clear();
    library::SetPanelImageBuilder(Image);
    // The program's link, on timers of the test's.
    PanelLink& program = Link();
    programTimers = std::make_unique<QtExchangeTimers>(&programPump, &programTimeOut);
    programPump.setInterval(2);
    programTimeOut.setInterval(1500);
    QObject::connect(&programPump, &QTimer::timeout, [] { Link().TimerInPocket_Timer(); });
    QObject::connect(&programTimeOut, &QTimer::timeout, [] { Link().TControlTimeOut_Timer(); });
    program.SetTimers(programTimers.get());
    program.SetProgress(&watch);
    program.Waits() = link.Waits();
    program.Hooks().ended = link.Hooks().ended;
    program.Hooks().rangeAsked = [] {
      if (auto* range = ui::FindForm(QStringLiteral("FDiapason")))
        QMetaObject::invokeMethod(range->findChild<QPushButton*>(QStringLiteral("bApply")), "click");
    };
    program.SetClock([] { return ClockReading{2026, 12, 13, 2, 30, 45}; });
    // The commands as the program registers them.
    RegisterPanelLinkCommands(commands);
    programmer::RegisterProgrammerCommands(commands);
    programmer::InstallProgrammerTransfer();
    commands.Register(command::Context(model::cmd::ReadBackOrIdentify), [] { programmer::ReadBackFromProgrammer(); });
    keys::RegisterKeyCommands(commands);
    keys::RegisterKeyWindow();
    image::RegisterSettingsFileCommands(commands);
    main = ui::LoadForm<shell::FMain>();
    ASSERT_NE(main, nullptr);
    main->resize(1366, 768);
    main->show();
    main->ResolveCommands(commands);
    // The devices.
    programmer::SetExchangeTiming({1ms, 3000ms, 100ms});
    keys::Pauses() = {0ms, 0ms};
    keys::Waits() = {20ms, 100ms, 50ms};
    onewire::UseAdapter(&adapter);
    adapter.AttachReader(1);
    core::Ports().TouchMemoryPort = 1;
  }
  void TearDown() override {
    ui::UnloadAllForms();
    PanelLink& program = Link();
    programPump.stop();
    programTimeOut.stop();
    program.SetTimers(nullptr);
    program.SetProgress(nullptr);
    program.Waits() = {};
    program.Hooks().ended = {};
    program.Hooks().rangeAsked = {};
    program.SetClock({});
    core::SetActiveCommands(nullptr);
    forms::ClearCardForms();
    library::SetProgrammerImageTransfer({});
    library::SetKeyImageTransfer({});
    library::SetKeyInputOpener({});
    library::ExportBuffer().clear();
    programmer::SetExchangeTiming({});
    keys::Pauses() = {};
    keys::Waits() = {};
    onewire::UseAdapter(nullptr);
    LinkTest::TearDown();
  }

  // Every command that would start an exchange with a device, with the
  // selection it needs to offer it: the context menu's and the COM-порт
  // menu's, the export submenu's and the panel card's programming menus',
  // the key search, the key card's reading of a new key, and the log
  // window's "Обновить" when it is open (and not the run's own).
  struct Offered {
    const char* name;
    std::function<void()> run;
  };
  std::vector<Offered> EveryExchangeCommand(bool withRefresh) {
    const auto run = [](std::int32_t panel, int type, model::CommandId id) {
      return [=] {
        auto& s = core::Shared();
        s.CurrentSelection(model::sel::Code, model::cls::Panel) = panel;
        s.CurrentSelection(model::sel::Type, model::cls::Panel) = type;
        s.CurrentSelection(model::sel::Code, model::cls::Site) = 1;
        s.CurrentClassId = model::cls::Panel;
        core::RunCommand(id);
      };
    };
    std::vector<Offered> offered = {
        {"Идентифицировать прибор", run(0, 11, command::IdentifyPanel)},
        {"Считать журнал событий", run(0, 11, command::ReadPanelLog)},
        {"Журнал событий (11)", run(kOlminPanel, 11, command::Context(model::cmd::ReadLog))},
        {"Журнал событий (17)", run(kPeltanPanel, 17, command::Context(model::cmd::ReadLog))},
        {"Очистить журнал событий", run(kOlminPanel, 11, command::Context(model::cmd::ClearLog))},
        {"через СОМ-порт (11)", run(kOlminPanel, 11, command::ExportThroughPort)},
        {"через СОМ-порт (17)", run(kPeltanPanel, 17, command::ExportThroughPort)},
        {"Программировать: через СОМ-порт (11)", run(kOlminPanel, 11, command::ProgramOlminThroughPort)},
        {"Программировать: через СОМ-порт (17)", run(kPeltanPanel, 17, command::ProgramPeltanThroughPort)},
        {"в программатор", run(1, 8, command::ExportToProgrammer)},
        {"Программировать: в программатор", run(1, 8, command::ProgramMerkanToProgrammer)},
        {"Программировать: в программатор (17)", run(kPeltanPanel, 17, command::ProgramPeltanToProgrammer)},
        {"Считать из программатора", run(0, 0, command::Context(model::cmd::ReadBackOrIdentify))},
        {"в ключ", run(2, 10, command::ExportToKey)},
        {"Программировать: в ключ", run(2, 10, command::ProgramMerkanToKey)},
        {"в файл", run(2, 10, command::ExportToFile)},
        {"Программировать: в файл", run(2, 10, command::ProgramMerkanToFile)},
        {"Поиск ключа", run(0, 0, command::Find(model::cls::Key))},
        {"Ввод нового ключа", [] { library::OpenKeyInput(0); }},
    };
    if (withRefresh)
      offered.push_back({"Обновить", [] {
                           auto* log = ui::FindForm<FLog>();
                           ASSERT_NE(log, nullptr);
                           const QStringList shown = Rows(*log);
                           ASSERT_FALSE(shown.isEmpty());
                           log->bRefresh->click();
                           EXPECT_EQ(Rows(*log), shown) << "the refused read emptied the list";
                           EXPECT_TRUE(log->bPrint->isEnabled());
                           EXPECT_TRUE(log->bExport->isEnabled());
                         }});
    return offered;
  }

  // Offers every command while `running` runs: each is refused with the
  // message naming it, no window opens, and no device hears of it.
  void OfferEverything(const QString& running, const ui::MessageBoxScript& boxes, bool withRefresh = true) {
    const std::size_t devicesHeard = Heard();
    // The selections the commands are offered with are the test's own: the
    // run finds its selection as it left it.
    const model::SelectionArray selection = core::Shared().CurrentSelection;
    const int classId = core::Shared().CurrentClassId;
    ui::ModalScript modal;
    for (const Offered& o : EveryExchangeCommand(withRefresh)) {
      SCOPED_TRACE(o.name);
      const std::size_t before = boxes.Texts().size();
      o.run();
      ASSERT_EQ(boxes.Texts().size(), before + 1);
      EXPECT_EQ(boxes.Texts().back(), library::ExchangeRefusalText(running));
      EXPECT_EQ(boxes.Shown().back().icon, ui::vbExclamation);
      QApplication::processEvents();
    }
    EXPECT_TRUE(modal.Shown().isEmpty()) << modal.Shown().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Heard(), devicesHeard) << "a refused command reached a device";
    core::Shared().CurrentSelection = selection;
    core::Shared().CurrentClassId = classId;
    ++offers;
  }

  // A log window left open from an earlier reading, with its rows: it
  // offers "Обновить".
  static void OpenLogWindowWithRows() {
    FLog* log = LogWindow();
    log->LV->ClearItems();
    for (int i = 1; i <= 3; ++i)
      log->AddRow({QString::number(i), QStringLiteral("01.12.2026 10:0%1:00").arg(i), QStringLiteral("Взятие"),
                   QStringLiteral("1"), QString(), QStringLiteral("5")});
    log->SetCommandButton();
  }
  static QStringList Rows(FLog& log) {
    QStringList rows;
    for (ui::ListItem* item : log.LV->Items()) {
      QStringList cells;
      for (int c = 0; c < 6; ++c) cells << item->SubItem(c);
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  }
  // What every device but the one the run talks to has heard.
  std::size_t Heard() const {
    std::size_t n = 0;
    for (const PanelEmulator* d : bystanders) n += d->Requests().size();
    return n;
  }
  // The ports: COM1 the type-11 panel, COM2 the type-17 panel, COM3 the
  // programmer, COM4 a device that answers nothing.
  void PlugEverything() {
    MapPorts({olmin.DevicePath(), peltan.DevicePath(), programmerDevice.DevicePath(), silent.DevicePath()});
  }
  bool TreeEnabled() { return ui::FindForm(QStringLiteral("FTree"))->isEnabled(); }
  // The six menus the lock switches: how many are enabled.
  int MenusOn() {
    int on = 0;
    for (const char* name : {"MFile", "MService", "MFindComponent", "MHelp", "MReference", "MJournalGroup"})
      on += main->MenuItem(QString::fromUtf8(name), -1)->isEnabled() ? 1 : 0;
    return on;
  }
  bool MenusEnabled() {
    for (const char* name : {"MFile", "MService", "MFindComponent", "MHelp", "MJournalGroup"})
      if (main->MenuItem(QString::fromUtf8(name), -1)->isEnabled()) return true;
    return false;
  }
  std::int64_t Mark(std::int32_t panel) {
    return One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(panel)).ToLong();
  }
  long Journalled(std::int32_t panel) {
    return One("SELECT Count(*) FROM Journal WHERE B=10 AND C=" + std::to_string(panel)).ToLong();
  }
  // Before a run of a transfer window: the devices plugged in, the panel
  // marked changed, no journal row, the log window open (it offers
  // "Обновить").
  void Prepare(std::int32_t panel) {
    PlugEverything();
    bystanders = {&olmin, &peltan, &silent};
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=" + std::to_string(panel));
    Exec("DELETE FROM Journal");
    OpenLogWindowWithRows();
    offers = 0;
  }
  // Lets window events run until the window `name` has gone, `tick` after
  // each turn.
  static void UntilGone(const char* name, const std::function<void()>& tick) {
    QElapsedTimer guard;
    guard.start();
    QTimer wake;
    wake.start(20);
    while (ui::FindForm(QString::fromUtf8(name)) && guard.elapsed() < 60000) {
      tick();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }

  OlminEmulator olmin{3, kOlminIdentity};
  PeltanEmulator peltan;
  vx::test::ProgrammerEmulator programmerDevice;
  FixedAnswerDevice silent{0};
  std::vector<const PanelEmulator*> bystanders;
  core::CommandRegistry commands;
  shell::FMain* main = nullptr;
  StepWatch watch;
  QTimer programPump, programTimeOut;
  std::unique_ptr<QtExchangeTimers> programTimers;
  onewire::MemoryAdapter adapter;
  int offers = 0;
};

// A panel programmed over its COM port, of each type: every command is
// refused while the run goes on; the panel receives its run whole and
// nothing else, and is marked written.
TEST_F(OneExchange, EveryCommandIsRefusedWhileAPanelIsProgrammedOverItsPort) {
  struct Case {
    std::int32_t panel;
    int type;
    model::CommandId start;
    const char* step;  // where the commands are offered
    std::vector<int> sent;
  };
  std::vector<int> olminRun = {200, 120, 129, 129, 44, 119, 54, 46, 46, 46};
  olminRun.insert(olminRun.end(), 7, 49);
  olminRun.insert(olminRun.end(), 31, 67);
  olminRun.push_back(70);
  const Case cases[] = {
      {kOlminPanel, 11, command::ProgramOlminThroughPort, "Запись ключа", olminRun},
      {kPeltanPanel, 17, command::ProgramPeltanThroughPort, "Установка часов", {1, 2, 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ДАТА_ВВОДА=Now WHERE КОД_ПРИБОРА=" + std::to_string(c.panel));
    PlugEverything();
    PanelEmulator& panel = c.type == 11 ? static_cast<PanelEmulator&>(olmin) : peltan;
    bystanders = {c.type == 11 ? static_cast<PanelEmulator*>(&peltan) : &olmin, &silent};
    const std::size_t already = panel.Requests().size();
    OpenLogWindowWithRows();
    ui::MessageBoxScript boxes;
    offers = 0;
    watch.At(c.step, [&] { OfferEverything(QStringLiteral("программирование прибора"), boxes); });
    SelectPanel(c.panel, c.type);
    ended = false;
    core::RunCommand(c.start);
    ASSERT_TRUE(RunExchange());
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(result, ExchangeResult::Programmed);
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().back(), kDone);
    std::vector<int> sent;
    const auto requests = panel.Requests();
    for (std::size_t i = already; i < requests.size(); ++i) sent.push_back(requests[i].first);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(Mark(c.panel), 0);
    EXPECT_EQ(programmerDevice.Requests().size(), 0u);
    EXPECT_FALSE(library::ExchangeUnderWay());
    ui::UnloadForm(QStringLiteral("FLog"));
  }
}

// A panel's event log read over its COM port: every other command is
// refused while the events are read; the panel sees the reading whole.
TEST_F(OneExchange, EveryCommandIsRefusedWhileAPanelsLogIsRead) {
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 12; ++i) events[i] = LogEvent{1, 1, 0, 26, 1, i, 8, 0, 0};
  olmin.SetLog(events, 12);
  PlugEverything();
  bystanders = {&peltan, &silent};
  Exec("UPDATE ПРИБОР SET ДАТА_ВВОДА=#6/1/2025# WHERE КОД_ПРИБОРА=3");
  ui::MessageBoxScript boxes;
  watch.At("Чтение события №3",
           [&] { OfferEverything(QStringLiteral("чтение журнала событий прибора"), boxes, false); });
  SelectPanel(kOlminPanel, 11);
  ended = false;
  core::RunCommand(command::Context(model::cmd::ReadLog));
  ASSERT_TRUE(RunExchange());
  EXPECT_EQ(offers, 1);
  EXPECT_FALSE(result.has_value()) << "the reading ended as a reading ends";
  ASSERT_NE(ui::FindForm<FLog>(), nullptr);
  EXPECT_EQ(ui::FindForm<FLog>()->LV->Count(), 12);
  EXPECT_EQ(boxes.Texts().size(), EveryExchangeCommand(false).size());
  for (const auto& [c, body] : olmin.Requests())
    EXPECT_TRUE(c == 200 || c == 120 || c == 21 || c == 38) << "request " << c;
}

// The USB programmer writing a panel's image, or reading one back: every
// command is refused while the file goes either way; the programmer hears
// only its own exchange and the panel is marked written after the write.
TEST_F(OneExchange, EveryCommandIsRefusedWhileTheProgrammerTransfers) {
  struct Case {
    const char* name;
    model::CommandId start;
    QString running;
  };
  const Case cases[] = {
      {"write", command::ExportToProgrammer, QStringLiteral("запись параметров прибора в программатор")},
      {"read back", command::Context(model::cmd::ReadBackOrIdentify),
       QStringLiteral("чтение параметров из программатора")},
  };
  programmer::SetImageImporter([](std::int32_t) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(1);
    ui::MessageBoxScript boxes;
    ui::ModalScript window;
    window.Then([&](QWidget* w) {
      auto* flesh = dynamic_cast<programmer::FFlesh*>(w);
      ASSERT_NE(flesh, nullptr);
      flesh->bGo->click();
      bool offered = false;
      UntilGone(programmer::FFlesh::kFormName, [&] {
        if (offered || programmerDevice.Requests().size() <= 6) return;
        offered = true;
        OfferEverything(c.running, boxes);
      });
    });
    SelectPanel(1, 8);
    core::Shared().CurrentSelection(model::sel::Code, model::cls::Site) = 1;
    core::RunCommand(c.start);
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(window.Shown(), QStringList{QStringLiteral("FFlesh")});
    EXPECT_EQ(programmerDevice.BadRequests(), 0);
    if (c.start == command::ExportToProgrammer) {
      EXPECT_EQ(boxes.Texts().back(), QString::fromUtf8(programmer::kWrittenText));
      EXPECT_EQ(Mark(1), 0);
      EXPECT_EQ(Journalled(1), 1);
    }
    EXPECT_FALSE(library::ExchangeUnderWay());
  }
  programmer::SetImageImporter({});
}

// The key window, writing a panel's image onto a key or reading a new key:
// while it waits for the key every command is refused; the image written
// marks the panel written.
TEST_F(OneExchange, EveryCommandIsRefusedWhileTheKeyWindowIsOpen) {
  struct Case {
    const char* name;
    std::function<void()> start;
    QString running;
    bool writes;
  };
  const Case cases[] = {
      {"в ключ", [] { core::RunCommand(command::ExportToKey); }, QStringLiteral("запись параметров прибора в ключ"),
       true},
      {"a new key", [] { library::OpenKeyInput(0); }, QStringLiteral("чтение ключа"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(2);
    ui::MessageBoxScript boxes;
    ui::ModalScript window;
    window.Then([&](QWidget* w) {
      auto* keyWindow = dynamic_cast<keys::FKeyNew*>(w);
      ASSERT_NE(keyWindow, nullptr);
      OfferEverything(c.running, boxes);
      adapter.Touch(1, kKey);
      keyWindow->PollTouchMemory();
      adapter.Remove(1);
      if (ui::FindForm<keys::FKeyNew>()) keyWindow->bCancel_Click();
    });
    SelectPanel(2, 10);
    c.start();
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(window.Shown(), QStringList{QStringLiteral("FKeyNew")});
    if (c.writes) {
      EXPECT_EQ(Mark(2), 0);
      EXPECT_EQ(Journalled(2), 1);
    }
    EXPECT_FALSE(library::ExchangeUnderWay());
    EXPECT_EQ(programmerDevice.Requests().size(), 0u);
  }
}

// Closing the panel's card and the log window while the panel is programmed
// gives nothing back: the tree and the menus stay locked until the run
// ends, and then come back.
TEST_F(OneExchange, ClosingACardOrTheLogWindowDuringARunKeepsTheMainWindowLocked) {
  PlugEverything();
  ui::MessageBoxScript boxes;
  bool looked = false;
  watch.At("Запись ключа", [&] {
    looked = true;
    EXPECT_FALSE(TreeEnabled());
    EXPECT_FALSE(MenusEnabled());
    // The panel's card, opened and closed with its "Закрыть"; the log window
    // closed with its own; a card closed by the system's close.
    tree::SetCurrentContext(model::cls::Panel, kOlminPanel);
    forms::SelectCardForm();
    QWidget* card = forms::LoadSelectedCard();
    ASSERT_NE(card, nullptr);
    ui::WindowFrame(card)->show();
    forms::StandartButton(card, forms::ButtonClose)->click();
    QApplication::processEvents();
    EXPECT_FALSE(TreeEnabled()) << "the card's close gave the tree back";
    EXPECT_FALSE(MenusEnabled()) << "the card's close gave the menus back";
    FLog* log = LogWindow();
    ui::WindowFrame(log)->show();
    log->bClose->click();
    QApplication::processEvents();
    EXPECT_FALSE(TreeEnabled()) << "the log window's close gave the tree back";
    QWidget* again = forms::LoadSelectedCard();
    ASSERT_NE(again, nullptr);
    ui::UnloadForm(again, ui::UnloadMode::FormControlMenu);
    QApplication::processEvents();
    EXPECT_FALSE(TreeEnabled());
    EXPECT_FALSE(MenusEnabled());
  });
  SelectPanel(kOlminPanel, 11);
  ended = false;
  core::RunCommand(command::ProgramOlminThroughPort);
  ASSERT_TRUE(RunExchange());
  EXPECT_TRUE(looked);
  EXPECT_EQ(result, ExchangeResult::Programmed);
  EXPECT_TRUE(TreeEnabled());
  EXPECT_TRUE(MenusEnabled());
}

// A change saved while a panel is programmed leaves it marked changed: the
// run that did not carry it does not mark it written, and says so. So does
// an edit under way during the run and saved after it. A run that nothing
// changed marks the panel written.
TEST_F(OneExchange, AChangeSavedDuringARunLeavesThePanelMarkedChanged) {
  struct Save {
    const char* name;
    bool during;  // the change is saved during the run (else nothing is, or after it)
    std::function<void(OneExchange&, std::int32_t)> act;  // at the step, during the run
    std::function<void(std::int32_t)> after;              // once the run has ended
  };
  const auto cardSave = [](bool parameter) {
    return [parameter](OneExchange&, std::int32_t panel) {
      auto& s = core::Shared();
      tree::SetCurrentContext(model::cls::Panel, panel);
      s.EditState = model::EditStateKind::StateEdit;
      forms::SelectCardForm();
      auto* card = dynamic_cast<editors::CFDevice*>(forms::LoadSelectedCard());
      ASSERT_NE(card, nullptr);
      card->SetAppearanceForm();
      card->TBDescript->setPlainText(QStringLiteral("Сохранено во время программирования"));
      s.PanelChanged = parameter;
      ASSERT_TRUE(card->ToApply());
      ui::UnloadForm(card);
      s.EditState = model::EditStateKind::StateView;
    };
  };
  const Save saves[] = {
      {"nothing saved", false, [](OneExchange&, std::int32_t) {}, {}},
      {"the panel card saved", true, cardSave(false), {}},
      {"the panel card saved with a parameter", true, cardSave(true), {}},
      {"an edit under way, saved after the run", false,
       [](OneExchange&, std::int32_t) {
         core::Shared().EditState = model::EditStateKind::StateEdit;
         core::Shared().PanelChanged = true;  // an edited parameter, not yet saved
       },
       [](std::int32_t panel) {
         library::MarkPanelChanged(panel);  // its card's save
         core::Shared().EditState = model::EditStateKind::StateView;
       }},
  };
  struct Run {
    std::int32_t panel;
    int type;
    model::CommandId start;
    bool journal;
  };
  for (const Run& r : {Run{kOlminPanel, 11, command::ProgramOlminThroughPort, true},
                       Run{kPeltanPanel, 17, command::ProgramPeltanThroughPort, false}}) {
    for (const Save& save : saves) {
      SCOPED_TRACE(r.type);
      SCOPED_TRACE(save.name);
      const std::string row = " WHERE КОД_ПРИБОРА=" + std::to_string(r.panel);
      Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=Now, ВРЕМЯ_ВЫГРУЗКИ=NULL, ДАТА_ВВОДА=Now" + row);
      Exec("DELETE FROM Journal");
      core::Shared().PanelChanged = false;
      PlugEverything();
      ui::MessageBoxScript boxes;
      bool acted = false;
      watch.At("Запись параметров выходов", [&] {
        acted = true;
        save.act(*this, r.panel);
      });
      SelectPanel(r.panel, r.type);
      ended = false;
      core::RunCommand(r.start);
      ASSERT_TRUE(RunExchange());
      EXPECT_TRUE(acted);
      EXPECT_EQ(result, ExchangeResult::Programmed);
      if (save.after) save.after(r.panel);
      const bool changed = save.during || save.after;
      EXPECT_EQ(Mark(r.panel), changed ? 1 : 0);
      EXPECT_EQ(One("SELECT ВРЕМЯ_ВЫГРУЗКИ FROM ПРИБОР" + row).IsNull(), save.during);
      EXPECT_EQ(Journalled(r.panel), !save.during && r.journal ? 1 : 0);
      ASSERT_FALSE(boxes.Texts().empty());
      EXPECT_EQ(
          boxes.Texts().back(),
          save.during ? kDone + QStringLiteral("\n") + QString::fromUtf8(library::kChangedSinceBuiltText) : kDone);
    }
  }
}

// A card put into edit mode while a run goes on ("Редактировать", or
// "Редактировать" and "Применить") keeps the main window locked past the
// run's end, whatever the run (programming or a log read, of either panel
// type): the tree and the six menus come back only when the card leaves
// edit mode. After a save during a programming run the card says the panel
// must be programmed again, though it had been programmed before.
TEST_F(OneExchange, ACardInEditModeKeepsTheMainWindowLockedPastTheRunsEnd) {
  struct Run {
    const char* name;
    std::int32_t panel;
    int type;
    model::CommandId start;
    const char* step;
    bool programs;
  };
  const Run runs[] = {
      {"programming (11)", kOlminPanel, 11, command::ProgramOlminThroughPort, "Запись ключа", true},
      {"programming (17)", kPeltanPanel, 17, command::ProgramPeltanThroughPort, "Установка часов", true},
      {"log read (11)", kOlminPanel, 11, command::Context(model::cmd::ReadLog), "Чтение события №3", false},
      {"log read (17)", kPeltanPanel, 17, command::Context(model::cmd::ReadLog), "Чтение события №3", false},
  };
  struct Edit {
    const char* name;
    bool apply;  // "Применить" after "Редактировать", during the run
    int leave;   // the button the card leaves edit mode with, after the run
  };
  const Edit edits[] = {
      {"Редактировать, then Отменить", false, forms::ButtonClose},
      {"Редактировать and Применить, then OK", true, forms::ButtonOK},
      {"Редактировать and Применить, then Закрыть", true, forms::ButtonClose},
  };
  std::map<int, LogEvent> events;
  for (int i = 1; i <= 12; ++i) events[i] = LogEvent{1, 1, 0, 26, 1, i, 8, 0, 0};
  olmin.SetLog(events, 12);
  peltan.SetLog(events, 12);
  for (const Run& run : runs) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(run.name);
      SCOPED_TRACE(edit.name);
      // Programmed before, then changed: to be programmed again.
      Exec(
          "UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=#6/1/2025#, ВРЕМЯ_ВЫГРУЗКИ=#6/2/2025#, ДАТА_ВВОДА=#6/1/2025# "
          "WHERE КОД_ПРИБОРА=" +
          std::to_string(run.panel));
      PlugEverything();
      ui::MessageBoxScript boxes;
      QPointer<editors::CFDevice> card;
      watch.At(run.step, [&] {
        EXPECT_FALSE(TreeEnabled());
        tree::SetCurrentContext(model::cls::Panel, run.panel);
        core::Shared().EditState = model::EditStateKind::StateView;
        forms::SelectCardForm();
        card = dynamic_cast<editors::CFDevice*>(forms::LoadSelectedCard());
        ASSERT_NE(card, nullptr);
        ui::WindowFrame(card)->show();
        card->StandartButton(forms::ButtonEdit)->click();
        if (edit.apply) {
          card->TBDescript->setPlainText(QStringLiteral("Сохранено во время обмена"));
          forms::ExecuteStandartButton(card, forms::ButtonApply);
        }
        EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
      });
      SelectPanel(run.panel, run.type);
      ended = false;
      core::RunCommand(run.start);
      ASSERT_TRUE(RunExchange());
      QApplication::processEvents();
      ASSERT_FALSE(card.isNull()) << "the card was not opened during the run";
      EXPECT_FALSE(library::ExchangeUnderWay());
      EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
      EXPECT_FALSE(TreeEnabled()) << "the run's end gave the tree back under a card in edit mode";
      EXPECT_EQ(MenusOn(), 0) << "the run's end gave the menus back under a card in edit mode";
      if (run.programs) {
        // Saved during the run: marked changed, and the card says so.
        EXPECT_EQ(Mark(run.panel), edit.apply ? 1 : 0);
        EXPECT_EQ(card->LMessage->text(), edit.apply ? editors::kNotWrittenText : editors::kProgrammedText);
      }
      card->StandartButton(edit.leave)->click();
      QApplication::processEvents();
      EXPECT_EQ(ui::FindForm(QStringLiteral("CFDevice")), nullptr);
      EXPECT_TRUE(TreeEnabled());
      EXPECT_EQ(MenusOn(), 6);
      if (run.programs && edit.apply) {
        // Opened again, the card says the same.
        core::Shared().EditState = model::EditStateKind::StateView;
        tree::SetCurrentContext(model::cls::Panel, run.panel);
        forms::SelectCardForm();
        auto* again = dynamic_cast<editors::CFDevice*>(forms::LoadSelectedCard());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->LMessage->text(), editors::kNotWrittenText);
        ui::UnloadForm(again);
      }
      core::Shared().EditState = model::EditStateKind::StateView;
      ui::UnloadForm(QStringLiteral("FLog"));
    }
  }
}

// The reprogramming reminder's "ДА" programs the panel it tells of the way
// its programming menu offers, once the save that showed it is over: a
// type-11 and a type-17 panel over their COM ports, a type-8 panel onto a
// key or (its hidden choice) into the USB programmer; each device receives
// the panel and the panel is marked written. The selection is the user's
// again afterwards. While another exchange runs, "ДА" is refused as the
// menu's command is, and nothing reaches a device.
TEST_F(OneExchange, TheRemindersYesProgramsTheChangedPanel) {
  ui::RegisterForm(QStringLiteral("FReminding"), [] { return new shell::FReminding; });
  core::Shared().ReminderSetting = false;
  struct Case {
    const char* name;
    std::int32_t panel;
    int type;
    bool programmer;  // the reminder's hidden choice of the USB programmer
    bool fromCard;    // the reminder comes from the panel card's OK, else from a mark written elsewhere
  };
  const Case cases[] = {
      {"type 11 over its port, from the card", kOlminPanel, 11, false, true},
      {"type 11 over its port", kOlminPanel, 11, false, false},
      {"type 17 over its port, from the card", kPeltanPanel, 17, false, true},
      {"type 8 onto a key", 1, 8, false, false},
      {"type 8 into the programmer, from the card", 1, 8, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = " WHERE КОД_ПРИБОРА=" + std::to_string(c.panel);
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ДАТА_ВВОДА=Now" + row);
    Exec("DELETE FROM Journal");
    PlugEverything();
    const std::size_t olminHeard = olmin.Requests().size(), peltanHeard = peltan.Requests().size(),
                      programmerHeard = programmerDevice.Requests().size();
    ui::MessageBoxScript boxes;
    ui::ModalScript windows;
    windows.Then([&](QWidget* w) {
      auto* reminder = dynamic_cast<shell::FReminding*>(w);
      ASSERT_NE(reminder, nullptr);
      EXPECT_EQ(reminder->Panel(), c.panel);
      EXPECT_TRUE(reminder->bOK->isEnabled());
      if (c.programmer) reminder->Option2_Click();
      reminder->bOK->click();
    });
    windows.Then([&](QWidget* w) {  // the key window or the programmer's
      if (auto* keyWindow = dynamic_cast<keys::FKeyNew*>(w)) {
        adapter.Touch(1, kKey);
        keyWindow->PollTouchMemory();
        adapter.Remove(1);
        if (ui::FindForm<keys::FKeyNew>()) keyWindow->bCancel_Click();
      } else if (auto* flesh = dynamic_cast<programmer::FFlesh*>(w)) {
        flesh->bGo->click();
        UntilGone(programmer::FFlesh::kFormName, [] {});
      } else {
        ADD_FAILURE() << w->objectName().toStdString();
      }
    });
    // Another panel is what the user has selected.
    SelectPanel(2, 10);
    core::Shared().CurrentSelection(model::sel::Code, model::cls::Site) = 1;
    const model::SelectionArray selection = core::Shared().CurrentSelection;
    ended = false;
    if (c.fromCard) {
      tree::SetCurrentContext(model::cls::Panel, c.panel);
      core::Shared().EditState = model::EditStateKind::StateEdit;
      forms::SelectCardForm();
      auto* card = dynamic_cast<editors::CFDevice*>(forms::LoadSelectedCard());
      ASSERT_NE(card, nullptr);
      card->TBDescript->setPlainText(QStringLiteral("Изменено"));
      core::Shared().PanelChanged = true;  // a parameter changed on the card
      forms::ExecuteStandartButton(card, forms::ButtonApply);
      forms::ExecuteStandartButton(card, forms::ButtonOK);
      core::Shared().CurrentSelection = selection;
    } else {
      core::Shared().PanelChanged = true;
      library::MarkPanelChanged(c.panel);
    }
    ASSERT_EQ(windows.Shown().value(0), QStringLiteral("FReminding"));
    EXPECT_EQ(Mark(c.panel), 1);
    if (c.type == 11 || c.type == 17) {
      ASSERT_TRUE(RunExchange());
      EXPECT_EQ(result, ExchangeResult::Programmed);
      ASSERT_FALSE(boxes.Texts().empty());
      EXPECT_EQ(boxes.Texts().back(), kDone);
    } else {
      RunUntil([&] { return windows.Shown().size() == 2 && !ui::FindForm(QStringLiteral("FFlesh")); });
      EXPECT_EQ(windows.Shown().value(1), c.programmer ? QStringLiteral("FFlesh") : QStringLiteral("FKeyNew"));
    }
    EXPECT_EQ(Mark(c.panel), 0) << "the panel was not programmed";
    EXPECT_EQ(programmerDevice.Requests().size() > programmerHeard, c.programmer);
    if (!c.programmer) {  // (the programmer's search for its port asks every port)
      EXPECT_EQ(olmin.Requests().size() > olminHeard, c.type == 11);
      EXPECT_EQ(peltan.Requests().size() > peltanHeard, c.type == 17);
    }
    EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel), 2);
    EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel), 10);
    EXPECT_FALSE(library::ExchangeUnderWay());
    core::Shared().EditState = model::EditStateKind::StateView;
  }

  // While the type-17 panel is programmed, the type-11 panel's reminder:
  // "ДА" is refused with the usual message, nothing reaches the panel.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=3");
  PlugEverything();
  const std::size_t olminHeard = olmin.Requests().size();
  ui::MessageBoxScript boxes;
  ui::ModalScript windows;
  windows.Then([](QWidget* w) {
    if (auto* reminder = dynamic_cast<shell::FReminding*>(w)) reminder->bOK->click();
  });
  watch.At("Установка часов", [&] {
    core::Shared().PanelChanged = true;
    library::MarkPanelChanged(kOlminPanel);
  });
  SelectPanel(kPeltanPanel, 17);
  ended = false;
  core::RunCommand(command::ProgramPeltanThroughPort);
  ASSERT_TRUE(RunExchange());
  const QString refusal = library::ExchangeRefusalText(QStringLiteral("программирование прибора"));
  RunUntil(
      [&] {
        const std::vector<QString> texts = boxes.Texts();
        return std::ranges::find(texts, refusal) != texts.end();
      },
      2s);
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_EQ(boxes.Texts().front(), refusal);
  EXPECT_EQ(windows.Shown(), QStringList{QStringLiteral("FReminding")});
  EXPECT_EQ(olmin.Requests().size(), olminHeard);
  EXPECT_EQ(Mark(kOlminPanel), 1);
}

// With VX_SCREENSHOT_DIR set (a run on a real display), pictures of the
// main window while a panel is programmed, at 1366×768 and 800×600: the
// panel's card left open over the locked tree with the refusal of a second
// exchange, and the messages of a run cut short and of a run during which
// the panel changed.
TEST_F(OneExchange, Screenshot) {
  const QString folder = qEnvironmentVariable("VX_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "VX_SCREENSHOT_DIR not set";
  // A picture of the main window with a message box over its middle.
  const auto shoot = [&](const QString& name, const QString& text, int icon) {
    QPixmap picture = main->grab();
    if (!text.isEmpty()) {
      const std::unique_ptr<QDialog> box = ui::MakeMsgBoxDialog(text, icon, QString(), main);
      box->adjustSize();
      QPainter paint(&picture);
      const QPixmap shown = box->grab();
      paint.drawPixmap((picture.width() - shown.width()) / 2, picture.height() * 2 / 3 - shown.height() / 2, shown);
    }
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
  };
  if (auto* tree = ui::FindForm<tree::FTree>()) tree->LoadTreeArray();
  for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
    const QString at = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
    main->showNormal();
    main->resize(size);
    QApplication::processEvents();
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ДАТА_ВВОДА=Now WHERE КОД_ПРИБОРА=3");
    PlugEverything();
    ui::MessageBoxScript boxes;
    watch.At("Запись ключа", [&] {
      tree::SetCurrentContext(model::cls::Panel, kOlminPanel);
      forms::SelectCardForm();
      if (QWidget* card = forms::LoadSelectedCard()) ui::WindowFrame(card)->show();
      QApplication::processEvents();
      shoot(QStringLiteral("exchange-refused") + at,
            library::ExchangeRefusalText(QStringLiteral("программирование прибора")), ui::vbExclamation);
      core::Shared().PanelChanged = true;
      library::MarkPanelChanged(kOlminPanel);  // a save while the run goes on
    });
    SelectPanel(kOlminPanel, 11);
    ended = false;
    core::RunCommand(command::ProgramOlminThroughPort);
    ASSERT_TRUE(RunExchange());
    ASSERT_FALSE(boxes.Shown().empty());
    shoot(QStringLiteral("exchange-changed-during-run") + at, boxes.Shown().back().text, boxes.Shown().back().icon);
    // A run the panel leaves unanswered half-way.
    olmin.Misbehave({Fault::Silence, 67, 1, 10});
    ended = false;
    core::RunCommand(command::ProgramOlminThroughPort);
    ASSERT_TRUE(RunExchange());
    shoot(QStringLiteral("exchange-cut-short") + at, boxes.Shown().back().text, boxes.Shown().back().icon);
    ui::UnloadForm(QStringLiteral("CFDevice"));
    // The panel's card put into edit mode and saved during a run: past the
    // run's end the tree and the menus stay locked, and the card says the
    // panel is to be programmed again.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=#6/1/2025#, ВРЕМЯ_ВЫГРУЗКИ=#6/2/2025# WHERE КОД_ПРИБОРА=3");
    watch.At("Запись ключа", [&] {
      tree::SetCurrentContext(model::cls::Panel, kOlminPanel);
      core::Shared().EditState = model::EditStateKind::StateView;
      forms::SelectCardForm();
      auto* card = dynamic_cast<editors::CFDevice*>(forms::LoadSelectedCard());
      if (!card) return;
      ui::WindowFrame(card)->show();
      card->StandartButton(forms::ButtonEdit)->click();
      card->TBDescript->setPlainText(QStringLiteral("Сохранено во время обмена"));
      forms::ExecuteStandartButton(card, forms::ButtonApply);
    });
    ended = false;
    core::RunCommand(command::ProgramOlminThroughPort);
    ASSERT_TRUE(RunExchange());
    QApplication::processEvents();
    shoot(QStringLiteral("run-end-card-editing") + at, QString(), 0);
    if (auto* card = ui::FindForm<editors::CFDevice>()) card->StandartButton(forms::ButtonClose)->click();
    core::Shared().EditState = model::EditStateKind::StateView;
    // "Обновить" of a log window with rows, refused while the type-17
    // panel is programmed: the rows stay.
    OpenLogWindowWithRows();
    ui::WindowFrame(LogWindow())->show();
    watch.At("Установка часов", [&] {
      if (auto* log = ui::FindForm<FLog>()) log->bRefresh->click();
      QApplication::processEvents();
      shoot(QStringLiteral("log-refresh-refused") + at, boxes.Shown().back().text, boxes.Shown().back().icon);
    });
    SelectPanel(kPeltanPanel, 17);
    ended = false;
    core::RunCommand(command::ProgramPeltanThroughPort);
    ASSERT_TRUE(RunExchange());
    ui::UnloadForm(QStringLiteral("FLog"));
    // The reminder, its "ДА" offered.
    auto* reminder = ui::LoadForm<shell::FReminding>();
    ASSERT_NE(reminder, nullptr);
    reminder->show();
    QApplication::processEvents();
    reminder->grab().save(folder + QStringLiteral("/reminder") + at + QStringLiteral(".png"));
    ui::UnloadForm(reminder);
  }
}

}  // namespace
}  // namespace vx::links::testing
