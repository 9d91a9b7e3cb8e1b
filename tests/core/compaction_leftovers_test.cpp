// What a compaction or an import cut off leaves in the data folder: a disk
// that refuses the compaction's writes from any point on leaves nothing
// beside the two files; a kill before any write of the compaction, or a
// kill while the older database is open for its import, leaves files that
// the next start clears at its copy step. A folder standing where a copy
// goes is named in the message, not reported by its error number.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/compaction.h"
#include "platform/db/lock_file.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"
#include "support/child_process.h"
#include "support/failing_vfs.h"
#include "support/print_qstring.h"
#include "write_sweep.h"

// Texts read in a failure's report.

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;

class Leftovers : public testing::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    Connected();
    Database& front = Shared().LocalBase;
    front.BeginTrans();
    for (int i = 0; i < 500; ++i)
      front.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ, ХАРАКТЕРИСТИКА) VALUES (?, ?)",
                    {std::to_string(i), std::string(150, 'x')});
    front.CommitTrans();
    front.Execute("DELETE FROM ОБЪЕКТ WHERE Val(НАИМЕНОВАНИЕ) >= 20");
  }
  // Every file of the data folder that is neither of the two files, their
  // lock files, nor the folder of the kept copy.
  std::vector<std::string> Strays() const {
    std::vector<std::string> strays;
    for (const auto& entry : fs::directory_iterator(Dl())) {
      const std::string name = entry.path().filename().string();
      if (name != "Integrity.qdx" && name != "LocalBase.qdx" && name != "Integrity.ldb" && name != "LocalBase.ldb" &&
          name != "Reserv" && name != "Integrity.qdx-wal" && name != "Integrity.qdx-shm" &&
          name != "LocalBase.qdx-wal" && name != "LocalBase.qdx-shm")
        strays.push_back(name);
    }
    return strays;
  }
  // Both files as the program reads them.
  std::string Contents() const { return testing::Dump(DataPath()) + testing::Dump(FrontPath()); }
  // The next start up to its copy: the data file held exclusively, what a
  // killed write left cleared, the copy begun and taken.
  void NextStartsCopyStep() {
    CloseConnections(Shared());
    ReopenConnections(Shared());
    Shared().IntegrityBase.Close();
    Shared().IntegrityBase = Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
    ClearInterruptedLeftovers(Shared());
    BeginSilentStartupBackup();
    EXPECT_TRUE(FinishSilentStartupBackup());
    EXPECT_TRUE(SettleStartupCopy());
  }
};

TEST_F(Leftovers, ADiskThatRefusesTheCompactionLeavesNothingBesideTheFiles) {
  CloseConnections(Shared());
  const std::string before = Contents();
  ReopenConnections(Shared());
  vx::testing::StopFailingWrites();
  ASSERT_TRUE(CompressDatabase(false));
  const long writes = vx::testing::WritesCounted();
  long failed = 0;
  for (const long n : testing::FailurePoints(writes)) {
    const std::string at = "failing from write " + std::to_string(n) + " of " + std::to_string(writes);
    SCOPED_TRACE(at);
    ui::MessageBoxScript boxes;
    bool compacted = false, raised = false, failing = false;
    {
      vx::testing::FailingWrites disk(n);
      try {
        compacted = CompressDatabase(false);
      } catch (const vx::db::DbError&) {
        raised = true;  // the connections not opened again on a full disk
      }
      failing = vx::testing::WriteFailed();
    }
    if (!BothOpen()) ReopenConnections(Shared());
    if (failing && !compacted) ++failed;
    // A compaction done says only a failure of the disk met after a file
    // took its compacted pages.
    const bool toldDiskAfterwards = compacted && boxes.Texts().size() == 1u &&
                                    boxes.Texts()[0].startsWith(QStringLiteral("База данных '")) &&
                                    boxes.Texts()[0].contains(QStringLiteral("' сжата, но "));
    EXPECT_EQ(boxes.Texts().size(), raised || (compacted && !toldDiskAfterwards) ? 0u : 1u);
    EXPECT_EQ(Strays(), std::vector<std::string>{}) << at;
    CloseConnections(Shared());
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
    EXPECT_EQ(testing::IntegrityCheck(FrontPath()), "ok|\n");
    EXPECT_TRUE(Contents() == before) << "the files' rows changed";
    ReopenConnections(Shared());
    if (HasFailure()) break;
  }
  EXPECT_GT(failed, 0);
}

