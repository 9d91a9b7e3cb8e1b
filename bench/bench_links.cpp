// The panel link: building and checking a frame of the longest length, and
// a whole programming run of a type-11 panel (100 keys) into its emulator
// over a pseudo-terminal with every pause at zero, beside the time its bytes
// take on a 9600-baud line (10 bits a byte), reported as the counter
// wire_ms; reading a period out of a full event ring; and naming the keys of
// a reading's key events beside a large administrator journal.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>

#include "core/settings.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/statement_trace.h"
#include "fixtures/template_cache.h"
#include "library/journal.h"
#include "library/panel_image.h"
#include "links/log_events.h"
#include "links/panel_frames.h"
#include "links/panel_link.h"
#include "model/check_tables.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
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

// A reading of 1,000 key events of a type-11 panel (panel 1, keys 1 to 100;
// the events name keys 1 to 120, dated across the journal's span) beside an
// administrator journal of `rows` rows, one a minute: 1 % about panel 1's
// keys (their saves, as the journal names a key: "12, 0000000012AB0012"),
// 40 % about the keys of 5,000 other panels (panels 10 to 19 among them,
// whose path pieces begin as panel 1's), the rest about other components.
// Counters: steps (SQLite's virtual-machine steps of the reading) and, in
// BM_KeyEventLogFloor, the floor: the same events naming no key, plus the
// journal's rows about panel 1's keys (their path begins with site 1's and
// panel 1's pieces, then a key's) read once by the index of the paths, bare (panel 1's
// rows grow with the journal here: 1 % of it). per_event_read_steps: one
// event's key read as a
// single statement of the same rule (TOP 1 … ORDER BY A DESC), the mean over
// 20 events, whose texts are checked against the reading's.
struct KeyJournal {
  static constexpr int kEvents = 1000;
  std::string data, front;
  int rows;
  double start = 46000.0;
  std::vector<links::Bytes> replies;
  std::vector<double> dates;
  vx::db::Database db;

