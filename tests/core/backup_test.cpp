// The copy of the data file (silent at start-up, interactive from the menu)
// and the roll-back to the start-up copy.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/compaction.h"
#include "core/connect_failures.h"
#include "core/database_menu.h"
#include "core/startup.h"
#include "platform/app/save_file.h"
#include "platform/db/engine_check.h"
#include "platform/db/error.h"
#include "platform/db/file_copy.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"
#include "support/disk_failures.h"
#include "support/failing_vfs.h"
#include "support/print_qstring.h"
#include "write_sweep.h"

// Texts read in a failure's report.

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;

class Backups : public testing::ProgramFolder {
 protected:
  Database OpenCopy(const std::string& path) {
    return Database::Open(path, false, true, vx::fixtures::ShippedConnect());
  }
  // The data file opened anew and held exclusively, as the start-up holds it.
  void HoldDataFile() {
    Shared().IntegrityBase.Close();
    Shared().IntegrityBase = Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
  }
  // The files connected, a site added and the start-up's copy of them in
  // DL/Reserv; the copy's path.
  std::string WithAStartUpCopy() {
    Connected();
    AddSite("первый");
    EXPECT_TRUE(SilentStartupBackup());
    return Dl() + "/Reserv/Integrity.qdx";
  }
  // A start's copy step: the data file held as the start-up holds it, its
  // copy begun and its bytes taken (placed, once checked, in the background).
  bool StartUpCopy() {
    HoldDataFile();
    BeginSilentStartupBackup();
    return FinishSilentStartupBackup();
  }
  const QString notMade = QString::fromUtf8(kBackupNotMadeText);
};

TEST_F(Backups, TheStartUpCopyGoesIntoReserveAndIsReplacedWithoutAQuestion) {
  Connected();
  ui::MessageBoxScript boxes;
  AddSite("первый");
  EXPECT_TRUE(SilentStartupBackup());
  const std::string copy = Dl() + "/Reserv/Integrity.qdx";
  {
    Database db = OpenCopy(copy);
    EXPECT_EQ(Sites(db), 1);
  }
  EXPECT_TRUE(BothOpen());
  EXPECT_FALSE(Shared().IntegrityBase.Exclusive());
  AddSite("второй");
  EXPECT_TRUE(SilentStartupBackup());
  {
    Database db = OpenCopy(copy);
    EXPECT_EQ(Sites(db), 2);
  }
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_FALSE(fs::exists(copy + ".part"));
}

// The start-up's copy comes from the open connections: the front end is
// not closed, the data file is held shared afterwards, and the copy holds
// what was committed just before.
TEST_F(Backups, TheStartUpCopyClosesNothingButTheExclusiveHold) {
  Connected();
  AddSite("первый");
  const auto front = Shared().LocalBase.Shared();
  EXPECT_TRUE(SilentStartupBackup());
  EXPECT_EQ(Shared().LocalBase.Shared(), front);
  EXPECT_FALSE(Shared().IntegrityBase.Exclusive());
  Database db = OpenCopy(Dl() + "/Reserv/Integrity.qdx");
  EXPECT_EQ(Sites(db), 1);
}

// The start-up's copy written while the tree is built: until it is finished
// the data file stays held exclusively (the front end reads on through its
// links); then the data file is shared and may be written at once, while
// the copy goes to the disk, and the copy holds what was committed before it
// began.
TEST_F(Backups, TheStartUpCopyBegunBesideTheTreeKeepsTheHoldUntilItIsFinished) {
  Connected();
  AddSite("первый");
  HoldDataFile();
  const auto openElsewhere = [this] {
    try {
      Database::Open(DataPath(), false, false, vx::fixtures::ShippedConnect());
    } catch (const vx::db::DbError& e) {
      return e.Number();
    }
    return 0;
  };
  BeginSilentStartupBackup();
  EXPECT_TRUE(Shared().IntegrityBase.Exclusive());
  EXPECT_EQ(openElsewhere(), vx::db::err::ExclusivelyLocked);
  EXPECT_EQ(Sites(Shared().LocalBase), 1);
  EXPECT_TRUE(FinishSilentStartupBackup());
  EXPECT_FALSE(Shared().IntegrityBase.Exclusive());
  EXPECT_EQ(openElsewhere(), 0);
  AddSite("после копии");
  EXPECT_TRUE(SettleStartupCopy());
  const std::string copy = Dl() + "/Reserv/Integrity.qdx";
  Database db = OpenCopy(copy);
  EXPECT_EQ(Sites(db), 1);
  EXPECT_FALSE(fs::exists(copy + ".part"));
}