TEST_F(Leftovers, AKillAtAnyWriteOfTheCompactionLeavesNothingAfterTheNextStart) {
  CloseConnections(Shared());
  const std::string before = Contents();
  ReopenConnections(Shared());
  vx::testing::StopFailingWrites();
  ASSERT_TRUE(CompressDatabase(true));
  const long writes = vx::testing::WritesCounted();
  ReopenConnections(Shared());
  long killed = 0;
  for (const long n : testing::FailurePoints(writes)) {
    const std::string at = "killed before write " + std::to_string(n) + " of " + std::to_string(writes);
    SCOPED_TRACE(at);
    CloseConnections(Shared());
    const bool cut = testing::KilledAtWrite(n, [] {
      ReopenConnections(Shared());
      vx::testing::StopFailingWrites();  // counted from the compaction's first write
      CompressDatabase(true);
    });
    if (cut) ++killed;
    ReopenConnections(Shared());
    NextStartsCopyStep();
    EXPECT_EQ(Strays(), std::vector<std::string>{}) << at;
    CloseConnections(Shared());
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
    EXPECT_EQ(testing::IntegrityCheck(FrontPath()), "ok|\n");
    EXPECT_TRUE(Contents() == before) << "the files' rows changed";
    ReopenConnections(Shared());
    if (HasFailure()) break;
  }
  EXPECT_GT(killed, 0);
}

// The lock file of the older database DL/Local.qdx, left by an import whose
// program was killed while it held the file, goes at the next start; one a
// running import holds stays.
TEST_F(Leftovers, TheLockFileOfAKilledImportGoesAtTheNextStart) {
  const std::string old = Dl() + "/Local.qdx";
  vx::fixtures::CopyShipped("LocalBase.qdx", old);
  const std::string lock = vx::db::LockFilePath(old);
  for (const bool holderAlive : {false, true}) {
    SCOPED_TRACE(holderAlive ? "a running import" : "a killed import");
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = vx::testing::ForkAlone();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      close(release[1]);
      // As the import opens it: read-only and exclusively.
      try {
        Database db = Database::Open(old, true, true, vx::fixtures::ShippedConnect());
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);  // killed: nothing let go
      } catch (...) {
      }
      _exit(1);
    }
    close(ready[1]);
    close(release[0]);
    ready[1] = release[0] = -1;
    // A holder that dies or hangs before it holds fails the test, not the run.
    const bool holds = vx::testing::ReadFromChild(ready[0], child) == 1;
    if (!holds) waitpid(child, nullptr, 0);
    ASSERT_TRUE(holds) << "the holder did not open the file";
    char c = 0;
    if (!holderAlive) {
      (void)!write(release[1], &c, 1);
      waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(fs::exists(lock));
    NextStartsCopyStep();
    EXPECT_EQ(fs::exists(lock), holderAlive);
    if (holderAlive) {
      (void)!write(release[1], &c, 1);
      waitpid(child, nullptr, 0);
    }
    for (int fd : {ready[0], release[1]}) close(fd);
  }
  fs::remove(lock);
}

// A folder where a copy goes: the compaction's passing files, and the copy
// of a backup into a chosen folder. The message names it and says what to
// do; the files stay as they were, and the folder with what it holds.
TEST_F(Leftovers, AFolderInTheCopysPlaceIsNamed) {
  const std::string chosen = folder_ + "/copies";
  struct Case {
    const char* what;
    std::string folder;
    std::function<void()> run;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"the data file's passing file", Dl() + "/CopyIntegrity.qdx", [] { CompressCommand(); },
       "Не удалось сжать базу данных '" + DataPath() + "'! " + PassingFileIsAFolderText(Dl() + "/CopyIntegrity.qdx")},
      {"the front end's passing file", Dl() + "/CopyLocal.qdx", [] { CompressCommand(); },
       "Не удалось сжать базу данных '" + FrontPath() + "'! " + PassingFileIsAFolderText(Dl() + "/CopyLocal.qdx")},
      {"a backup's copy", chosen + "/Integrity.qdx",
       [&] {
         ui::FolderDialogScript folders;
         folders.Choose(QString::fromStdString(chosen));
         BackupCommand();
       },
       std::string(kBackupNotMadeText) + " На месте файла '" + chosen + "/Integrity.qdx' находится папка."},
  };
  for (const bool empty : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (empty ? ", empty" : ", with a file in it"));
      fs::create_directories(c.folder);
      if (!empty) std::ofstream(c.folder + "/held") << "not ours";
      CloseConnections(Shared());
      const std::string data = testing::FileBytes(DataPath()), front = testing::FileBytes(FrontPath());
      ReopenConnections(Shared());
      ui::MessageBoxScript boxes;
      c.run();
      EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromStdString(c.told)});
      EXPECT_TRUE(BothOpen());
      EXPECT_TRUE(fs::is_directory(c.folder));
      EXPECT_EQ(fs::exists(c.folder + "/held"), !empty);
      CloseConnections(Shared());
      EXPECT_TRUE(testing::FileBytes(DataPath()) == data);
      EXPECT_TRUE(testing::FileBytes(FrontPath()) == front);
      ReopenConnections(Shared());
      fs::remove_all(c.folder);
    }
  }
}

}  // namespace
}  // namespace vx::core
