// The panel link: building and checking a frame of the longest length, and
// a whole programming run of a type-11 panel (100 keys) into its emulator
// over a pseudo-terminal with every pause at zero, beside the time its bytes
// take on a 9600-baud line (10 bits a byte), reported as the counter
// wire_ms; and reading a period out of a full event ring.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "core/settings.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "library/panel_image.h"
#include "links/panel_frames.h"
#include "links/panel_link.h"
#include "model/check_tables.h"
#include "platform/db/ole_date.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tests/links/panel_emulators.h"
#include "tree/context_services.h"

namespace {

using namespace std::chrono_literals;
namespace links = vx::links;

void BM_CrcFrame255BuildAndDecode(benchmark::State& state) {
  const links::Bytes body(230, 0x5A);
  const auto& table = vx::model::ScrambleTableValues();
  for (auto _ : state) {
    links::Bytes frame = links::BuildCrcFrame(body, true, table, [] { return 17; });
    frame[3] ^= 2;  // a reply carries status 0
    frame.back() = links::Crc8(frame.data(), frame.size() - 1);
    benchmark::DoNotOptimize(links::DecodeOlminReply(std::move(frame), table));
  }
}
BENCHMARK(BM_CrcFrame255BuildAndDecode);

void BM_SumFrame255BuildAndJudge(benchmark::State& state) {
  const links::Bytes body(252, 0x5A);
  for (auto _ : state) {
    links::Bytes frame = links::BuildSumFrame(6, body);
    links::Bytes reply = {7, 134, frame[2], frame[3], frame[4], frame[5], 0};
    reply.back() = links::SumCheckByte(reply);
    benchmark::DoNotOptimize(links::JudgePeltanReply(reply, frame, 6));
  }
}
BENCHMARK(BM_SumFrame255BuildAndJudge);

void BM_OlminProgrammingRun(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string data = dir.filePath("Integrity.qdx").toStdString();
  const std::string front = dir.filePath("LocalBase.qdx").toStdString();
  vx::fixtures::CopyShipped("Integrity.qdx", data);
  vx::fixtures::CopyShipped("LocalBase.qdx", front);
  auto& s = vx::core::Shared();
  s.Reset();
  s.LocalBase = vx::db::Database::Open(front, false, false, vx::fixtures::ShippedConnect());
  vx::fixtures::LinkDataTables(s.LocalBase, data);
  s.IntegrityPath = data;
  vx::tree::InstallContextServices();
  auto& db = s.LocalBase;
  db.Execute(
      "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 1, 1, 'Склад')");
  db.Execute(
      "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ, ИДЕНТИФИКАТОР, "
      "РАСПИСАНИЕ, ДАТА_ВВОДА) VALUES (1, 1, 11, 1, 3, 5, ?, Now)",
      {vx::db::Value(vx::db::Bytes(1152, 3))});
  for (int k = 1; k <= 100; ++k)
    db.Execute("INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (1, 1, 1, ?)",
               {vx::db::Value(k)});
  // Bodies of the sizes a panel image gives its commands.
  vx::library::SetPanelImageBuilder([](std::int32_t id, const vx::library::PanelImageRequest&) {
    vx::library::PanelImageResult r;
    r.bytes.assign(id == 46 ? 24 : 120, 0x11);
    r.bytes[0] = static_cast<std::uint8_t>(id % 1000);
    return r;
  });

  vx::links::testing::OlminEmulator panel(3, 5);
  vx::core::ComPorts() = {{1, panel.DevicePath()}};
  s.CurrentSelection(vx::model::sel::Code, vx::model::cls::Panel) = 1;
  s.CurrentSelection(vx::model::sel::Type, vx::model::cls::Panel) = 11;
  s.CurrentCommand = vx::model::cmd::Export;

  links::PanelLink link;
  QTimer pump, timeOut;
  pump.setInterval(0);
  timeOut.setInterval(10000);
  links::QtExchangeTimers timers(&pump, &timeOut);
  QObject::connect(&pump, &QTimer::timeout, [&] { link.TimerInPocket_Timer(); });
  QObject::connect(&timeOut, &QTimer::timeout, [&] { link.TControlTimeOut_Timer(); });
  link.SetTimers(&timers);
  link.SetProgress(&vx::model::NoProgress());
  auto& w = link.Waits();
  w.probe = 500ms;
  w.afterTable = w.beforeEnd = 0ms;
  QEventLoop loop;
  bool ok = true;
  link.Hooks().ended = [&](std::optional<links::ExchangeResult> r) {
    ok = r == links::ExchangeResult::Programmed;
    loop.quit();
  };
  std::size_t wireBytes = 0;
  for (auto _ : state) {
    const std::size_t before = panel.Requests().size();
    vx::ui::MessageBoxScript boxes;
    link.ProgramOlminPanel();
    loop.exec();
    if (!ok) {
      state.SkipWithError("programming failed");
      break;
    }
    // Every request and its acknowledgement on the line.
    const auto requests = panel.Requests();
    for (std::size_t i = before; i < requests.size(); ++i) wireBytes += requests[i].second.size() + 25 + 26;
  }
  state.counters["wire_ms"] =
      benchmark::Counter(static_cast<double>(wireBytes) * 10 * 1000 / 9600, benchmark::Counter::kAvgIterations);
  vx::library::SetPanelImageBuilder({});
  s.LocalBase.Close();
}
BENCHMARK(BM_OlminProgrammingRun)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading a period of 20 events out of a full, wrapped 9999-event ring of an
// emulated type-11 panel: the frames sent (the wrap probe, the count, the
// oldest and newest events, the two binary searches, the period) beside the
// frames a reading from front to back would need (counters frames_sent and
// front_to_back_frames).
void BM_LogPeriodFromAFullRing(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string data = dir.filePath("Integrity.qdx").toStdString();
  const std::string front = dir.filePath("LocalBase.qdx").toStdString();
  vx::fixtures::CopyShipped("Integrity.qdx", data);
  vx::fixtures::CopyShipped("LocalBase.qdx", front);
  auto& s = vx::core::Shared();
  s.Reset();
  s.LocalBase = vx::db::Database::Open(front, false, false, vx::fixtures::ShippedConnect());
  vx::fixtures::LinkDataTables(s.LocalBase, data);
  s.IntegrityPath = data;
  vx::tree::InstallContextServices();
  s.LocalBase.Execute(
      "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 1, 1, 'Склад')");
  s.LocalBase.Execute(
      "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ИДЕНТИФИКАТОР, ДАТА_ВВОДА) "
      "VALUES (1, 1, 11, 1, 5, #1/1/2020#)");
  vx::library::SetPanelImageBuilder([](std::int32_t id, const vx::library::PanelImageRequest&) {
    vx::library::PanelImageResult r;
    r.bytes.assign(id == 5021 ? 3 : 1, 0);
    r.bytes[0] = static_cast<std::uint8_t>(id % 1000);
    return r;
  });

  vx::links::testing::OlminEmulator panel(3, 5);
  std::map<int, vx::links::testing::LogEvent> events;
  const QDateTime base(QDate(2026, 1, 1), QTime(0, 0));
  for (int p = 1; p <= 9999; ++p) {
    const QDateTime t = base.addSecs(60LL * (p > 700 ? p - 700 : p + 9299));
    vx::links::testing::LogEvent e;
    e.year = t.date().year() % 100, e.month = t.date().month(), e.day = t.date().day();
    e.hour = t.time().hour(), e.minute = t.time().minute();
    events[p] = e;
  }
  panel.SetLog(events, 700);
  vx::core::ComPorts() = {{1, panel.DevicePath()}};
  s.CurrentSelection(vx::model::sel::Type, vx::model::cls::Panel) = 11;

  links::PanelLink link;
  QTimer pump, timeOut;
  pump.setInterval(0);
  timeOut.setInterval(10000);
  links::QtExchangeTimers timers(&pump, &timeOut);
  QObject::connect(&pump, &QTimer::timeout, [&] { link.TimerInPocket_Timer(); });
  QObject::connect(&timeOut, &QTimer::timeout, [&] { link.TControlTimeOut_Timer(); });
  link.SetTimers(&timers);
  link.SetProgress(&vx::model::NoProgress());
  link.Waits().probe = 500ms;
  QEventLoop loop;
  bool ok = true;
  link.Hooks().ended = [&](std::optional<links::ExchangeResult> r) {
    ok = !r.has_value();
    loop.quit();
  };
  link.Hooks().closeChildForms = [] {};
  // The period: indices 5000 to 5019.
  link.Hooks().rangeAsked = [&] {
    const auto ole = [&](int index) {
      const QDateTime t = base.addSecs(60LL * index);
      return vx::db::ToOleDate(
          {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), 0});
    };
    link.StartRangeSearch(ole(5000), ole(5019));
  };
  std::size_t frames = 0;
  for (auto _ : state) {
    const std::size_t before = panel.Requests().size();
    vx::ui::MessageBoxScript boxes;
    s.CurrentSelection(vx::model::sel::Code, vx::model::cls::Panel) = 1;
    link.ReadPanelLog();
    loop.exec();
    if (!ok) {
      state.SkipWithError("the reading failed");
      break;
    }
    frames += panel.Requests().size() - before;
  }
  state.counters["frames_sent"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["front_to_back_frames"] = 9999 + 3;
  vx::library::SetPanelImageBuilder({});
  vx::ui::UnloadAllForms();
  s.LocalBase.Close();
}
BENCHMARK(BM_LogPeriodFromAFullRing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