  explicit KeyJournal(int rows) : rows(rows) {
    const std::string folder = vx::fixtures::ProcessFolder();
    data = folder + "/keys-" + std::to_string(rows) + ".qdx";
    front = folder + "/keys-front-" + std::to_string(rows) + ".qdx";
    vx::fixtures::CopyShipped("Integrity.qdx", data);
    vx::fixtures::CopyShipped("LocalBase.qdx", front);
    db = vx::db::Database::Open(front, false, false, vx::fixtures::ShippedConnect());
    vx::fixtures::LinkDataTables(db, data);
    db.BeginTrans();
    db.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ) VALUES (1, 1, 11, 1, 1)");
    auto ident = [](int n) {
      char text[24];
      std::snprintf(text, sizeof text, "%010d%06X", n, n & 0xFFFFFF);
      return std::string(text);
    };
    for (int i = 1; i <= rows; ++i) {
      std::int64_t record;
      int cls;
      std::string path, name;
      if (i % 100 == 0) {  // panel 1's keys
        const int key = (i / 100 - 1) % 100 + 1;
        record = 1000 + key, cls = 7;
        path = "C011C021C07" + std::to_string(record);
        name = std::to_string(key) + ", " + ident(key);
      } else if (i % 5 < 2) {  // other panels' keys
        const int panel = 10 + i % 5000, key = i % 120 + 1;
        record = 100000 + i, cls = 7;
        path = "C011C02" + std::to_string(panel) + "C07" + std::to_string(record);
        name = std::to_string(key) + ", " + ident(i);
      } else {  // partitions, zones and the like
        record = i, cls = 3 + i % 3;
        path = "C011C02" + std::to_string(1 + i % 5000) + "C0" + std::to_string(cls) + std::to_string(record);
        name = "Раздел " + std::to_string(i);
      }
      db.Execute("INSERT INTO Journal (B, C, D, E, F, G, H, I, J) VALUES (?, ?, ?, ?, ?, ?, Null, ?, '')",
                 {1 + i % 3, record, cls, vx::db::Value::Date(start + i / 1440.0), path, name, "Прибор"});
    }
    db.CommitTrans();
    for (int e = 0; e < kEvents; ++e) {
      const int key = (e * 37) % 120 + 1;
      links::Bytes b(39, 0);
      b[22] = 20;
      b[23] = 1;
      b[26] = static_cast<std::uint8_t>(key);
      replies.push_back(b);
      dates.push_back(start + (e + 0.5) * rows / kEvents / 1440.0);
    }
  }
  // The reading, and its floor: the same events naming no key, and the
  // rows about panel 1's keys read once.
  [[gnu::noinline]] std::vector<links::LogRow> Log() { return Read(true); }
  [[gnu::noinline]] long long Floor() {
    benchmark::DoNotOptimize(Read(false));
    long long n = 0;
    db.ForEachRow("SELECT F, A, E, G FROM Journal WHERE D=7 AND F>=? AND F<?",
                  {std::string("C011C021C"), std::string("C011C021D")}, [&n](const vx::db::RowReader& r) {
                    n += static_cast<long long>(r[3].ToText().size());
                    return true;
                  });
    return n;
  }
  // One reading's rows; with keys false the events name no key.
  std::vector<links::LogRow> Read(bool keys) {
    links::LogKeyNames names;
    std::vector<links::LogRow> out;
    out.reserve(kEvents);
    for (int e = 0; e < kEvents; ++e) {
      links::Bytes reply = replies[static_cast<std::size_t>(e)];
      if (!keys) reply[26] = 0;
      out.push_back(links::DecodeLogEvent(reply, 11, 1, e + 1, 1, dates[static_cast<std::size_t>(e)], names));
    }
    return out;
  }
  // Event e's key read alone, as one statement of the rule.
  QString ReadAlone(int e) {
    const int key = replies[static_cast<std::size_t>(e)][26];
    const std::string piece = vx::library::JournalPathPiece(2, 1), number = std::to_string(key);
    vx::db::Recordset rs = db.OpenRecordset(
        "SELECT TOP 1 G FROM Journal WHERE D=7 AND E<? AND (InStr(F, ?)>0 OR Right(F, ?)=?) AND (G=? OR "
        "Left(G, ?)=?) ORDER BY A DESC",
        {vx::db::Value::Date(dates[static_cast<std::size_t>(e)]), piece + "C", static_cast<int>(piece.size()), piece,
         number, static_cast<int>(number.size() + 1), number + ","});
    return rs.Eof() ? QString::asprintf("%04d", key) : QString::fromStdString(rs[0].ToText());
  }
};

KeyJournal& KeyJournalOf(int rows) {
  static std::map<int, std::unique_ptr<KeyJournal>> made;
  auto& j = made[rows];
  if (!j) j = std::make_unique<KeyJournal>(rows);
  vx::core::Shared().LocalBase = j->db;
  return *j;
}

void BM_KeyEventLog(benchmark::State& state) {
  KeyJournal& j = KeyJournalOf(static_cast<int>(state.range(0)));
  long long steps = 0;
  std::vector<links::LogRow> rows;
  for (auto _ : state) {
    vx::fixtures::StatementTrace trace(j.db);
    rows = j.Log();
    steps += trace.steps;
  }
  state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
  // The texts one statement per event gives.
  long long aloneSteps = 0;
  int sampled = 0;
  for (int e = 0; e < KeyJournal::kEvents; e += KeyJournal::kEvents / 20, ++sampled) {
    vx::fixtures::StatementTrace trace(j.db);
    const QString alone = j.ReadAlone(e);
    aloneSteps += trace.steps;
    if (alone != rows[static_cast<std::size_t>(e)].key) {
      state.SkipWithError(("event " + std::to_string(e) + ": " + rows[static_cast<std::size_t>(e)].key.toStdString() +
                           " where one read gives " + alone.toStdString())
                              .c_str());
      return;
    }
  }
  state.counters["per_event_read_steps"] = static_cast<double>(aloneSteps) / sampled;
}
BENCHMARK(BM_KeyEventLog)->Arg(1000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_KeyEventLogFloor(benchmark::State& state) {
  KeyJournal& j = KeyJournalOf(static_cast<int>(state.range(0)));
  long long steps = 0;
  for (auto _ : state) {
    vx::fixtures::StatementTrace trace(j.db);
    benchmark::DoNotOptimize(j.Floor());
    steps += trace.steps;
  }
  state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeyEventLogFloor)->Arg(1000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
