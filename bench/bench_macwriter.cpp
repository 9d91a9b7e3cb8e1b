// Torvel: allocations per second from the central pool with 8 workstations
// allocating at once (a throwaway PostgreSQL server of its own) beside its
// floor (8 clients each running the same transaction around a bare UPDATE …
// RETURNING of one row by its key), one
// workstation's allocation among many unexpired reservations beside its
// floor (the same transaction with a bare UPDATE … RETURNING of one row by
// its key), and the time of one whole write sequence (read, write, echo)
// against an emulated device that answers at once, offline and online.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>

#include "macwriter/central.h"
#include "macwriter/frm_conf.h"
#include "platform/db/database.h"
#include "platform/db/script.h"
#include "platform/ui/message_box.h"
#include "tests/macwriter/central_server.h"
#include "tests/macwriter/device_emulator.h"

namespace {

using namespace vx;

bool Command(PGconn* c, const char* sql, std::initializer_list<std::string> params = {}) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  PGresult* r = PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
  const auto status = PQresultStatus(r);
  PQclear(r);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

constexpr int kClients = 8, kEach = 250;

// 8 clients, each with its own connection (opened before the timing), run
// `work` kEach times together; items are calls of `work`. `work(conn,
// client)` is false when it failed.
template <class Work>
void WithEightClients(benchmark::State& state, const test::PoolDatabase& pool, Work work) {
  std::vector<std::unique_ptr<macwriter::CentralConnection>> conns;
  for (int c = 0; c < kClients; ++c) {
    conns.push_back(std::make_unique<macwriter::CentralConnection>());
    if (!conns.back()->Open(pool.ConnectString(), "", "")) {
      state.SkipWithError("no connection");
      return;
    }
  }
  std::int64_t total = 0;
  for (auto _ : state) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
      threads.emplace_back([&, c] {
        for (int i = 0; i < kEach; ++i)
          if (!work(*conns[c], c)) ++failures;
      });
    for (auto& t : threads) t.join();
    if (failures) state.SkipWithError("a statement failed");
    total += kClients * kEach;
  }
  state.SetItemsProcessed(total);
}

// 8 workstations allocate together.
void BM_AllocateWithEightClients(benchmark::State& state) {
  if (!test::TestServer()) {
    state.SkipWithError("PostgreSQL server programs not installed");
    return;
  }
  test::PoolDatabase pool;
  WithEightClients(state, pool, [](macwriter::CentralConnection& conn, int c) {
    return conn.Allocate(1, "bench", "ws" + std::to_string(c)).ok;
  });
}
BENCHMARK(BM_AllocateWithEightClients)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// Its floor: the same 8 clients, each running the allocation's transaction
// around a bare UPDATE … RETURNING of a row of its own found by its key.
void BM_BareUpdateReturningWithEightClients(benchmark::State& state) {
  if (!test::TestServer()) {
    state.SkipWithError("PostgreSQL server programs not installed");
    return;
  }
  test::PoolDatabase pool;
  pool.Exec(
      "INSERT INTO TMAC (TypeDevice, UserID, WorkStation, Status) SELECT 1, 'bench', 'ws', 2 "
      "FROM generate_series(1, " +
      std::to_string(kClients) + ")");
  WithEightClients(state, pool, [](macwriter::CentralConnection& conn, int c) {
    PGconn* h = conn.Handle();
    return Command(h, "BEGIN") &&
           Command(h,
                   "UPDATE TMAC SET DateTime = now(), TypeDevice = $1::integer, UserID = $2, WorkStation = $3 "
                   "WHERE ID = $4::integer RETURNING ID",
                   {"1", "bench", "ws" + std::to_string(c), std::to_string(c + 1)}) &&
           Command(h, "COMMIT");
  });
}
BENCHMARK(BM_BareUpdateReturningWithEightClients)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// A pool holding `fresh` unexpired reservations of other workstations (and
// nothing stale), its statistics up to date as a running server keeps them.
std::unique_ptr<test::PoolDatabase> PoolWithFreshReservations(std::int64_t fresh) {
  auto pool = std::make_unique<test::PoolDatabase>();
  pool->Exec(
      "INSERT INTO TMAC (TypeDevice, UserID, DateTime, WorkStation) SELECT 1, 'other', now() + interval '1 day', "
      "'ws-other' FROM generate_series(1, " +
      std::to_string(fresh) + "); ANALYZE TMAC");
  return pool;
}

