// A whole write and verification of a type-10 image (2,528 bytes delivered,
// 158 blocks) through FFlesh into the emulated programmer on a
// pseudo-terminal: once with the exchange timer at its designed 55 ms, once
// at 1 ms waiting for each reply (what the exchange itself costs). The counter wire_s is the time
// the same bytes take on a 19200-baud line (10 bits a byte): the designed
// timer, two ticks a request, is what makes a write last.
//
// The run has no database: the marking of the panel after the verification
// fails and is shown in a scripted box; every packet has been exchanged by
// then.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <memory>

#include "core/settings.h"
#include "core/shared_state.h"
#include "library/panel_image.h"
#include "model/codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "programmer/fflesh.h"
#include "tests/programmer/programmer_emulator.h"

namespace pg = vx::programmer;

namespace {

void WriteAndVerify(benchmark::State& state) {
  const auto tick = std::chrono::milliseconds(state.range(0));
  std::size_t wireBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto emulator = std::make_unique<vx::test::ProgrammerEmulator>();
    vx::core::ComPorts() = {{1, emulator->DevicePath()}};
    // At 1 ms the exchange waits for each reply as long as it takes to come.
    const auto grace = std::chrono::milliseconds(tick.count() >= 55 ? 0 : 1000);
    pg::SetExchangeTiming({tick, grace, std::chrono::milliseconds(100)});
    auto& s = vx::core::Shared();
    s.CurrentCommand = vx::model::cmd::Export;
    s.CurrentSelection(vx::model::sel::Type, vx::model::cls::Panel) = 10;
    s.CurrentSelection(vx::model::sel::Code, vx::model::cls::Panel) = 1;
    vx::library::ImageBytes image(2529);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    image[0] = 0, image[1] = 'M', image[2] = 'D';
    vx::library::ExportBuffer() = image;
    vx::ui::MessageBoxScript boxes;
    vx::ui::ModalScript modal;
    modal.Then([](QWidget* w) {
      static_cast<pg::FFlesh*>(w)->bGo->click();
      while (vx::ui::FindForm<pg::FFlesh>()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    state.ResumeTiming();
    pg::TransferToProgrammer();
    state.PauseTiming();
    wireBytes = 0;
    for (const auto& r : emulator->Requests()) wireBytes += r.size() + (r[1] == pg::ReadBlock ? 19 : r[1] == 8 ? 9 : 3);
    if (emulator->CountOf(pg::WriteBlock) != 158 || emulator->CountOf(pg::ReadBlock) != 158) {
      static std::string why;
      why = "the exchange did not run whole: " + std::to_string(emulator->CountOf(pg::WriteBlock)) + " writes, " +
            std::to_string(emulator->CountOf(pg::ReadBlock)) + " reads";
      for (const QString& t : boxes.Texts()) why += "; " + t.toStdString();
      state.SkipWithError(why.c_str());
      break;
    }
    vx::ui::UnloadAllForms();
    emulator.reset();
    state.ResumeTiming();
  }
  state.counters["wire_s"] = static_cast<double>(wireBytes) * 10.0 / 19200.0;
  state.counters["wire_bytes"] = static_cast<double>(wireBytes);
}
BENCHMARK(WriteAndVerify)->Arg(55)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
