// The backup, the compaction and the roll-back from the menu, on the large
// data file (scale:1) and on one ten times as large (scale:10), with a 5 ms
// heartbeat on the window's thread: "longest_gap_ms" is the longest time the
// window's event loop went without running (the freeze a user sees),
// against the whole run's time. The floors: a plain copy of the file (the
// backup writes a copy and checks it), the engine's compaction of the file
// into a new one with nothing else (the compaction checks the file,
// compacts it and writes the compacted pages back into it), and the kept
// copy put over the data file with nothing else (the roll-back checks the
// copy, then puts it back; a roll-back that put it back on the window's
// thread held the loop for this long). The roll-back with the program's own
// restart (its start-up on the copy put back: opening, recognition, links,
// the start-up's copy; the tree, of a library above the core, left out):
// "longest_gap_ms" over the whole command, "restart_gap_ms" within the
// restart, against the same start-up on the data file as it is.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/large_data_file.h"
#include "core/backup.h"
#include "core/compaction.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "fixtures/data_files.h"
#include "platform/db/file_copy.h"
#include "platform/db/jet_functions.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace {

namespace fs = std::filesystem;
using vx::db::Database;

struct Files : vx::bench::LargeFiles {
  explicit Files(int scale) : LargeFiles("vx_bench_busy_x" + std::to_string(scale), VX_DATA_DIR, scale) {
    Database db = Database::Open(front, false, false, connect);
    vx::fixtures::LinkDataTables(db, data);
  }
};

Files& TheFiles(const benchmark::State& state) {
  static std::map<int, std::unique_ptr<Files>> files;
  const int scale = static_cast<int>(state.range(0));
  auto& f = files[scale];
  if (!f) f = std::make_unique<Files>(scale);
  return *f;
}

// The program's state on the files: both connections open, the windows the
// operations put aside loaded.
void Connect(const Files& f) {
  vx::core::SharedState& s = vx::core::Shared();
  s.IntegrityBase.Close();
  s.LocalBase.Close();
  s.DataFolder = f.dir.string();
  s.LocalBasePath = f.front;
  s.IntegrityPath = f.data;
  vx::core::ReopenConnections(s);
  for (const char* name : {"FMain", "FTree", "FSubstrate"}) vx::ui::LoadForm(QString::fromUtf8(name))->show();
}

// The longest time between two beats of a 5 ms timer while `run` runs.
double LongestGapMs(const std::function<void()>& run) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer beat;
  beat.setInterval(5);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  beat.start();
  run();
  beat.stop();
  longest = std::max(longest, clock.elapsed() - last);
  return static_cast<double>(longest);
}

void Report(benchmark::State& state, double longest, double runs) {
  state.counters["longest_gap_ms"] = benchmark::Counter(longest / std::max(1.0, runs));
}