// One workstation allocates while the argument's count of reservations is
// unexpired: nothing can be reused, so each allocation searches and
// inserts. Each address is marked written outside the timing, as a device
// confirmed it, so the count of fresh reservations stays the argument's.
void BM_AllocateAmongFreshReservations(benchmark::State& state) {
  if (!test::TestServer()) {
    state.SkipWithError("PostgreSQL server programs not installed");
    return;
  }
  auto pool = PoolWithFreshReservations(state.range(0));
  macwriter::CentralConnection conn;
  if (!conn.Open(pool->ConnectString(), "", "")) {
    state.SkipWithError("no connection");
    return;
  }
  for (auto _ : state) {
    const macwriter::Allocation a = conn.Allocate(1, "bench", "ws");
    state.PauseTiming();
    if (!a.ok || !conn.MarkSent(a.id, "bench", "ws") || !conn.MarkWritten(a.id, "bench", "ws")) {
      state.SkipWithError("allocation failed");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocateAmongFreshReservations)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The floor of an allocation: the same transaction around one UPDATE …
// RETURNING of one row found by its key, among as many fresh reservations.
void BM_BareUpdateReturning(benchmark::State& state) {
  if (!test::TestServer()) {
    state.SkipWithError("PostgreSQL server programs not installed");
    return;
  }
  auto pool = PoolWithFreshReservations(state.range(0));
  pool->Exec("INSERT INTO TMAC (TypeDevice, UserID, WorkStation, Status) VALUES (1, 'bench', 'ws', 2)");
  const std::string id = pool->Text("SELECT max(ID) FROM TMAC");
  macwriter::CentralConnection conn;
  if (!conn.Open(pool->ConnectString(), "", "")) {
    state.SkipWithError("no connection");
    return;
  }
  PGconn* c = conn.Handle();
  for (auto _ : state) {
    if (!Command(c, "BEGIN") ||
        !Command(c,
                 "UPDATE TMAC SET DateTime = now(), TypeDevice = $1::integer, UserID = $2, WorkStation = $3 "
                 "WHERE ID = $4::integer RETURNING ID",
                 {"1", "bench", "ws", id}) ||
        !Command(c, "COMMIT")) {
      state.SkipWithError("update failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareUpdateReturning)->Arg(0)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();

serial::PortMap Ports(const std::string& device) {
  serial::PortMap map;
  for (int n = 1; n <= macwriter::kPortCount; ++n) map[n] = "/nonexistent/tty" + std::to_string(n);
  map[1] = device;
  return map;
}

// One press of "Записать" to the success message, device kind by argument;
// argument 1 online (allocation, device check and marking included).
void BM_WriteSequence(benchmark::State& state) {
  const auto kind = static_cast<test::EmulatedKind>(state.range(0));
  const bool online = state.range(1) != 0;
  std::unique_ptr<test::PoolDatabase> pool;
  if (online) {
    if (!test::TestServer()) {
      state.SkipWithError("PostgreSQL server programs not installed");
      return;
    }
    pool = std::make_unique<test::PoolDatabase>();
    pool->Exec("INSERT INTO Users VALUES ('bench', 'ws')");
  }
  QTemporaryDir dir;
  if (online) {
    db::Database d = db::Database::Create(dir.path().toStdString() + "/local.mdb", ";pwd=Wxtorplanexdivuk");
    db::RunSqlScriptFile(d, std::string(VX_SOURCE_DIR) + "/data/torvel/local.sql");
    const char* names[] = {"Ольмин-100", "Лимвар", "IP-модем"};
    d.Execute("INSERT INTO COM (ConnectString, Login, Password, COM, [Default]) VALUES (?, '', '', 1, ?)",
              {pool->ConnectString(), names[state.range(0)]});
    d.Close();
  }
  test::DeviceEmulator device(kind, {0, 0x11, 0x22, 0x33, 0x44, 0x55});
  ui::MessageBoxScript boxes;
  macwriter::TorvelOptions o;
  o.programFolder = dir.path().toStdString();
  o.portMap = Ports(device.DevicePath());
  o.computerName = "ws";
  o.userName = "bench";
  macwriter::FrmConf w(o);
  w.Load();
  if (!online) {
    auto* kinds = w.findChild<QComboBox*>("CmbTypeDevice");
    kinds->setCurrentIndex(static_cast<int>(kind));
    w.CmbTypeDevice_Click();
  }
  // The answer to the command 1 that choosing "Лимвар" sends is taken in
  // before the measuring starts.
  if (kind == test::EmulatedKind::Limvar)
    while (w.InFrame().size() != 32) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  for (auto _ : state) {
    // A device fresh from the line: an address outside the pool.
    state.PauseTiming();
    device.SetAddress({0, 0x11, 0x22, 0x33, 0x44, 0x55});
    state.ResumeTiming();
    const std::size_t before = boxes.Shown().size();
    w.CmdSet_Click();
    while (boxes.Shown().size() == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (boxes.Shown().back().text != QStringLiteral("Запись параметров выполнена успешно !")) {
      state.SkipWithError("the write failed");
      break;
    }
  }
}
BENCHMARK(BM_WriteSequence)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"kind", "online"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
