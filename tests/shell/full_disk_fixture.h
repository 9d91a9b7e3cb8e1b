#pragma once
// Operations run as a user runs them, with the disk refusing their writes
// from each write on in turn (core/write_sweep.h): the configuration made
// afresh before each run, what the data file holds read through a
// connection of its own, and the cause a refusal names.
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <string>

#include "core/shared_state.h"
#include "core/write_sweep.h"
#include "library/panel_marks.h"
#include "shell/dispatch_fixture.h"

namespace vx::shell::testing {

inline const QString kDiskFull = QStringLiteral("Недостаточно места на диске.");
inline const QString kDiskOrNetwork = QStringLiteral("Ошибка диска или сети.");

class FullDiskTest : public DispatchTest {
 protected:
  void TearDown() override {
    vx::testing::StopFailingWrites();
    library::SetPanelMarksListener({});
    DispatchTest::TearDown();
  }
  // The configuration afresh: files, main window and tree.
  void Restart() {
    DispatchTest::TearDown();
    commands_ = {};
    DispatchTest::SetUp();
  }
  // What the data file holds, through a connection of its own.
  long Committed(const std::string& sql) {
    const std::string line = core::testing::RawFile(dataPath_).Lines(sql);
    return line.empty() || line.rfind("error", 0) == 0 ? -1 : std::stol(line);
  }
  // Whether a refusal's cause names the disk: a full disk as such (counted
  // in `diskFull`) or a disk or network that failed.
  static bool NamesTheDisk(const QString& cause, long& diskFull) {
    if (cause == kDiskFull) ++diskFull;
    return cause == kDiskFull || cause == kDiskOrNetwork;
  }
  // `run` swept over the failing writes, `fresh` before each run; `run`
  // counts the refusals that name a full disk, and some run must.
  void Sweep(const std::string& what, const std::function<void()>& fresh,
             const std::function<bool(long& diskFull)>& run) {
    long diskFull = 0;
    const core::testing::Operation op{
        what, fresh, [&] { return run(diskFull); }, {dataPath_}, [] { return &core::Shared().LocalBase; }};
    core::testing::Report(op, core::testing::RunSweep(op));
    EXPECT_GT(diskFull, 0) << "a write refused for want of room says so";
  }
};

}  // namespace vx::shell::testing
