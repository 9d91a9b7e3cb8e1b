// The start of `ventrix` from its launch to a usable tree (the main window
// up, the data file checked, synced, linked and copied into DL/Reserv, the
// tree's shell built, the event loop running) on a data file of 1,000
// sites, 5,000 panels, 100,000 zones and 200,000 keys, beside a bare Qt
// main window that opens the same file and ends once it is drawn, and a
// plain copy of that file. The programs run offscreen; ventrix ends when it
// is ready (VX_QUIT_WHEN_READY). Each run is timed whole, and the counter
// "to_ready_ms" gives the time from the launch to the moment the program
// reports itself ready, which leaves out its ending. Each is measured back
// to back (at_rest:0) and with the files at rest before each run
// (at_rest:1), as a program starts in use.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/large_data_file.h"

namespace {

namespace fs = std::filesystem;

// Made once: a program folder of its own with ventrix, the shipped front
// end and the large data file in DL/.
struct Program : vx::bench::LargeFiles {
  Program() : LargeFiles("vx_bench_program", VX_DATA_DIR) {
    fs::create_directories(dir / "DL");
    fs::copy_file(std::string(VX_BIN_DIR) + "/ventrix", dir / "ventrix", fs::copy_options::overwrite_existing);
    fs::rename(data, dir / "DL" / "Integrity.qdx");
    fs::rename(front, dir / "DL" / "LocalBase.qdx");
    data = (dir / "DL" / "Integrity.qdx").string();
    front = (dir / "DL" / "LocalBase.qdx").string();
    copy = (dir / "Copy.qdx").string();
  }
  std::string copy;
};

const Program& TheProgram() {
  static const Program program;
  return program;
}

// Runs a program to its end; false when it fails. `toReady` receives the
// milliseconds from the launch to the program's "ready" line
// (vx::app::WriteReadyMoment), if it wrote one.
bool Run(const std::string& program, const QStringList& args, double* toReady = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VX_QUIT_WHEN_READY", "1");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const auto launch = std::chrono::steady_clock::now();
  p.start(QString::fromStdString(program), args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
  if (toReady) {
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
      if (!line.startsWith("ready ")) continue;
      const std::chrono::nanoseconds ready(line.mid(6).toLongLong());
      *toReady = std::chrono::duration<double, std::milli>(ready - launch.time_since_epoch()).count();
    }
  }
  return true;
}

// With the argument at_rest set, each run starts as a program starts in
// use: what the runs before wrote is flushed to the disk, and the machine
// has had a moment (outside the timing). Back to back, each run finds the
// last one's copy into DL/Reserv, 21 MB, still being written out.
void LetFilesRest(benchmark::State& state) {
  if (state.range(0) == 0) return;
  state.PauseTiming();
  ::sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  state.ResumeTiming();
}

// Registers a benchmark both ways: back to back and at rest.
void BackToBackAndAtRest(benchmark::internal::Benchmark* b) { b->ArgName("at_rest")->Arg(0)->Arg(1); }

// Runs a program once per iteration and reports the mean time to its
// "ready" line as "to_ready_ms".
void RunEach(benchmark::State& state, const std::string& program, const QStringList& args) {
  double sum = 0;
  for (auto _ : state) {
    LetFilesRest(state);
    double toReady = 0;
    if (!Run(program, args, &toReady)) state.SkipWithError("the program failed");
    sum += toReady;
  }
  state.counters["to_ready_ms"] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
}

void BM_VentrixToUsableTree(benchmark::State& state) {
  const Program& p = TheProgram();
  const std::string ventrix = (p.dir / "ventrix").string();
  if (!Run(ventrix, {})) state.SkipWithError("the first start failed");  // upgrades nothing, syncs and links
  RunEach(state, ventrix, {});
}
BENCHMARK(BM_VentrixToUsableTree)
    ->Apply(BackToBackAndAtRest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_BareQtMainWindow(benchmark::State& state) {
  const Program& p = TheProgram();
  const QStringList args = {QString::fromStdString(p.data), QString::fromStdString(p.connect)};
  RunEach(state, VX_BARE_WINDOW, args);
}
BENCHMARK(BM_BareQtMainWindow)->Apply(BackToBackAndAtRest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PlainCopyOfTheDataFile(benchmark::State& state) {
  const Program& p = TheProgram();
  for (auto _ : state) {
    LetFilesRest(state);
    fs::copy_file(p.data, p.copy, fs::copy_options::overwrite_existing);
  }
}
BENCHMARK(BM_PlainCopyOfTheDataFile)->Apply(BackToBackAndAtRest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
