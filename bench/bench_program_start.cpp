// The start of `ventrix` from its launch to a usable tree (the main window
// up, the data file checked, synced, linked and copied into DL/Reserv, the
// tree's shell built, the event loop running) on a data file of 1,000
// sites, 5,000 panels, 100,000 zones and 200,000 keys (scale:1) and on one
// ten times as large (scale:10), beside a bare Qt main window that opens
// the same file and ends once it is drawn, and a plain copy of that file.
// The programs run offscreen; ventrix ends when it is ready
// (VX_QUIT_WHEN_READY). Each run is timed whole; the counter "to_ready_ms"
// gives the time from the launch to the moment the program reports itself
// ready, which leaves out its ending, and "peak_rss_mb" the most memory the
// program held in RAM up to that moment. Each is measured back to back
// (at_rest:0) and with the files at rest before each run (at_rest:1), as a
// program starts in use.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench/large_data_file.h"

namespace {

namespace fs = std::filesystem;

// Made once per scale: a program folder of its own with ventrix, the
// shipped front end and the large data file in DL/.
struct Program : vx::bench::LargeFiles {
  explicit Program(int scale) : LargeFiles("vx_bench_program_x" + std::to_string(scale), VX_DATA_DIR, scale) {
    fs::create_directories(dir / "DL");
    // VX_BENCH_VENTRIX names another build of the program to measure (an
    // earlier one, for a comparison).
    const char* other = std::getenv("VX_BENCH_VENTRIX");
    const std::string program = other && *other ? other : std::string(VX_BIN_DIR) + "/ventrix";
    fs::copy_file(program, dir / "ventrix", fs::copy_options::overwrite_existing);
    fs::rename(data, dir / "DL" / "Integrity.qdx");
    fs::rename(front, dir / "DL" / "LocalBase.qdx");
    data = (dir / "DL" / "Integrity.qdx").string();
    front = (dir / "DL" / "LocalBase.qdx").string();
    copy = (dir / "Copy.qdx").string();
  }
  std::string copy;
};

const Program& TheProgram(int scale) {
  static std::map<int, std::unique_ptr<Program>> programs;
  auto& p = programs[scale];
  if (!p) p = std::make_unique<Program>(scale);
  return *p;
}

// What a run reported: the milliseconds from the launch to its "ready"
// line (vx::app::WriteReadyMoment) and its peak memory then, in MiB.
struct Report {
  double toReadyMs = 0, peakRssMb = 0;
};

// Runs a program to its end; false when it fails.
bool Run(const std::string& program, const QStringList& args, Report* report = nullptr) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VX_QUIT_WHEN_READY", "1");
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const auto launch = std::chrono::steady_clock::now();
  p.start(QString::fromStdString(program), args);
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
  if (report) {
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
      if (line.startsWith("ready ")) {
        const std::chrono::nanoseconds ready(line.mid(6).toLongLong());
        report->toReadyMs = std::chrono::duration<double, std::milli>(ready - launch.time_since_epoch()).count();
      } else if (line.startsWith("peak_rss_kb ")) {
        report->peakRssMb = line.mid(12).toDouble() / 1024.0;
      }
    }
  }
  return true;
}

// With the argument at_rest set, each run starts as a program starts in
// use: what the runs before wrote is flushed to the disk, and the machine
// has had a moment (outside the timing). Back to back, each run finds the
// last one's copy into DL/Reserv (21 MB at scale 1) still being written out.
void LetFilesRest(benchmark::State& state) {
  if (state.range(1) == 0) return;
  state.PauseTiming();
  ::sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  state.ResumeTiming();
}

// Registers a benchmark at both scales, back to back and at rest.
void ScalesBackToBackAndAtRest(benchmark::internal::Benchmark* b) {
  b->ArgNames({"scale", "at_rest"})->ArgsProduct({{1, 10}, {0, 1}});
}

// Runs a program once per iteration and reports the mean time to its
// "ready" line as "to_ready_ms" and the largest peak memory as
// "peak_rss_mb".
void RunEach(benchmark::State& state, const std::string& program, const QStringList& args) {
  double sum = 0, peak = 0;
  for (auto _ : state) {
    LetFilesRest(state);
    Report r;
    if (!Run(program, args, &r)) state.SkipWithError("the program failed");
    sum += r.toReadyMs;
    peak = std::max(peak, r.peakRssMb);
  }
  state.counters["to_ready_ms"] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_mb"] = peak;
}

void BM_VentrixToUsableTree(benchmark::State& state) {
  const Program& p = TheProgram(static_cast<int>(state.range(0)));
  const std::string ventrix = (p.dir / "ventrix").string();
  if (!Run(ventrix, {})) state.SkipWithError("the first start failed");  // upgrades nothing, syncs and links
  RunEach(state, ventrix, {});
}
BENCHMARK(BM_VentrixToUsableTree)
    ->Apply(ScalesBackToBackAndAtRest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_BareQtMainWindow(benchmark::State& state) {
  const Program& p = TheProgram(static_cast<int>(state.range(0)));
  const QStringList args = {QString::fromStdString(p.data), QString::fromStdString(p.connect)};
  RunEach(state, VX_BARE_WINDOW, args);
}
BENCHMARK(BM_BareQtMainWindow)
    ->Apply(ScalesBackToBackAndAtRest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_PlainCopyOfTheDataFile(benchmark::State& state) {
  const Program& p = TheProgram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    LetFilesRest(state);
    fs::copy_file(p.data, p.copy, fs::copy_options::overwrite_existing);
  }
}
BENCHMARK(BM_PlainCopyOfTheDataFile)->Apply(ScalesBackToBackAndAtRest)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three side by side, run after run in turn (ventrix, the bare window,
// the copy), so that a machine whose load changes during the benchmark
// weighs on all three alike: the counters give each one's mean time to
// ready (the copy's whole time) and "copies_beyond_bare", how many copies
// ventrix takes beyond the bare window.
void BM_VentrixBesideItsFloor(benchmark::State& state) {
  const Program& p = TheProgram(static_cast<int>(state.range(0)));
  const std::string ventrix = (p.dir / "ventrix").string();
  const QStringList bareArgs = {QString::fromStdString(p.data), QString::fromStdString(p.connect)};
  if (!Run(ventrix, {})) state.SkipWithError("the first start failed");
  double ventrixMs = 0, bareMs = 0, copyMs = 0, peak = 0;
  for (auto _ : state) {
    Report v, b;
    LetFilesRest(state);
    if (!Run(ventrix, {}, &v)) state.SkipWithError("ventrix failed");
    LetFilesRest(state);
    if (!Run(VX_BARE_WINDOW, bareArgs, &b)) state.SkipWithError("the bare window failed");
    LetFilesRest(state);
    const auto start = std::chrono::steady_clock::now();
    fs::copy_file(p.data, p.copy, fs::copy_options::overwrite_existing);
    copyMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ventrixMs += v.toReadyMs;
    bareMs += b.toReadyMs;
    peak = std::max(peak, v.peakRssMb);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ventrix_ms"] = ventrixMs / n;
  state.counters["bare_ms"] = bareMs / n;
  state.counters["copy_ms"] = copyMs / n;
  state.counters["copies_beyond_bare"] = copyMs > 0 ? (ventrixMs - bareMs) / copyMs : 0;
  state.counters["peak_rss_mb"] = peak;
}
BENCHMARK(BM_VentrixBesideItsFloor)
    ->Apply(ScalesBackToBackAndAtRest)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