// The start-up's copy taken ahead, while the links are made: the copy step
// takes it when nothing has been written to the data file since, and makes
// the copy again otherwise (a site added through the front end's links, a
// row through the data connection, a table made), so that the copy always
// holds the data file as it is at the copy step. Dropped (a start that ends
// before its copy step), it leaves DL/Reserv as it was.
TEST_F(Backups, TheStartUpCopyTakenAheadIsTakenOnlyWhileTheDataFileIsAsItWas) {
  const std::string copy = WithAStartUpCopy();
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  for (const Case& c :
       {Case{"nothing written", [] {}}, Case{"a site through the front end", [this] { AddSite("второй"); }},
        Case{"a row through the data connection",
             [] { Shared().IntegrityBase.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('третий')"); }},
        Case{"a table", [] { Shared().IntegrityBase.Execute("CREATE TABLE ПРОБА (ТЕКСТ Text(5))"); }}}) {
    SCOPED_TRACE(c.name);
    HoldDataFile();
    BeginStartupCopyAhead();
    c.write();
    const long sites = Sites(Shared().IntegrityBase);
    BeginSilentStartupBackup();
    EXPECT_TRUE(FinishSilentStartupBackup());
    EXPECT_TRUE(SettleStartupCopy());
    EXPECT_FALSE(fs::exists(copy + ".part"));
    Database db = OpenCopy(copy);
    EXPECT_EQ(Sites(db), sites);
    const auto tables = db.TableDefs();
    EXPECT_EQ(std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.name == "ПРОБА"; }),
              std::string(c.name) == "a table");
  }
  const std::string before = Content(copy);
  HoldDataFile();
  AddSite("четвёртый");
  BeginStartupCopyAhead();
  DropStartupCopyAhead();
  EXPECT_TRUE(Shared().IntegrityBase.Exclusive());
  EXPECT_FALSE(fs::exists(copy + ".part"));
  EXPECT_EQ(Content(copy), before);
}