void BM_BackupFromTheMenu(benchmark::State& state) {
  Files& f = TheFiles(state);
  Connect(f);
  const std::string folder = (f.dir / "copies").string();
  double longest = 0, runs = 0;
  for (auto _ : state) {
    longest += LongestGapMs([&] {
      vx::ui::FolderDialogScript folders;
      folders.Choose(QString::fromStdString(folder));
      vx::ui::MessageBoxScript boxes;
      if (fs::exists(folder + "/Integrity.qdx")) boxes.Answer(vx::ui::vbOK);
      vx::core::BackupCommand();
    });
    ++runs;
  }
  Report(state, longest, runs);
}
BENCHMARK(BM_BackupFromTheMenu)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BackupFloor(benchmark::State& state) {
  Files& f = TheFiles(state);
  const fs::path copy = f.dir / "floor.qdx";
  for (auto _ : state) fs::copy_file(f.data, copy, fs::copy_options::overwrite_existing);
}
BENCHMARK(BM_BackupFloor)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompactionFromTheMenu(benchmark::State& state) {
  Files& f = TheFiles(state);
  Connect(f);
  double longest = 0, runs = 0;
  for (auto _ : state) {
    longest += LongestGapMs([] {
      vx::ui::MessageBoxScript boxes;
      vx::core::CompressCommand();
    });
    ++runs;
  }
  Report(state, longest, runs);
}
BENCHMARK(BM_CompactionFromTheMenu)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompactionFloor(benchmark::State& state) {
  Files& f = TheFiles(state);
  vx::core::Shared().IntegrityBase.Close();
  vx::core::Shared().LocalBase.Close();
  const std::string copy = (f.dir / "floor.qdx").string();
  for (auto _ : state) {
    fs::remove(copy);
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.data.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    vx::db::RegisterJetFunctions(db);
    sqlite3_exec(db, ("VACUUM INTO '" + copy + "'").c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_CompactionFloor)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// The kept copy of the start-up in DL/Reserv (the data file as it is).
std::string KeptCopy(const Files& f) {
  const fs::path reserv = f.dir / "Reserv";
  fs::create_directories(reserv);
  const std::string kept = (reserv / "Integrity.qdx").string();
  if (!fs::exists(kept)) fs::copy_file(f.data, kept);
  return kept;
}

void BM_RollbackFromTheMenu(benchmark::State& state) {
  Files& f = TheFiles(state);
  Connect(f);
  KeptCopy(f);
  double longest = 0, runs = 0;
  for (auto _ : state) {
    longest += LongestGapMs([] {
      vx::ui::MessageBoxScript boxes;
      boxes.Answer(vx::ui::vbYes);
      // The start run again is the bench's reopening of the files.
      vx::core::RollbackCommand(vx::core::Shared(), [] { vx::core::ReopenConnections(vx::core::Shared()); });
    });
    ++runs;
  }
  Report(state, longest, runs);
}
BENCHMARK(BM_RollbackFromTheMenu)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RollbackFloor(benchmark::State& state) {
  Files& f = TheFiles(state);
  vx::core::Shared().IntegrityBase.Close();
  vx::core::Shared().LocalBase.Close();
  const std::string kept = KeptCopy(f);
  for (auto _ : state) vx::db::RestoreDatabaseFile(kept, f.data);
}
BENCHMARK(BM_RollbackFloor)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// A program folder of its own: the large files in DL/, the start-up's kept
// copy in DL/Reserv made as the start-up makes it (rollback-journal mode,
// checked), and the program's start-up on it.
struct Program : vx::bench::LargeFiles {
  explicit Program(int scale) : LargeFiles("vx_bench_restart_x" + std::to_string(scale), VX_DATA_DIR, scale) {
    const fs::path dl = dir / "DL";
    fs::create_directories(dl / "Reserv");
    fs::rename(data, dl / "Integrity.qdx");
    fs::rename(front, dl / "LocalBase.qdx");
    data = (dl / "Integrity.qdx").string();
    front = (dl / "LocalBase.qdx").string();
    vx::db::CopyDatabaseFile(data, (dl / "Reserv" / "Integrity.qdx").string(), connect);
    vx::core::StartupHooks hooks;
    hooks.copyAhead = [] { vx::core::BeginStartupCopyAhead(); };
    hooks.dropCopyAhead = [] { vx::core::DropStartupCopyAhead(); };
    hooks.silentBackup = [] { vx::core::BeginSilentStartupBackup(); };
    hooks.finishSilentBackup = [] { vx::core::FinishSilentStartupBackup(); };
    startup = std::make_unique<vx::core::Startup>(vx::core::Shared(), dir.string(), hooks);
    startup->SetInstanceLockPath((dir / "instance.lock").string());
  }
  std::unique_ptr<vx::core::Startup> startup;
};

Program& TheProgram(const benchmark::State& state) {
  static std::map<int, std::unique_ptr<Program>> programs;
  const int scale = static_cast<int>(state.range(0));
  auto& p = programs[scale];
  if (!p) p = std::make_unique<Program>(scale);
  return *p;
}

// The beats of a 5 ms timer on the window's thread while it lives.
class Heartbeat {
 public:
  Heartbeat() {
    clock_.start();
    beats_.push_back(0);
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { beats_.push_back(clock_.elapsed()); });
    timer_.start();
  }
  qint64 Now() const { return clock_.elapsed(); }
  // The longest time between `from` and `to` (Now()'s) the loop went without a beat.
  double LongestGap(qint64 from, qint64 to) const {
    qint64 last = from, longest = 0;
    for (const qint64 beat : beats_) {
      if (beat <= from || beat > to) continue;
      longest = std::max(longest, beat - last);
      last = beat;
    }
    return static_cast<double>(std::max(longest, to - last));
  }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  std::vector<qint64> beats_;
};

// The start-up on the data file, shown as the program shows it.
void StartTheProgram(Program& p) {
  vx::core::Shared().IntegrityBase.Close();
  vx::core::Shared().LocalBase.Close();
  vx::ui::UnloadAllForms();
  p.startup->Main();
  vx::core::SettleStartupCopy();
  for (const char* name : {"FTree", "FSubstrate"}) vx::ui::LoadForm(QString::fromUtf8(name))->show();
}

void BM_RollbackWithTheRestart(benchmark::State& state) {
  Program& p = TheProgram(state);
  StartTheProgram(p);
  double whole = 0, restart = 0, runs = 0;
  for (auto _ : state) {
    const Heartbeat beat;
    qint64 restartFrom = 0, restartTo = 0;
    {
      vx::ui::MessageBoxScript boxes;
      boxes.Answer(vx::ui::vbYes);
      const auto outcome = vx::core::RollbackCommand(vx::core::Shared(), [&] {
        restartFrom = beat.Now();
        p.startup->Main();
        restartTo = beat.Now();
      });
      if (outcome != vx::core::RollbackOutcome::Restored) state.SkipWithError("not rolled back");
    }
    whole += beat.LongestGap(0, beat.Now());
    restart += beat.LongestGap(restartFrom, restartTo);
    ++runs;
    state.PauseTiming();
    vx::core::SettleStartupCopy();  // the next roll-back's copy in place
    state.ResumeTiming();
  }
  state.counters["longest_gap_ms"] = benchmark::Counter(whole / std::max(1.0, runs));
  state.counters["restart_gap_ms"] = benchmark::Counter(restart / std::max(1.0, runs));
}
BENCHMARK(BM_RollbackWithTheRestart)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestartFloor(benchmark::State& state) {
  Program& p = TheProgram(state);
  StartTheProgram(p);
  double restart = 0, runs = 0;
  for (auto _ : state) {
    const Heartbeat beat;
    vx::core::CloseConnections(vx::core::Shared());
    p.startup->Main();
    restart += beat.LongestGap(0, beat.Now());
    ++runs;
    state.PauseTiming();
    vx::core::SettleStartupCopy();
    state.ResumeTiming();
  }
  state.counters["restart_gap_ms"] = benchmark::Counter(restart / std::max(1.0, runs));
}
BENCHMARK(BM_RestartFloor)->ArgName("scale")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  vx::core::SetBackupPause(0);
  vx::ui::RegisterForm("FMain", [] { return new QMainWindow; });
  vx::ui::RegisterForm("FSplash", [] { return new QWidget; });
  vx::ui::RegisterForm("FTree", [] { return new QWidget; });
  vx::ui::RegisterForm("FSubstrate", [] { return new QWidget; });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vx::core::EndStartupCopy();
  vx::ui::UnloadAllForms();
  vx::core::Shared().IntegrityBase.Close();
  vx::core::Shared().LocalBase.Close();
  return 0;
}
