// The start-up on a disk without room: where the disk is full the failure
// says "Недостаточно места на диске." (title "Ошибка системы", the
// connection ends as for a disk error); a disk or network that fails
// otherwise keeps "Сеть недоступна! …". The data file stays as it was.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/connect_failures.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "core/upgrade.h"
#include "fixtures/data_files.h"
#include "fixtures/recording_progress.h"
#include "platform/db/error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "support/failing_vfs.h"
#include "support/small_disk.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
namespace err = vx::db::err;

const QString kDiskFull = QStringLiteral("Недостаточно места на диске.");
const QString kNetwork = QStringLiteral("Сеть недоступна! Проверьте подключение к сети и повторите попытку.");
const QString kSystemError = QStringLiteral("Ошибка системы");

TEST(DiskFullConnectFailure, AFullDiskSaysSoAndAnyOtherDiskFailureKeepsItsText) {
  struct Row {
    const char* what;
    int systemError;
    QString text;
  };
  const Row rows[] = {
      {"no room", ENOSPC, kDiskFull},
      {"the user's quota", EDQUOT, kDiskFull},
      {"an input/output error", EIO, kNetwork},
      {"no cause known", 0, kNetwork},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SharedState state;
    state.IntegrityPath = "/p/DL/Integrity.qdx";
    ui::MessageBoxScript boxes;
    FailureHandler handler(state);
    int runs = 0;
    EXPECT_FALSE(handler.Run([&] {
      ++runs;
      vx::db::RaiseDiskOrNetwork(r.systemError);
    }));
    EXPECT_EQ(runs, 1) << "a disk failure is not tried again";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, r.text);
    EXPECT_EQ(boxes.Shown()[0].title, kSystemError);
    EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
    EXPECT_EQ(handler.End(), ConnectionEnd::ReturnFalse);
    EXPECT_TRUE(state.IntegrityPath.empty());
  }
}

// The main window as the start-up sees it.
QWidget* MakeMainWindow() { return new QMainWindow; }

// A program folder on a small disk of its own, its data file of the oldest
// version to be upgraded.
class DiskFullStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    Shared().Reset();
    ui::RegisterForm("FMain", MakeMainWindow);
    ui::RegisterForm("FSplash", [this] { return new vx::fixtures::RecordingProgressWindow(progress_); });
  }
  void TearDown() override {
    vx::testing::StopFailingWrites();
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
    Shared().Reset();
    ui::RegisterForm("FSplash", [] { return new QWidget; });
  }
  // Starts the program of `folder`; the messages it showed.
  std::vector<ui::ShownMessage> Start(const std::string& folder) {
    ui::MessageBoxScript boxes;
    Startup startup(Shared(), folder, {});
    startup.SetInstanceLockPath(folder + "/instance.lock");
    EXPECT_TRUE(startup.Main()) << "the program goes on";
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
    return boxes.Shown();
  }
  vx::fixtures::ProgressRecord progress_;
};

TEST_F(DiskFullStartup, AnUpgradeOnANearlyFullDiskSaysTheDiskIsFullAndLeavesTheFile) {
  vx::testing::SmallDisk disk(2048);
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  const std::string dl = disk.Path("DL");
  fs::create_directories(dl);
  vx::fixtures::CopyShipped("LocalBase.qdx", dl + "/LocalBase.qdx");
  vx::fixtures::MakeDataFile(dl + "/Integrity.qdx", 201);
  const std::string before = testing::Dump(dl + "/Integrity.qdx");
  // Room for opening both files, not for the upgrade's log.
  disk.FillLeaving(160 * 1024);
  const std::vector<ui::ShownMessage> shown = Start(disk.Folder());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].text, kDiskFull);
  EXPECT_EQ(shown[0].title, kSystemError);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(Shared().IntegrityPath.empty());
  disk.Free();
  EXPECT_EQ(testing::IntegrityCheck(dl + "/Integrity.qdx"), "ok|\n");
  EXPECT_EQ(testing::Dump(dl + "/Integrity.qdx"), before) << "the upgrade left part of itself";
  // With room again, the next start upgrades the file.
  EXPECT_TRUE(Start(disk.Folder()).empty());
}

// The upgrade with every write from the Nth on refused: a write the disk
// has no room for says so, a flush that fails is a disk error; never a
// message that tries the step again, and never one that names another
// cause.
TEST_F(DiskFullStartup, EveryWriteOfTheUpgradeRefusedInTurnIsToldByItsCause) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string dl = folder + "/DL";
  fs::create_directories(dl);
  // One start; the messages it showed and whether a write failed in it.
  long counted = 0;
  const auto start = [&](long failFrom, bool* failed) {
    vx::fixtures::CopyShipped("LocalBase.qdx", dl + "/LocalBase.qdx");
    vx::fixtures::MakeDataFile(dl + "/Integrity.qdx", 201);
    ui::MessageBoxScript boxes;
    {
      Startup startup(Shared(), folder, {});
      startup.SetInstanceLockPath(folder + "/instance.lock");
      vx::testing::FailWritesFrom(failFrom > 0 ? failFrom : 1L << 40);
      startup.Main();
      *failed = vx::testing::WriteFailed();
      counted = vx::testing::WritesCounted();
      vx::testing::StopFailingWrites();
    }
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
    return boxes.Shown();
  };
  bool failed = false;
  ASSERT_TRUE(start(0, &failed).empty());
  const long writes = counted;
  long diskFull = 0, points = 0;
  for (long n : testing::FailurePoints(writes)) {
    SCOPED_TRACE(n);
    const std::vector<ui::ShownMessage> shown = start(n, &failed);
    if (!failed) break;
    ++points;
    ASSERT_FALSE(shown.empty());
    const ui::ShownMessage& m = shown[0];
    EXPECT_TRUE(m.text == kDiskFull || m.text == kNetwork) << m.text.toStdString();
    EXPECT_EQ(m.title, kSystemError);
    if (m.text == kDiskFull) ++diskFull;
  }
  EXPECT_GT(points, 0);
  EXPECT_GT(diskFull, points / 2) << "most refused writes are writes without room";
}

}  // namespace
}  // namespace vx::core
