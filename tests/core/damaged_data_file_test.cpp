// A data file with a damaged page at start-up, the start-up's copy of the
// last start still in DL/Reserv: the damaged file never takes that copy's
// place, the user is told that the file is damaged and that the roll-back
// can go back to the copy, and the roll-back does. A damage the start-up
// meets is named from the first box on; a file the start-up is about to
// write (the reference schema) is not written when damaged; and another
// program's SQLite file is refused as it is, nothing written to it or made
// beside it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/connect_failures.h"
#include "core/legacy_import.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "fixtures/data_files.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "startup_fixture.h"
#include "tree/ftree.h"
#include "write_sweep.h"

// Texts read in a failure's report.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::MakeMainWindow;
using testing::MenuEnabled;
using vx::db::Database;

std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::size_t PageSize(const std::string& file) {
  const auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(file.at(at)); };
  const std::size_t size = static_cast<std::size_t>(u8(16) << 8 | u8(17));
  return size == 1 ? 65536 : size;
}

// The number of a leaf page of the b-tree of the table or index `name`: the
// rightmost one, reached through each interior page's last child.
long LeafPage(const std::string& path, const std::string& name) {
  long page = 0;
  {
    testing::RawFile f(path);
    page = std::stol(f.Lines("SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'"));
  }
  const std::string file = Bytes(path);
  const auto u8 = [&](std::size_t at) { return static_cast<unsigned long>(static_cast<unsigned char>(file.at(at))); };
  for (;;) {
    const std::size_t start = static_cast<std::size_t>(page - 1) * PageSize(file) + (page == 1 ? 100 : 0);
    if (u8(start) == 0x0D || u8(start) == 0x0A) return page;
    page = static_cast<long>(u8(start + 8) << 24 | u8(start + 9) << 16 | u8(start + 10) << 8 | u8(start + 11));
  }
}

// Overwrites the head of a page, as a disk that lost a sector leaves it.
void Damage(const std::string& path, long page) {
  const std::size_t size = PageSize(Bytes(path));
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(static_cast<std::size_t>(page - 1) * size));
  const std::string junk(64, '\xA5');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

constexpr int kSites = 400;

class DamagedDataFile : public testing::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    ui::RegisterForm("FMain", MakeMainWindow);
    vx::tree::RegisterTreeForm();
  }
  void TearDown() override {
    Closed();
    startup_.reset();
    ProgramFolder::TearDown();
  }
  std::string CopyPath() const { return Dl() + "/Reserv/Integrity.qdx"; }

  // A data file of `version` whose sites, journal, keys and zones fill
  // several pages each, and the shipped front end.
  void Fill(int version = 210, bool referenceModel = true) {
    vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
    vx::fixtures::MakeDataFile(DataPath(), version, {.referenceModel = referenceModel});
    Database db = Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
    db.BeginTrans();
    for (int i = 1; i <= kSites; ++i)
      db.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (?, ?)",
                 {i, "Объект номер " + std::to_string(i)});
    for (int i = 1; i <= 3000; ++i) {
      db.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
                 {i % 7, i % 11, "Событие " + std::to_string(i), "Текст " + std::to_string(i)});
      db.Execute("INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES (?, ?, ?, ?)",
                 {1 + i % kSites, 10000 + i, i, std::to_string(1000000 + i)});
    }
    db.CommitTrans();
  }
  // A start of the program as app/ventrix.cpp makes it, the tree built;
  // then its event loop runs (a bounded while) until the copy's thread is
  // done and, when `told` is given, until that many boxes were shown:
  // the user is told while the program runs, not only when something waits
  // for the copy. The messages it showed.
  std::vector<QString> Start(std::size_t told = 0) {
    Closed();
    StartupHooks hooks;
    hooks.offerLegacyImport = [] { OfferLegacyImport(Shared(), ProgramConnect(Shared().DataFolder)); };
    hooks.copyAhead = [] { BeginStartupCopyAhead(); };
    hooks.dropCopyAhead = [] { DropStartupCopyAhead(); };
    hooks.silentBackup = [] { BeginSilentStartupBackup(); };
    hooks.finishSilentBackup = [] { FinishSilentStartupBackup(); };
    hooks.loadTree = [] { vx::tree::LoadComponentTree(); };
    startup_ = std::make_unique<Startup>(Shared(), folder_, hooks);
    startup_->SetInstanceLockPath(folder_ + "/instance.lock");
    ui::MessageBoxScript boxes;
    startup_->Main();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((fs::exists(CopyPath() + ".part") || boxes.Texts().size() < told) &&
           std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::vector<QString> shown = boxes.Texts();
    SettleStartupCopy();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Texts(), shown) << "told only once the copy was waited for";
    return shown;
  }
  void Closed() {
    SettleStartupCopy();
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
  }
  // The roll-back as the user runs it from Сервис; the messages shown.
  std::vector<QString> RollBack() {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbYes);
    RollbackCommand(Shared(), [this] { startup_->Main(); });
    QCoreApplication::processEvents();
    return boxes.Texts();
  }
  long SitesInDataFile() { return std::stol(testing::RawFile(DataPath()).Lines("SELECT Count(*) FROM ОБЪЕКТ")); }

  std::unique_ptr<Startup> startup_;
};

const QString kOpenFailed =
    QStringLiteral("Ошибка открытия базы данных! \n") + QStringLiteral("Нераспознаваемый формат базы данных.");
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

    const std::vector<QString> shown = Start(c.readAtStart ? 2 : 1);
    const std::vector<QString> told =
        c.readAtStart ? std::vector<QString>{kOpenFailed, kDamagedKept} : std::vector<QString>{kDamagedKept};
    EXPECT_EQ(shown, told);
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

// Damage met by the version check itself: every box of it names the damage,
// the first one too, and DL/Reserv keeps its copy.
TEST_F(DamagedDataFile, DamageTheStartUpMeetsIsNamedFromTheFirstBox) {
  Fill();
  ASSERT_TRUE(Start().empty());
  Closed();
  const std::string good = Bytes(CopyPath());
  Damage(DataPath(), LeafPage(DataPath(), "PCNDB"));
  const std::vector<QString> shown = Start();
  ASSERT_FALSE(shown.empty());
  for (const QString& text : shown) EXPECT_EQ(text, kOpenFailed);
  EXPECT_TRUE(Bytes(CopyPath()) == good);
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

// Another program's SQLite file where the data file should be: refused with
// the message for a file of an unknown format, byte for byte as it was, and
// nothing made beside it.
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
  const std::vector<QString> shown = Start();
  ASSERT_FALSE(shown.empty());
  for (const QString& text : shown)
    EXPECT_EQ(text, QStringLiteral("Ошибка открытия базы данных! \nНераспознаваемый формат базы данных '") +
                        QString::fromStdString(DataPath()) + QStringLiteral("'."));
  Closed();
  EXPECT_TRUE(Bytes(DataPath()) == before) << "the other program's file was changed";
  for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(DataPath() + side)) << side;
  EXPECT_FALSE(fs::exists(CopyPath()));
}

}  // namespace
}  // namespace vx::core
