// A data file with a damaged page at start-up, the start-up's copy of the
// last start still in DL/Reserv: the damaged file never takes that copy's
// place, the user is told that the file is damaged and that the roll-back
// can go back to the copy, and the roll-back does. A damage the start-up
// meets is named from the first box on; a file the start-up is about to
// write (the reference schema) is not written when damaged; and another
// program's SQLite file, or a file of this program's kind that is not this
// data file, is refused as it is, nothing written to it or made beside it. A
// backup into a chosen folder is checked as the start-up's copy is.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/compaction.h"
#include "core/connect_failures.h"
#include "core/legacy_import.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "damaged_pages.h"
#include "fixtures/data_files.h"
#include "legacy_fixture.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "program_start_fixture.h"
#include "startup_fixture.h"
#include "support/print_qstring.h"
#include "tree/ftree.h"
#include "write_sweep.h"

// Texts read in a failure's report.

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::MenuEnabled;

using testing::Damage;
using testing::LeafPage;

std::string Bytes(const std::string& path) { return testing::FileBytes(path); }

constexpr int kSites = 400;

// The program's start (testing::ProgramStart) on a folder whose data file
// holds rows in the tables the damage is put in.
class DamagedDataFile : public testing::ProgramStart {
 protected:
  // A data file of `version` whose sites, journal, keys and zones fill
  // several pages each, and the shipped front end.
  void Fill(int version = 210, bool referenceModel = true) {
    MakeFilledDataFile(kSites, 3000, version, {.referenceModel = referenceModel});
  }
  long SitesInDataFile() { return std::stol(testing::RawFile(DataPath()).Lines("SELECT Count(*) FROM ОБЪЕКТ")); }

  // The box of a file that is no data file of this program, for `cause`.
  QString NotADataFile(const char* cause) const {
    return QStringLiteral("Файл '") + QString::fromStdString(DataPath()) +
           QStringLiteral("' не является файлом базы данных АРМ Администратора: ") + QString::fromUtf8(cause) +
           QStringLiteral(".");
  }
};

const QString kDamagedKept =
    QString::fromUtf8(kDamagedDataFileText) + QStringLiteral(" ") + QString::fromUtf8(kKeptCopyText);
const QString kRollbackWarning = QStringLiteral(
    "Внимание!\nВсе изменения, сделанные во время этого сеанса работы (с момента последнего запуска программы), "
    "будут утеряны!\nПродолжить выполнение?");