// What closes the files or copies into DL/Reserv finds the start-up's copy
// in place, however long it takes to reach the disk: the roll-back puts back
// the copy of this start, not the one before. A copy that cannot be flushed
// or renamed leaves the earlier copy, and no temporary file.
TEST_F(Backups, TheStartUpCopyIsInPlaceBeforeAnythingElseUsesItOrTheEarlierOneStays) {
  Connected();
  ui::MessageBoxScript boxes;
  AddSite("первый");
  ASSERT_TRUE(SilentStartupBackup());
  const std::string copy = Dl() + "/Reserv/Integrity.qdx";
  for (const vx::app::WriteStep step : {vx::app::WriteStep::Sync, vx::app::WriteStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    AddSite("второй");
    vx::app::SetWriteFault(vx::app::WriteFault{step, 1, EIO});
    EXPECT_TRUE(StartUpCopy());  // the bytes were taken
    AddSite("после копии");
    EXPECT_FALSE(SettleStartupCopy());
    vx::app::SetWriteFault(std::nullopt);
    EXPECT_FALSE(fs::exists(copy + ".part"));
    Database earlier = OpenCopy(copy);
    EXPECT_EQ(Sites(earlier), 1);
  }
  // The copy held on its way to the disk: the data file is shared and
  // written at once, the earlier copy still in place.
  const long atTheStart = Sites(Shared().IntegrityBase);
  vx::app::HoldFlushes(true);
  ASSERT_TRUE(StartUpCopy());
  std::thread letGo([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    vx::app::HoldFlushes(false);
  });
  AddSite("после запуска");
  EXPECT_TRUE(fs::exists(copy + ".part"));
  {
    Database earlier = OpenCopy(copy);
    EXPECT_EQ(Sites(earlier), 1);
  }
  boxes.Answer(ui::vbYes);
  EXPECT_EQ(RollbackCommand(Shared(), [] {}), RollbackOutcome::Restored);
  letGo.join();
  EXPECT_EQ(boxes.Texts().size(), 2u);  // the question and the report
  ReopenConnections(Shared());
  EXPECT_EQ(Sites(Shared().IntegrityBase), atTheStart);
}

// The check of the start-up's copy takes its time (seconds beside a large
// file; held here until it is let go): the backup and the compaction
// started meanwhile go on without waiting for it, and DL/Reserv keeps the
// copy before until the checked copy replaces it. (The roll-back waits for
// the verdict: rollback_during_check_test.cpp.)
TEST_F(Backups, NothingWaitsForTheCheckOfTheStartUpCopy) {
  ui::MessageBoxScript boxes;
  const std::string kept = WithAStartUpCopy();
  struct Case {
    const char* what;
    std::function<void()> run;
    long sitesAfter;  // in the data file, once the operation is done
  };
  const std::string chosen = folder_ + "/copies";
  const std::vector<Case> cases = {
      {"the backup",
       [&] {
         ui::FolderDialogScript folders;
         folders.Choose(QString::fromStdString(chosen));
         BackupCommand();
       },
       3},
      {"the compaction", [] { CompressCommand(); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettleStartupCopy();
    const std::string before = Content(kept);
    AddSite("до запуска");
    vx::db::HoldFileChecks(true);  // the copy's check held
    ASSERT_TRUE(StartUpCopy());
    AddSite("после запуска");
    // A wait for the check is let go after a while, so that it shows as a
    // failure and not as a test that never ends.
    std::atomic<bool> done = false, waited = false;
    std::thread watchdog([&] {
      for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!done) waited = true;
      vx::db::HoldFileChecks(false);
    });
    c.run();
    done = true;
    const bool keptAsItWas = Content(kept) == before;
    watchdog.join();
    EXPECT_FALSE(waited) << c.what << " waited for the check of the start-up's copy";
    EXPECT_TRUE(keptAsItWas) << "the copy before was replaced by one not yet checked";
    EXPECT_TRUE(BothOpen());
    SettleStartupCopy();
    EXPECT_EQ(Sites(Shared().LocalBase), c.sitesAfter);
    Shared().LocalBase.Execute("DELETE FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ <> 'первый'");
  }
  vx::db::HoldFileChecks(false);
}

TEST_F(Backups, TheMenuCopiesIntoTheChosenFolderAndPutsTheWindowsBack) {
  Connected();
  AddSite("первый");
  ui::MessageBoxScript boxes;
  ui::FolderDialogScript folders;
  const std::string target = folder_ + "/copies";
  folders.Choose(QString::fromStdString(target));
  BackupCommand();
  ASSERT_EQ(folders.Shown().size(), 1u);
  EXPECT_EQ(folders.Shown()[0].prompt, QString::fromUtf8(kBackupFolderTitle));
  EXPECT_TRUE(boxes.Texts().empty());
  {
    Database db = OpenCopy(target + "/Integrity.qdx");
    EXPECT_EQ(Sites(db), 1);
  }
  EXPECT_TRUE(BothOpen());
  EXPECT_EQ(Sites(Shared().LocalBase), 1);
  EXPECT_FALSE(ui::IsFormLoaded("FSplash"));
  EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FMain")));
  EXPECT_TRUE(ui::WindowFrame(ui::FindForm("FTree"))->isVisible());
  EXPECT_TRUE(ui::WindowFrame(ui::FindForm("FSubstrate"))->isVisible());
}

TEST_F(Backups, TheDataFolderIsRefusedHoweverItIsWritten) {
  Connected();
  fs::create_symlink(Dl(), folder_ + "/link");
  const std::vector<std::string> spellings = {Dl(),
                                              Dl() + "/",
                                              Dl() + "/.",
                                              Dl() + "/../DL",
                                              folder_ + "/link",
                                              fs::relative(Dl(), fs::current_path()).string()};
  for (const std::string& folder : spellings) {
    ui::MessageBoxScript boxes;
    const auto before = Shared().IntegrityBase.Shared();
    const BackupResult r = Backup(Shared(), false, folder);
    EXPECT_EQ(r.outcome, BackupOutcome::Refused) << folder;
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromUtf8(kBackupSameFolderText)}) << folder;
    EXPECT_EQ(Shared().IntegrityBase.Shared(), before) << folder << ": nothing is closed";
  }
  EXPECT_FALSE(fs::exists(Dl() + "/Integrity.qdx.part"));
}

TEST_F(Backups, ACancelledFolderDialogShowsNothingAndClosesNothing) {
  Connected();
  ui::MessageBoxScript boxes;
  ui::FolderDialogScript folders;
  folders.Cancel();
  const auto before = Shared().IntegrityBase.Shared();
  BackupCommand();
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(Shared().IntegrityBase.Shared(), before);
}

