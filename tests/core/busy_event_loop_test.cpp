// The window's thread during a backup and a compaction: the work runs off
// it, so its event loop keeps running (a timer fires) and the progress
// window repaints while the work is paused halfway through its writes (a
// visit of the test's file layer, support/failing_vfs.h). Work done on the
// window's thread would hold the loop for the whole of its pause.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/compaction.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "support/failing_vfs.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;

std::atomic<int> g_paints{0};

// The progress window, counting its paints.
class PaintedSplash : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { ++g_paints; }
};

class WindowThreadDuringWork : public testing::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    ui::RegisterForm("FSplash", [] { return new PaintedSplash; });
    Connected();
    vx::db::Database& db = Shared().LocalBase;
    db.BeginTrans();
    for (int i = 1; i <= 5000; ++i)
      db.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
                 {i % 7, i % 11, "Событие " + std::to_string(i), std::string(100, 'x')});
    db.CommitTrans();
  }
};

// Waits on the work's thread, at most `limit`, until `done` holds.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(WindowThreadDuringWork, TheEventLoopRunsAndTheProgressWindowRepaintsThroughTheWork) {
  const std::string chosen = folder_ + "/copies";
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"the backup",
       [&] {
         ui::FolderDialogScript folders;
         folders.Choose(QString::fromStdString(chosen));
         ui::MessageBoxScript boxes;
         if (fs::exists(chosen + "/Integrity.qdx")) boxes.Answer(ui::vbOK);  // the copy before is replaced
         BackupCommand();
       }},
      {"the compaction", [] { CompressCommand(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vx::testing::StopFailingWrites();
    c.run();
    const long writes = vx::testing::WritesCounted();
    ASSERT_GT(writes, 10);

    // Halfway through its writes, the work waits until the timer has fired
    // three times and the progress window has painted once more.
    std::atomic<int> beats{0};
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
    heartbeat.start();
    std::atomic<bool> visited{false}, loopRan{false}, repainted{false};
    vx::testing::VisitWrites([&](long n) {
      if (n != writes / 2) return;
      visited = true;
      const int beatsBefore = beats, paintsBefore = g_paints;
      loopRan = WaitFor([&] { return beats >= beatsBefore + 3; }, std::chrono::seconds(10));
      if (QWidget* splash = ui::FindForm(QStringLiteral("FSplash")))
        QMetaObject::invokeMethod(
            splash, [splash] { splash->update(); }, Qt::QueuedConnection);
      repainted = WaitFor([&] { return g_paints > paintsBefore; }, std::chrono::seconds(10));
    });
    c.run();
    vx::testing::VisitWrites({});
    heartbeat.stop();
    EXPECT_TRUE(visited);
    EXPECT_TRUE(loopRan) << "the event loop stood still while the work ran";
    EXPECT_TRUE(repainted) << "the progress window was not repainted while the work ran";
    EXPECT_TRUE(BothOpen());
    EXPECT_FALSE(ui::IsFormLoaded("FSplash"));
    EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FMain")));
  }
  CloseConnections(Shared());
  EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
  EXPECT_EQ(testing::IntegrityCheck(chosen + "/Integrity.qdx"), "ok|\n");
}

}  // namespace
}  // namespace vx::core
