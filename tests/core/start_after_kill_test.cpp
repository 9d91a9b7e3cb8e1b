// The start after a kill: a program folder that a start has linked to its
// data file, whose tables hold rows, and a run of the program killed before
// one of the writes of each way it writes the data file (a card saved, a
// backup into a folder, the compaction with its write-back, the start-up
// with its copy into DL/Reserv), or right after the run, before it closed
// anything (its last commit only in the file's log). The next start opens
// the data file with no box, its every committed row there and its log
// taken in, both files pass SQLite's check, and nothing the killed write
// left stays beside them or in the folder of the backup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/backup.h"
#include "core/compaction.h"
#include "platform/app/save_file.h"
#include "platform/db/file_copy.h"
#include "platform/db/transaction.h"
#include "program_start_fixture.h"
#include "support/child_process.h"
#include "support/failing_vfs.h"
#include "support/folder_entries.h"
#include "support/print_qstring.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::MenuEnabled;
using vx::db::Database;

constexpr int kSites = 40;
constexpr int kRows = 400;  // keys and journal lines

const std::string kEditedName = "Склад после правки";

// One way the program writes the data file: `prepare` opens what the
// program has open at that moment and `write` is the writing itself, both
// in the process that is killed. `before`, when given, readies the folder
// first; `left` looks at what the kill left, before the next start
// (`finished`: the kill came after the run); `after` at the files once the
// next start has closed them.
struct WritePath {
  const char* name;
  std::function<void()> prepare;
  std::function<void()> write;
  std::function<void()> before = {};
  std::function<void(bool finished)> left = {};
  std::function<void(bool finished)> after = {};
};

class StartAfterKill : public testing::ProgramStart {
 protected:
  void SetUp() override {
    ProgramStart::SetUp();
    MakeFilledDataFile(kSites, kRows);
    {
      Database db = Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
      db.Execute("DELETE FROM КЛЮЧИ WHERE НОМЕР_КЛЮЧА > ?", {kRows / 2});  // pages for the compaction to free
    }
    FirstStartSaved();
    baseline_ = Rows();
    ASSERT_EQ(baseline_,
              std::to_string(kSites) + "|" + std::to_string(kRows / 2) + "|" + std::to_string(kRows) + "|\n");
  }

  std::string BackupFolder() const { return folder_ + "/copies"; }
  // The program folder as the first start left it.
  void Restore() {
    BackToFirstStart();
    fs::remove_all(BackupFolder());
  }

  // The rows every write path keeps, as the closed files hold them.
  std::string Rows() const {
    return testing::RawFile(DataPath())
        .Lines("SELECT (SELECT Count(*) FROM ОБЪЕКТ WHERE НОМЕР_ОБЪЕКТА BETWEEN 1 AND " + std::to_string(kSites) +
               "), "
               "(SELECT Count(*) FROM КЛЮЧИ), (SELECT Count(*) FROM Journal WHERE F LIKE 'Событие *')");
  }
  // Whether the card's save is in the files: its site renamed, its new
  // site, its journal line and the front end's row. All or none (false),
  // the test fails otherwise.
  bool SaveThere() const {
    const testing::RawFile data(DataPath());
    const bool renamed = data.Lines("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE НОМЕР_ОБЪЕКТА = 1") == kEditedName + "|\n";
    const bool added = data.Lines("SELECT Count(*) FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'Новый объект'") == "1|\n";
    const bool journal = data.Lines("SELECT Count(*) FROM Journal WHERE F = 'Изменен объект'") == "1|\n";
    EXPECT_EQ(renamed, added) << "the save is in the data file in part";
    EXPECT_EQ(renamed, journal) << "the save is in the data file in part";
    return renamed;
  }

