#pragma once
// The main window as the program wires it (the real tree window, the cards,
// the context menu, the command registry) with the program's own panel link
// on the main window's two timers and its commands registered, a type-11
// panel of the tree fixture (3, site 2, number 5) emulated over a
// pseudo-terminal on COM 1 (its log of eight events), and the window fit (Escape to a window's cancel
// button) as the program has it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "core/shared_state.h"
#include "image/panel_image.h"
#include "library/exchange_claim.h"
#include "library/panel_image.h"
#include "library/window_lock.h"
#include "links/fdiapason.h"
#include "links/flog.h"
#include "links/link_commands.h"
#include "links/panel_emulators.h"
#include "links/panel_link.h"
#include "model/commands.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "shell/fsplash.h"
#include "shell/main_window_fixture.h"

namespace vx::links::testing {

using namespace std::chrono_literals;

// The tree fixture's type-11 panel (site 2, number 5) and its node.
inline constexpr std::int32_t kPanel = 3;
inline constexpr std::uint32_t kIdentity = 777;
inline const QString kPanelNode = QStringLiteral("B200000020000003");

class MainWindowLinkTest : public shell::testing::MainWindowTest {
 public:
  using MainWindowTest::ClickOn;
  using MainWindowTest::main_;
  void Prepare() override {
    // The program's own progress window, in place of the fixture's none.
    ui::RegisterForm(QStringLiteral("FSplash"), [] { return new shell::FSplash; });
    image::InstallPanelImageBuilder();
    // The panel known by its identity, in service since before its log
    // begins, with a whole schedule (a run refuses a panel without one).
    db().Execute("UPDATE ПРИБОР SET ВЕРСИЯ=3, ИДЕНТИФИКАТОР=?, ДАТА_ВВОДА=#6/1/2025#, РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=?",
                 {db::Value(static_cast<long long>(kIdentity)), db::Value(std::vector<std::uint8_t>(1152, 0)),
                  db::Value(kPanel)});
  }
  void RegisterMoreCommands(core::CommandRegistry& commands) override { RegisterPanelLinkCommands(commands); }
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // The link on the main window's two timers, as the program puts it
    // there; the pump looks more often and a silent panel is given up
    // sooner than the program's, which changes no path.
    AttachReplyTimers(main_->TimerInPocket, main_->TControlTimeOut);
    main_->SetTimerHandlers(&ReplyPumpTick, &ReplyTimeOutTick);
    main_->TimerInPocket->setInterval(5);
    main_->TControlTimeOut->setInterval(1000);
    Link().Waits().probe = 300ms;
    Link().Waits().afterTable = Link().Waits().beforeEnd = 0ms;
    Link().SetClock([] { return ClockReading{2026, 2, 1, 12, 0, 0}; });
    ASSERT_EQ(LockState(), "enabled");
  }
  void TearDown() override {
    // An exchange a failed case left running ends here, so that the next
    // test finds the devices free.
    if (library::ExchangeUnderWay()) {
      ui::MessageBoxScript quiet;
      Link().EndPanelExchange(ExchangeResult::SilentEnd);
    }
    ui::UnloadAllForms();
    Link().SetTimers(nullptr);
    Link().Waits() = {};
    Link().SetClock({});
    core::ComPorts().clear();
    core::Ports() = {};
    library::SetPanelImageBuilder({});
    MainWindowTest::TearDown();
  }

  // A fresh panel on COM 1 (no other port exists).
  void NewPanel() {
    panel_ = std::make_unique<OlminEmulator>(3, kIdentity);
    panel_->SetLog(DailyAtNoon(8), 8);
    core::ComPortMap map;
    for (int n = 1; n <= PanelLink::kLastScanPort; ++n)
      map[n] = n == 1 ? panel_->DevicePath() : "/nonexistent/ttyVX" + std::to_string(n);
    core::ComPorts() = map;
  }

  // Runs the event loop (for up to `slice` ms at a time, or one pass with
  // 0) until `done` holds; false when the guard gave up.
  static bool RunUntil(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents,
                       int slice = 20) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (waited.elapsed() > 30000) return false;
      if (slice > 0)
        QCoreApplication::processEvents(flags, slice);
      else
        QCoreApplication::processEvents(flags);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // The context menu's item on the panel, after a right click on its node.
  void ContextCommand(int index) {
    ClickOn(kPanelNode, Qt::RightButton);
    QAction* item = main_->MenuItem(QStringLiteral("MContext"), index);
    ASSERT_TRUE(item && item->isVisible() && item->isEnabled()) << index;
    item->trigger();
  }
  void MainMenuCommand(model::CommandId id) {
    QAction* item =
        main_->MenuItem(QString::fromUtf8(id.name.data(), static_cast<qsizetype>(id.name.size())), id.index);
    ASSERT_TRUE(item && item->isEnabled()) << id.name;
    item->trigger();
  }
  static FDiapason* Period() { return ui::FindForm<FDiapason>(); }
  static FLog* LogWindow() { return ui::FindForm<FLog>(); }

  // Once the exchange is over and its windows gone: the main window is
  // back, and stays so as each window left is closed by its own button.
  void ExpectTheMainWindowBack(const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(RunUntil([] { return !library::ExchangeUnderWay() && !ui::IsFormLoaded("FDiapason"); }))
        << "the exchange never ended";
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui::IsFormLoaded("FSplash")) << "the progress window is left";
    EXPECT_EQ(LockState(), "enabled");
    if (FLog* log = LogWindow()) QTest::mouseClick(log->bClose, Qt::LeftButton);
    for (QWidget* w : ui::LoadedForms())
      if (ui::FormName(w) != QLatin1String("FMain") && ui::FormName(w) != QLatin1String("FTree") &&
          ui::FormName(w) != QLatin1String("FSubstrate"))
        ui::WindowFrame(w)->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ChildWindows(), std::vector<std::string>{});
    EXPECT_FALSE(library::MainWindowHeld());
    EXPECT_EQ(LockState(), "enabled");
  }

  std::unique_ptr<OlminEmulator> panel_;
  shell::testing::WindowFitForTheTest fit_;
};

}  // namespace vx::links::testing