TEST_F(DamagedDataFile, NeverReplacesTheLastGoodCopyAndTheRollBackRestoresIt) {
  struct Case {
    const char* what;
    const char* btree;  // whose leaf page is damaged
    bool readAtStart;   // the tree reads it: the start fails there
  };
  const Case cases[] = {
      {"a table of events the start-up does not read", "Journal", false},
      {"an index the start-up does not read", "КЛЮЧИ.КОД_ПРИБОРА", false},
      {"the table of sites the tree reads", "ОБЪЕКТ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill();
    ASSERT_TRUE(Start().empty());
    Closed();
    const std::string good = Bytes(CopyPath());
    ASSERT_EQ(testing::IntegrityCheck(CopyPath()), "ok|\n");
    Damage(DataPath(), LeafPage(DataPath(), c.btree));
    ASSERT_NE(testing::IntegrityCheck(DataPath()), "ok|\n");

    // One box, whoever meets the damage first (the tree, the copy's check).
    EXPECT_EQ(Start(1), std::vector<QString>{kDamagedKept});
    EXPECT_TRUE(Bytes(CopyPath()) == good) << "the damaged file replaced the last good copy";
    EXPECT_FALSE(fs::exists(CopyPath() + ".part"));
    // The roll-back is at hand however the start ended.
    EXPECT_TRUE(MenuEnabled("MService"));
    EXPECT_EQ(MenuEnabled("MFindComponent"), !c.readAtStart);

    EXPECT_EQ(RollBack(), (std::vector<QString>{kRollbackWarning, QString::fromUtf8(kRollbackDoneText)}));
    Closed();
    EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
    EXPECT_EQ(SitesInDataFile(), kSites);
    EXPECT_EQ(testing::IntegrityCheck(CopyPath()), "ok|\n");
  }
}

// Damage met by the version check itself (in the page of PCNDB): named
// once as damage, before anything is written to the file, with Сервис
// enabled so that the roll-back restores the copy of the last start.
TEST_F(DamagedDataFile, DamageTheVersionCheckMeetsIsNamedOnceAndTheRollBackRestoresTheCopy) {
  Fill();
  ASSERT_TRUE(Start().empty());
  Closed();
  const std::string good = Bytes(CopyPath());
  Damage(DataPath(), LeafPage(DataPath(), "PCNDB"));
  const std::string damaged = Bytes(DataPath());
  ASSERT_EQ(testing::SideFiles(DataPath()), std::vector<std::string>{});
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    EXPECT_EQ(Start(), std::vector<QString>{kDamagedKept});
    EXPECT_TRUE(MenuEnabled("MService"));
    EXPECT_FALSE(MenuEnabled("MFindComponent"));
    EXPECT_TRUE(Bytes(DataPath()) == damaged) << "the start-up wrote into the damaged file";
    EXPECT_TRUE(Bytes(CopyPath()) == good);
    if (start == 2) break;
    Closed();
    EXPECT_EQ(testing::SideFiles(DataPath()), std::vector<std::string>{});
  }
  // The compaction from Сервис meanwhile: told as damage, nothing compacted,
  // and the menus of the data stay as the start left them, though the
  // progress window, as the program's does, unlocks every menu as it goes.
  struct UnlockingSplash : QWidget, ui::FormEvents {
    void FormUnload() override {
      if (QWidget* main = ui::FindForm(QStringLiteral("FMain")))
        for (QAction* menu : main->findChildren<QAction*>()) menu->setEnabled(true);
    }
  };
  ui::RegisterForm("FSplash", [] { return new UnlockingSplash; });
  {
    ui::MessageBoxScript boxes;
    CompressCommand();
    EXPECT_EQ(
        boxes.Texts(),
        std::vector<QString>{QStringLiteral("Файл базы данных '") + QString::fromStdString(DataPath()) +
                             QStringLiteral("' поврежден! Сжатие невозможно. ") + QString::fromUtf8(kKeptCopyText)});
  }
  EXPECT_TRUE(Bytes(DataPath()) == damaged);
  EXPECT_TRUE(MenuEnabled("MService"));
  EXPECT_FALSE(MenuEnabled("MFindComponent"));
  EXPECT_FALSE(MenuEnabled("MJournalGroup"));

  EXPECT_EQ(RollBack(), (std::vector<QString>{kRollbackWarning, QString::fromUtf8(kRollbackDoneText)}));
  EXPECT_TRUE(MenuEnabled("MFindComponent")) << "the start after the roll-back got through";
  Closed();
  EXPECT_EQ(testing::IntegrityCheck(DataPath()), "ok|\n");
  EXPECT_EQ(SitesInDataFile(), kSites);
}