  // The writes and flushes of a write path, run once in a child process.
  static long WritesOf(const WritePath& path) {
    int pipe_[2];
    EXPECT_EQ(pipe(pipe_), 0);
    const pid_t child = vx::testing::ForkAlone();
    if (child == 0) {
      close(pipe_[0]);
      long writes = -1;
      try {
        path.prepare();
        vx::testing::StopFailingWrites();  // counted from the path's first write
        path.write();
        writes = vx::testing::WritesCounted();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.name, e.what());
      }
      (void)!write(pipe_[1], &writes, sizeof writes);
      _exit(0);
    }
    close(pipe_[1]);
    long writes = -1;
    (void)!read(pipe_[0], &writes, sizeof writes);
    close(pipe_[0]);
    vx::testing::WaitForChild(child);
    return writes;
  }

  // Kills the path before each of a few of its writes, and once right after
  // it ran (nothing closed); after each, the next start.
  void KillAndStartAgain(const WritePath& path) {
    Restore();
    if (path.before) path.before();
    const long writes = WritesOf(path);
    ASSERT_GE(writes, 0) << path.name << " failed";
    std::vector<long> points;
    for (long n : {1L, 2L, writes / 5, 2 * writes / 5, 3 * writes / 5, 4 * writes / 5, writes - 2, writes - 1, writes,
                   writes + 1})
      if (n >= 1 && n <= writes + 1 && std::find(points.begin(), points.end(), n) == points.end()) points.push_back(n);
    int killed = 0;
    for (const long n : points) {
      const bool finished = n > writes;
      SCOPED_TRACE(std::string(path.name) +
                   (finished ? ", killed after its run"
                             : ", killed before write " + std::to_string(n) + " of " + std::to_string(writes)));
      Restore();
      if (path.before) path.before();
      const bool cut = testing::KilledAtWrite(n, [&] {
        path.prepare();
        vx::testing::StopFailingWrites();
        path.write();
      });
      EXPECT_EQ(cut, !finished);
      if (cut) ++killed;
      if (path.left) path.left(finished);
      EXPECT_EQ(Start(), std::vector<QString>{});
      for (const char* menu : {"MService", "MFindComponent", "MJournalGroup"}) EXPECT_TRUE(MenuEnabled(menu)) << menu;
      Closed();
      // Before anything reads the files (a reader of a file in log mode
      // makes its log beside it).
      EXPECT_EQ(vx::testing::Entries(Dl()),
                (std::vector<std::string>{"Integrity.qdx", "LocalBase.qdx", "Reserv", "Reserv/Integrity.qdx"}));
      EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
      EXPECT_EQ(testing::IntegrityCheck(FrontPath()), "ok|\n");
      EXPECT_EQ(Rows(), baseline_);
      if (path.after) path.after(finished);
      if (HasFailure()) break;
    }
    EXPECT_EQ(killed, static_cast<int>(points.size()) - 1);
    std::printf("[ killed   ] %s: %d kills among %ld writes and flushes, then once after it\n", path.name, killed,
                writes);
  }

  // What the program has open while the user works: both files shared.
  static void Working() { ReopenConnections(Shared()); }

  std::string baseline_;
};

TEST_F(StartAfterKill, ACardSaved) {
  // A row of the front end's own, then a card's save into the data file:
  // its site renamed, a new site and its journal line, in one transaction.
  KillAndStartAgain(
      {.name = "a card saved",
       .prepare = Working,
       .write =
           [] {
             Database& front = Shared().LocalBase;
             front.Execute("INSERT INTO PortMap (ComNumber, DevicePath) VALUES (7, '/dev/ttyS6')");
             db::Transaction t(front);
             front.Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ = ? WHERE НОМЕР_ОБЪЕКТА = 1", {kEditedName});
             front.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('Новый объект')");
             front.Execute("INSERT INTO Journal (D, C, F, G) VALUES (1, 1, 'Изменен объект', '')");
             t.Commit();
           },
       .left =
           [this](bool finished) {
             // The last commit only in the log.
             if (finished) EXPECT_GT(fs::file_size(DataPath() + "-wal"), 0u);
           },
       .after =
           [this](bool finished) {
             const bool saved = SaveThere();
             const bool frontRow =
                 testing::RawFile(FrontPath()).Lines("SELECT Count(*) FROM PortMap WHERE ComNumber = 7") == "1|\n";
             if (finished) EXPECT_TRUE(saved && frontRow) << "a committed change lost";
             if (saved) EXPECT_TRUE(frontRow) << "the front end's row, committed first, lost";
           }});
}

TEST_F(StartAfterKill, ABackupIntoAFolder) {
  int partsLeft = 0;
  KillAndStartAgain({.name = "a backup",
                     .prepare = [] {},
                     .write = [this] { Backup(Shared(), true, BackupFolder()); },
                     .left = [&](bool) { partsLeft += fs::exists(BackupFolder() + "/Integrity.qdx.part"); },
                     .after =
                         [this](bool finished) {
                           const std::vector<std::string> left = vx::testing::Entries(BackupFolder());
                           if (finished) EXPECT_EQ(left, std::vector<std::string>{"Integrity.qdx"});
                           EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"Integrity.qdx"})
                               << "left in the backup's folder: " << ::testing::PrintToString(left);
                           if (!left.empty())
                             EXPECT_EQ(testing::IntegrityCheck(BackupFolder() + "/Integrity.qdx"), "ok|\n");
                         }});
  EXPECT_GT(partsLeft, 0);
}