TEST_F(Backups, AnExistingCopyIsReplacedOnlyOnOkAndACancelSaysNothingMore) {
  Connected();
  const std::string target = folder_ + "/copies";
  fs::create_directories(target);
  struct Case {
    int answer;
    bool replaced;
  };
  for (const Case& c : {Case{ui::vbCancel, false}, Case{ui::vbOK, true}}) {
    std::ofstream(target + "/Integrity.qdx") << "an older copy";
    ui::MessageBoxScript boxes;
    boxes.Answer(c.answer);
    ui::FolderDialogScript folders;
    folders.Choose(QString::fromStdString(target));
    BackupCommand();
    const QString question = QStringLiteral("Файл '") + QString::fromStdString(target + "/Integrity.qdx") +
                             QStringLiteral("' уже существует! Заменить существующий файл?");
    // Cancel is the user's own choice: nothing more is said after it.
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{question}) << c.answer;
    EXPECT_EQ(Content(target + "/Integrity.qdx") == "an older copy", !c.replaced) << c.answer;
    EXPECT_TRUE(BothOpen());
  }
}

TEST_F(Backups, ACopyThatCannotBeMadeIsReportedAsNotMade) {
  Connected();
  ui::MessageBoxScript boxes;
  ui::FolderDialogScript folders;
  const std::string target = folder_ + "/missing/deeper";  // parent missing: one level only is made
  folders.Choose(QString::fromStdString(target));
  BackupCommand();
  // The folder that is not there is the reason the copy gives.
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{notMade + QStringLiteral(" Папка, файл или устройство не найдены.")});
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(BothOpen());
  EXPECT_FALSE(BackupDatabase(true, target));
}

// A copy the disk refuses says why it was not made: each failure of the
// file's flush, close and rename (the copy's bytes are the engine's), and
// every write of the engine refused in turn, as a disk without room refuses
// it. The connections are open again after each. A failure of a file the
// copy writes beside it (its list of copies) does not stop the copy: each
// run of the step is failed in turn, and the copy is either made and says
// nothing, or not made and says why.
TEST_F(Backups, ACopyTheDiskRefusesSaysWhyItWasNotMade) {
  Connected();
  AddSite("первый");
  const std::string target = folder_ + "/copies";
  const auto backUp = [&] {
    ui::MessageBoxScript boxes;
    ui::FolderDialogScript folders;
    folders.Choose(QString::fromStdString(target));
    BackupCommand();
    return boxes.Texts();
  };
  for (const vx::testing::DiskFailure& f : vx::testing::DiskFailures()) {
    if (f.step == vx::app::WriteStep::Open || f.step == vx::app::WriteStep::Write) continue;
    bool told = false;
    for (int nth = 1; nth <= 8; ++nth) {
      SCOPED_TRACE(std::string(f.what) + ", run " + std::to_string(nth));
      fs::remove_all(target);
      vx::app::SetWriteFault(vx::app::WriteFault{f.step, nth, f.error});
      const std::vector<QString> shown = backUp();
      vx::app::SetWriteFault(std::nullopt);
      const bool made = fs::exists(target + "/Integrity.qdx");
      if (made) {
        EXPECT_EQ(shown, std::vector<QString>{});
      } else {
        told = true;
        EXPECT_EQ(shown, std::vector<QString>{notMade + QStringLiteral(" ") + QString::fromUtf8(f.reason)});
      }
      // Nothing of the copy stays listed, and no list is left half written.
      const std::string list = vx::db::CopiesListPath(DataPath());
      EXPECT_FALSE(fs::exists(list));
      EXPECT_FALSE(fs::exists(vx::app::SaveFile::TempPath(list)));
      EXPECT_TRUE(BothOpen());
    }
    EXPECT_TRUE(told) << f.what << ": no run of the step was the copy's";
  }
  vx::testing::StopFailingWrites();
  fs::remove_all(target);
  ASSERT_TRUE(backUp().empty());
  const long writes = vx::testing::WritesCounted();
  long refused = 0;
  for (const long n : testing::FailurePoints(writes)) {
    SCOPED_TRACE("failing from write " + std::to_string(n));
    fs::remove_all(target);
    std::vector<QString> shown;
    {
      vx::testing::FailingWrites full(n);
      shown = backUp();
      if (!vx::testing::WriteFailed()) break;
    }
    if (fs::exists(target + "/Integrity.qdx")) continue;  // refused after the copy was in place
    ++refused;
    // A write without room, or a flush or truncation the disk failed.
    EXPECT_TRUE(shown == std::vector<QString>{notMade + QStringLiteral(" Недостаточно места на диске.")} ||
                shown == std::vector<QString>{notMade + QStringLiteral(" Ошибка диска или сети.")})
        << ::testing::PrintToString(shown);
    EXPECT_TRUE(BothOpen());
  }
  EXPECT_GT(refused, 0);
}