// A file of this program's own kind that is not this installation's data
// file, found where the data file should be, without a log (as a copy is
// made): refused for what it is, once, and byte for byte as it was, nothing
// left beside it. The log mode is not written into its header before its
// password, version and tables are known.
TEST_F(DamagedDataFile, AFileOfOurKindThatIsNotThisDataFileIsRefusedUntouched) {
  const QString openFailed = QStringLiteral("Ошибка открытия базы данных! \n");
  struct Case {
    const char* what;
    std::function<void()> make;
    QString told;
  };
  const std::vector<Case> cases = {
      {"another installation's copy (another password)",
       [this] {
         Fill();
         testing::RawExec(DataPath(), "UPDATE vx_password SET hash = randomblob(32)");
       },
       openFailed + QStringLiteral("Недопустимый пароль.")},
      {"a data file of a version this program does not take",
       [this] {
         Fill();
         testing::RawExec(DataPath(), "UPDATE PCNDB SET dbver = 211");
       },
       QStringLiteral("Неправильная версия базы данных!")},
      {"the front end",
       [this] {
         vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
         vx::fixtures::CopyShipped("LocalBase.qdx", DataPath());
       },
       NotADataFile("в нем нет таблицы 'PCNDB'")},
      {"a version-1.0.2 file",
       [this] {
         vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
         fs::remove(DataPath());
         testing::MakeLegacyFile(DataPath()).Close();
       },
       NotADataFile("в нем нет таблицы 'PCNDB'")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    testing::RawExec(DataPath(), "PRAGMA journal_mode = DELETE");
    const std::string before = Bytes(DataPath());
    EXPECT_EQ(Start(), std::vector<QString>{c.told});
    EXPECT_FALSE(MenuEnabled("MService"));
    Closed();
    EXPECT_TRUE(Bytes(DataPath()) == before) << "the file was changed";
    EXPECT_EQ(testing::SideFiles(DataPath()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(CopyPath()));
  }
}

// A backup into a folder the user chooses is checked as the start-up's
// copy is: a damaged data file replaces no copy there, the user is told that
// the file is damaged and where the way back is.
TEST_F(DamagedDataFile, ABackupOfADamagedFileReplacesNoCopyAndSaysWhy) {
  Fill();
  ASSERT_TRUE(Start().empty());
  const std::string chosen = folder_ + "/copies";
  const auto backUp = [&] {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbOK);  // replace the copy that is there
    ui::FolderDialogScript folders;
    folders.Choose(QString::fromStdString(chosen));
    BackupCommand();
    return boxes.Texts();
  };
  ASSERT_TRUE(backUp().empty());
  Closed();
  const std::string good = Bytes(chosen + "/Integrity.qdx");
  ASSERT_EQ(testing::IntegrityCheck(chosen + "/Integrity.qdx"), "ok|\n");
  Damage(DataPath(), LeafPage(DataPath(), "Journal"));
  ASSERT_EQ(Start(1), std::vector<QString>{kDamagedKept});

  const QString question = QStringLiteral("Файл '") + QString::fromStdString(chosen + "/Integrity.qdx") +
                           QStringLiteral("' уже существует! Заменить существующий файл?");
  EXPECT_EQ(backUp(), (std::vector<QString>{
                          question, QString::fromUtf8(kBackupNotMadeText) + QStringLiteral(" ") + kDamagedKept}));
  EXPECT_TRUE(Bytes(chosen + "/Integrity.qdx") == good) << "the damaged file replaced the good copy";
  EXPECT_FALSE(fs::exists(chosen + "/Integrity.qdx.part"));
  EXPECT_TRUE(Shared().IntegrityBase.IsOpen() && Shared().LocalBase.IsOpen());
}

// A file whose reference schema the start-up would sync (written by an
// older program, or new to this one) and a file it would upgrade: when
// damaged where the sync does not read, nothing is written into them, the
// user is told, and the copy of the last start stays.
TEST_F(DamagedDataFile, GetsNothingWrittenIntoItBeforeItsDamageIsMet) {
  struct Case {
    const char* what;
    int version;
    bool referenceModel;
  };
  for (const Case& c :
       {Case{"a file without the reference model", 210, false}, Case{"a file of version 209", 209, true}}) {
    SCOPED_TRACE(c.what);
    Fill(c.version, c.referenceModel);
    fs::create_directories(Dl() + "/Reserv");
    vx::fixtures::MakeDataFile(CopyPath(), 210);
    const std::string kept = Bytes(CopyPath());
    Damage(DataPath(), LeafPage(DataPath(), "Journal"));
    const std::string damaged = Bytes(DataPath());
    EXPECT_EQ(Start(), std::vector<QString>{kDamagedKept});
    Closed();
    EXPECT_TRUE(Bytes(DataPath()) == damaged) << "the start-up wrote into the damaged file";
    EXPECT_FALSE(fs::exists(DataPath() + "-wal"));
    EXPECT_TRUE(Bytes(CopyPath()) == kept);
  }
}

// Another program's SQLite file where the data file should be: refused once,
// as no data file of this program, byte for byte as it was, and nothing made
// beside it.
TEST_F(DamagedDataFile, AnotherProgramsDatabaseIsRefusedUntouched) {
  vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DataPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE PCNDB (dbver INTEGER); INSERT INTO PCNDB VALUES (210); "
                           "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('чужие данные')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string before = Bytes(DataPath());
  EXPECT_EQ(Start(), std::vector<QString>{NotADataFile("это база данных другой программы")});
  Closed();
  EXPECT_TRUE(Bytes(DataPath()) == before) << "the other program's file was changed";
  for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(DataPath() + side)) << side;
  EXPECT_FALSE(fs::exists(CopyPath()));
}

}  // namespace
}  // namespace vx::core