TEST_F(StartAfterKill, ACompactionAndItsWriteBack) {
  int passingLeft = 0, logLeft = 0;
  KillAndStartAgain({.name = "a compaction",
                     .prepare = Working,
                     .write = [] { Compress(Shared(), true); },
                     .left =
                         [&](bool) {
                           passingLeft += fs::exists(Dl() + "/CopyIntegrity.qdx");
                           std::error_code ec;
                           logLeft += fs::file_size(DataPath() + "-wal", ec) > 0 && !ec;
                         }});
  EXPECT_GT(passingLeft, 0);
  EXPECT_GT(logLeft, 0);
}

TEST_F(StartAfterKill, AStartAndItsCopy) {
  // A program killed after its last commits (both files' logs hold them),
  // then a start killed before one of its writes, or once the bytes of its
  // copy into DL/Reserv are written and not yet flushed nor renamed.
  const auto inLogs = [this] {
    testing::LeaveInLog(DataPath(), "UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ = 'Из журнала' WHERE НОМЕР_ОБЪЕКТА = 2");
    testing::LeaveInLog(FrontPath(), "INSERT INTO PortMap (ComNumber, DevicePath) VALUES (8, '/dev/ttyS7')");
  };
  KillAndStartAgain(
      {.name = "a start",
       .prepare = [] {},
       .write =
           [this] {
             vx::app::HoldFlushes(true);
             StartupHooks hooks;
             hooks.copyAhead = [] { BeginStartupCopyAhead(); };
             hooks.dropCopyAhead = [] { DropStartupCopyAhead(); };
             hooks.silentBackup = [] { BeginSilentStartupBackup(); };
             hooks.finishSilentBackup = [] { FinishSilentStartupBackup(); };
             hooks.loadTree = [] { vx::tree::LoadComponentTree(); };
             Startup startup(Shared(), folder_, hooks);
             // Not the lock this process's own start holds.
             startup.SetInstanceLockPath(folder_ + "/killed-instance.lock");
             ui::MessageBoxScript boxes;
             startup.Main();  // ends with its copy's flush held: then killed
           },
       .before = inLogs,
       .left =
           [this](bool finished) {
             if (finished) EXPECT_TRUE(fs::exists(Dl() + "/Reserv/Integrity.qdx.part"));
           },
       .after =
           [this](bool) {
             EXPECT_EQ(testing::RawFile(DataPath()).Lines("SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE НОМЕР_ОБЪЕКТА = 2"),
                       "Из журнала|\n");
             EXPECT_EQ(testing::RawFile(FrontPath()).Lines("SELECT Count(*) FROM PortMap WHERE ComNumber = 8"), "1|\n");
           }});
}

// What killed writes of the data file left, in DL and in the folders of
// backups that the data file's list of copies names, goes at the next start;
// a temporary file that a write still holds stays, and so does its line in
// the list, until a start after that write.
TEST_F(StartAfterKill, WhatAKilledWriteLeftGoesAndWhatAWriteHoldsStays) {
  Restore();
  const std::string held = folder_ + "/copies-held";
  fs::create_directories(BackupFolder());
  fs::create_directories(held);
  const std::vector<std::string> left = {Dl() + "/Integrity.qdx.part",
                                         Dl() + "/Integrity.qdx.part-journal",
                                         Dl() + "/Reserv/Integrity.qdx.part",
                                         Dl() + "/CopyIntegrity.qdx",
                                         Dl() + "/CopyLocal.qdx-journal",
                                         BackupFolder() + "/Integrity.qdx.part",
                                         BackupFolder() + "/Integrity.qdx.part-journal"};
  for (const std::string& file : left) std::ofstream(file) << "left by a killed write";
  vx::app::TempFile writing;
  ASSERT_TRUE(writing.Create(held + "/Integrity.qdx"));
  // Each listed with what tells the file the copy made.
  const auto listed = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return vx::db::CopiesListLine(vx::app::FileId{st.st_dev, st.st_ino}, path) + "\n";
  };
  const std::string writingLine = listed(writing.Path());
  std::ofstream(vx::db::CopiesListPath(DataPath())) << listed(BackupFolder() + "/Integrity.qdx.part") << writingLine;
  EXPECT_EQ(Start(), std::vector<QString>{});
  Closed();
  for (const std::string& file : left) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::exists(writing.Path()));
  EXPECT_EQ(testing::FileBytes(vx::db::CopiesListPath(DataPath())), writingLine);
  // The write ends (killed: its file stays, held by no one).
  writing.Release();
  EXPECT_EQ(Start(), std::vector<QString>{});
  Closed();
  EXPECT_EQ(vx::testing::Entries(held), std::vector<std::string>{});
  EXPECT_EQ(vx::testing::Entries(BackupFolder()), std::vector<std::string>{});
  EXPECT_EQ(vx::testing::Entries(Dl()),
            (std::vector<std::string>{"Integrity.qdx", "LocalBase.qdx", "Reserv", "Reserv/Integrity.qdx"}));
}

}  // namespace
}  // namespace vx::core