// The start-up's 3356 message for the data file, as a held file shows it.
QString HeldMessage(const std::string& dataPath) {
  return ConnectFailureAction(vx::db::err::ExclusivelyLocked, "", dataPath).text;
}

TEST_F(Backups, AFileAnotherProgramHoldsIsNotCopiedAndWhatItCommittedIsInTheNextCopy) {
  Connected();
  const std::string target = folder_ + "/copies";
  const std::string copy = target + "/Integrity.qdx";
  ui::MessageBoxScript boxes;
  ui::FolderDialogScript folders;
  {
    // Another program holds the data file with committed rows in its log.
    Database other = Database::Open(DataPath(), false, false, vx::fixtures::ShippedConnect());
    other.BeginTrans();
    for (int i = 0; i < 200; ++i) other.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {std::to_string(i)});
    other.CommitTrans();
    folders.Choose(QString::fromStdString(target));
    BackupCommand();
    EXPECT_FALSE(fs::exists(copy));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], HeldMessage(DataPath()));
    EXPECT_EQ(boxes.Shown()[0].title, QStringLiteral("Ошибка системы"));
    EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
    EXPECT_TRUE(BothOpen());
  }
  folders.Choose(QString::fromStdString(target));
  BackupCommand();
  Database db = OpenCopy(copy);
  EXPECT_EQ(Sites(db), 200);
}

// The start-up's copy is taken from the program's own connection, so it
// holds every row committed before it, in the log or not.
TEST_F(Backups, TheStartUpCopyHoldsWhatWasCommittedInTheLog) {
  Connected();
  Database other = Database::Open(DataPath(), false, false, vx::fixtures::ShippedConnect());
  other.BeginTrans();
  for (int i = 0; i < 200; ++i) other.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {std::to_string(i)});
  other.CommitTrans();
  EXPECT_TRUE(SilentStartupBackup());
  Database db = OpenCopy(Dl() + "/Reserv/Integrity.qdx");
  EXPECT_EQ(Sites(db), 200);
}

TEST_F(Backups, WithoutDatabaseFilesNothingHappens) {
  ui::MessageBoxScript boxes;
  ui::FolderDialogScript folders;
  EXPECT_FALSE(BackupDatabase(false, ""));
  EXPECT_FALSE(SilentStartupBackup());
  EXPECT_TRUE(folders.Shown().empty());
  EXPECT_TRUE(boxes.Texts().empty());
}

// The roll-back on a program that has really started.
class Rollback : public testing::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
    vx::fixtures::MakeDataFile(DataPath(), 210);
    StartupHooks hooks;
    hooks.silentBackup = [] { SilentStartupBackup(); };
    startup_ = std::make_unique<Startup>(Shared(), folder_, hooks);
    startup_->SetInstanceLockPath(folder_ + "/instance.lock");
    ui::MessageBoxScript quiet;
    ASSERT_TRUE(startup_->Main());
    ASSERT_TRUE(quiet.Texts().empty());
  }
  RollbackOutcome Run(int answer, ui::MessageBoxScript& boxes) {
    boxes.Answer(answer);
    return RollbackCommand(Shared(), [this] {
      ++mains_;
      startup_->Main();
    });
  }
  const QString warning = QStringLiteral(
      "Внимание!\nВсе изменения, сделанные во время этого сеанса работы (с момента последнего запуска "
      "программы), будут утеряны!\nПродолжить выполнение?");
  std::unique_ptr<Startup> startup_;
  int mains_ = 0;
};

TEST_F(Rollback, RestoresTheStartUpCopyAndStartsAgain) {
  ASSERT_TRUE(fs::exists(Dl() + "/Reserv/Integrity.qdx"));
  AddSite("после запуска");
  ui::MessageBoxScript boxes;
  EXPECT_EQ(Run(ui::vbYes, boxes), RollbackOutcome::Restored);
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{warning, QString::fromUtf8(kRollbackDoneText)}));
  EXPECT_EQ(mains_, 1);
  EXPECT_TRUE(BothOpen());
  EXPECT_EQ(Sites(Shared().LocalBase), 0);
  AddSite("снова");  // the program goes on
  EXPECT_EQ(Sites(Shared().IntegrityBase), 1);
}

