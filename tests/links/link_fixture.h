#pragma once
// A configuration with a type-11 panel (3, site 2, keys 1, 2 and 5, a full
// schedule) and a type-17 panel (10, site 1) over the shipped command rows,
// request bodies made by the test (in place of the panel image builder)
// and a panel link on timers of its own with every pause at zero.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>

#include "core/command_registry.h"
#include "core/settings.h"
#include "fixtures/recording_progress.h"
#include "library/panel_image.h"
#include "links/panel_emulators.h"
#include "links/panel_link.h"
#include "model/check_tables.h"
#include "platform/db/recordset.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::links::testing {

using namespace std::chrono_literals;

inline constexpr std::int32_t kOlminPanel = 3;
inline constexpr std::int32_t kPeltanPanel = 10;
inline constexpr std::uint32_t kOlminIdentity = 777;

// The family and number of a command row (CommandID 46 is the key record of
// family 5; every other id is family * 1000 + number).
inline std::pair<int, int> CommandOf(std::int32_t commandId) {
  if (commandId == 46) return {kOlminFamily, 46};
  return {commandId / 1000, commandId % 1000};
}

// The body of a command, as the test's stand-in for the image builder makes
// it: the command byte, the requested panel, its mode, the requested key for
// the key command, padded to the command's length.
inline Bytes StandInBody(std::int32_t commandId, const library::PanelImageRequest& request) {
  const auto [family, command] = CommandOf(commandId);
  const std::int32_t panel = request.panelCode;
  db::Recordset rs =
      core::Shared().LocalBase.OpenRecordset("SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
  const int mode = rs.Eof() || rs[0].IsNull() ? 0 : rs[0].ToLong();
  if (family == kPeltanFamily) {
    Bytes b(command == 6 ? 10 : command == 4 ? 8 : 4, 0);
    b[0] = static_cast<std::uint8_t>(panel);
    b[1] = static_cast<std::uint8_t>(command);
    b[2] = static_cast<std::uint8_t>(mode);
    b[3] = 0x5A;
    return b;
  }
  Bytes b = {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(panel), static_cast<std::uint8_t>(mode)};
  if (command == 46) {
    b.push_back(static_cast<std::uint8_t>(request.keyCode));
    b.push_back(static_cast<std::uint8_t>(request.keyCode >> 8));
  }
  b.resize(command == 200 ? 5 : 12, 0xC3);
  return b;
}

// The message of a run cut short once the panel may hold part of its new
// configuration: the result's text, then that it must be programmed again.
inline QString ProgramAgain(const QString& text) {
  return text + QStringLiteral("\n") + QString::fromUtf8(kProgramAgainText);
}
// "Ошибка! " with what the panel did wrong with a request, named as the
// command rows name it.
inline QString PanelFault(const char* what, const char* command) {
  return QStringLiteral("Ошибка! ") + QString::fromUtf8(what) + QStringLiteral(" «") + QString::fromUtf8(command) +
         QStringLiteral("».");
}

inline library::PanelImageResult StandInBuilder(std::int32_t commandId, const library::PanelImageRequest& request) {
  library::PanelImageResult r;
  r.bytes = StandInBody(commandId, request);
  return r;
}

// The main window's read-log command (what the log window's "Обновить"
// runs) on a test's link while this lives: it counts the reads, runs
// `before` first, and marks the exchange as not yet ended.
class ReadLogCommand {
 public:
  ReadLogCommand(PanelLink& link, bool& ended) {
    commands_.Register(model::command::Context(model::cmd::ReadLog), [this, &link, &ended] {
      ++reads;
      if (before) before();
      ended = false;
      link.ReadPanelLog();
    });
    core::SetActiveCommands(&commands_);
  }
  ~ReadLogCommand() { core::SetActiveCommands(nullptr); }
  ReadLogCommand(const ReadLogCommand&) = delete;
  ReadLogCommand& operator=(const ReadLogCommand&) = delete;

  int reads = 0;
  std::function<void()> before;

 private:
  core::CommandRegistry commands_;
};

// A test's panel link: on timers of its own (the pump every 2 ms, a 1.5 s
// time-out), with every pause at zero but the probe's, its progress shown to
// a record, a fixed clock; the end of each exchange sets `ended` and
// `result` and quits `loop`.
class LinkRig {
 protected:
  void WireLink() {
    pump.setInterval(2);
    timeOut.setInterval(1500);
    timers = std::make_unique<QtExchangeTimers>(&pump, &timeOut);
    QObject::connect(&pump, &QTimer::timeout, [this] { link.TimerInPocket_Timer(); });
    QObject::connect(&timeOut, &QTimer::timeout, [this] { link.TControlTimeOut_Timer(); });
    link.SetTimers(timers.get());
    link.SetProgress(&progressDisplay);
    ExchangeWaits& w = link.Waits();
    w.probe = 400ms;
    w.afterTable = w.beforeEnd = 0ms;
    for (auto& p : w.peltanPause) p = 0ms;
    w.pumpRead = 100ms;
    link.Hooks().ended = [this](std::optional<ExchangeResult> r) {
      ended = true;
      result = r;
      loop.quit();
    };
    link.SetClock([] { return ClockReading{2026, 12, 13, 2, 30, 45}; });
  }
  void UnwireLink() {
    pump.stop();
    timeOut.stop();
    core::ComPorts().clear();
    core::Ports() = {};
  }

  // Puts the ports where the test wants them: COM n leads to paths[n-1]
  // ("" for a port that does not exist); the other ports up to 16 do not
  // exist either.
  void MapPorts(const std::vector<std::string>& paths) {
    core::ComPortMap map;
    for (int n = 1; n <= 16; ++n) {
      const std::string& p = n <= static_cast<int>(paths.size()) ? paths[static_cast<std::size_t>(n - 1)] : "";
      map[n] = p.empty() ? "/nonexistent/ttyVX" + std::to_string(n) : p;
    }
    core::ComPorts() = map;
  }
  void SelectPanel(std::int32_t panel, int type) {
    auto& s = core::Shared();
    s.CurrentSelection(model::sel::Code, model::cls::Panel) = panel;
    s.CurrentSelection(model::sel::Type, model::cls::Panel) = type;
    s.CurrentClassId = model::cls::Panel;
  }
  // Runs the event loop until the exchange ends (true) or the guard gives
  // up on a broken exchange (false).
  bool RunExchange() {
    if (!ended) {
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
      guard.start(60000);
      loop.exec();
    }
    return ended;
  }

  PanelLink link;
  QTimer pump, timeOut;
  std::unique_ptr<QtExchangeTimers> timers;
  fixtures::ProgressRecord progress;
  fixtures::RecordingProgress progressDisplay{progress};
  QEventLoop loop;
  bool ended = false;
  std::optional<ExchangeResult> result;
};

class LinkTest : public tree::testing::TreeDbTest, protected LinkRig {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    if (HasFatalFailure()) return;
    tree::InstallContextServices();
    // The command rows are the shipped ones; the bodies come from the
    // stand-in unless a test installs the real builder.
    library::SetPanelImageBuilder(StandInBuilder);

    schedule.resize(1152);
    for (std::size_t i = 0; i < schedule.size(); ++i) schedule[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    db().Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=?, ВЕРСИЯ=3, ИДЕНТИФИКАТОР=? WHERE КОД_ПРИБОРА=3",
                 {db::Value(schedule), db::Value(static_cast<long long>(kOlminIdentity))});
    for (auto [code, number] : {std::pair{101, 5}, std::pair{102, 1}, std::pair{103, 2}})
      db().Execute(
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES "
          "(?, 2, 3, 1, ?)",
          {db::Value(code), db::Value(number)});
    db().Execute(
        "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ЗАПИСЬ) VALUES (10, 1, 17, 7, 1)");

    WireLink();
  }
  void TearDown() override {
    UnwireLink();
    library::SetPanelImageBuilder({});
    TreeDbTest::TearDown();
  }

  // Runs the event loop until `done` holds or `limit` has passed.
  void RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limit.count()) {
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
      guard.start(100);
      loop.exec();
    }
  }
  // The body the sequence must send for a key, as the builder makes it.
  Bytes KeyBody(std::int32_t keyCode) { return StandInBody(46, {kOlminPanel, keyCode}); }

  Bytes schedule;
};

}  // namespace vx::links::testing

// Failures show the texts, not their UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