TEST_F(Rollback, WithoutACopyItSaysSoAndTheProgramStaysUsable) {
  fs::remove(Dl() + "/Reserv/Integrity.qdx");
  AddSite("после запуска");
  ui::MessageBoxScript boxes;
  EXPECT_EQ(Run(ui::vbYes, boxes), RollbackOutcome::NoCopy);
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{warning, QString::fromUtf8(kRollbackNoCopyText)}));
  EXPECT_EQ(mains_, 0);
  EXPECT_TRUE(BothOpen());
  EXPECT_EQ(Sites(Shared().LocalBase), 1);
  AddSite("дальше");
  EXPECT_EQ(Sites(Shared().LocalBase), 2);
}

TEST_F(Rollback, AFileAnotherProgramHoldsIsNotReplaced) {
  AddSite("после запуска");
  Database other = Database::Open(DataPath(), false, false, vx::fixtures::ShippedConnect());
  other.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('чужой')");
  ui::MessageBoxScript boxes;
  EXPECT_EQ(Run(ui::vbYes, boxes), RollbackOutcome::Failed);
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{warning, HeldMessage(DataPath())}));
  EXPECT_EQ(mains_, 0);
  EXPECT_TRUE(BothOpen());
  EXPECT_EQ(Sites(other), 2);
  other.Close();
  EXPECT_EQ(Sites(Shared().IntegrityBase), 2);
}

// A copy that the disk will not let take the data file's place leaves the
// data file as it was, and the user learns that the roll-back was not made
// and why.
TEST_F(Rollback, ACopyTheDiskRefusesIsNotPutBackAndTheUserIsToldWhy) {
  AddSite("после запуска");
  for (const vx::testing::DiskFailure& f : vx::testing::DiskFailures()) {
    SCOPED_TRACE(f.what);
    const std::string before = Content(DataPath());
    ui::MessageBoxScript boxes;
    // The data file's lock file is the first file the roll-back opens to
    // write; the copy's own file comes next.
    vx::app::SetWriteFault(vx::app::WriteFault{f.step, f.step == vx::app::WriteStep::Open ? 2 : 1, f.error});
    EXPECT_EQ(Run(ui::vbYes, boxes), RollbackOutcome::Failed);
    vx::app::SetWriteFault(std::nullopt);
    EXPECT_EQ(boxes.Texts(), (std::vector<QString>{warning, QString::fromUtf8(kRollbackNotDoneText) +
                                                                QStringLiteral(" ") + QString::fromUtf8(f.reason)}));
    EXPECT_EQ(mains_, 0);
    EXPECT_TRUE(BothOpen());
    EXPECT_EQ(Sites(Shared().IntegrityBase), 1);
    EXPECT_FALSE(fs::exists(DataPath() + ".part"));
  }
}

TEST_F(Rollback, AnswerNoChangesNothing) {
  AddSite("после запуска");
  ui::MessageBoxScript boxes;
  const auto before = Shared().IntegrityBase.Shared();
  EXPECT_EQ(Run(ui::vbNo, boxes), RollbackOutcome::Declined);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{warning});
  EXPECT_EQ(Shared().IntegrityBase.Shared(), before);
  EXPECT_EQ(Sites(Shared().LocalBase), 1);
}

// The four database commands of the main window, offered through the
// command registry.
TEST_F(Backups, TheFourCommandsAreRegisteredForTheirMenuItems) {
  Connected();
  CommandRegistry commands;
  ui::FileDialog dialog;
  int closed = 0, mains = 0, connects = 0;
  RegisterDatabaseCommands(commands, {.runMain = [&] { ++mains; },
                                      .connectDatabase = [&] { ++connects; },
                                      .closeChildForms = [&] { ++closed; },
                                      .fileDialog = [&] { return &dialog; }});
  namespace command = model::command;
  EXPECT_EQ(commands.Commands(), (std::vector<model::CommandId>{command::ImportData, command::BackupDatabase,
                                                                command::CompactDatabase, command::RollBack}));
  auto run = [&](model::CommandId id) { (*commands.Find(id))(); };
  ui::MessageBoxScript boxes;
  ui::FolderDialogScript folders;
  ui::FileDialogScript files;
  folders.Cancel();
  run(command::BackupDatabase);  // cancelled: nothing shown
  files.Cancel();
  run(command::ImportData);  // cancelled: nothing shown
  boxes.Answer(ui::vbNo);
  run(command::RollBack);  // the warning, declined
  run(command::CompactDatabase);
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_GE(closed, 2);
  EXPECT_EQ(mains + connects, 0);
  EXPECT_TRUE(BothOpen());
  SetChildFormsCloser(nullptr);
}

}  // namespace
}  // namespace vx::core
