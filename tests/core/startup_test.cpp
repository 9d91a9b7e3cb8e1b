// The start-up on a program folder of its own: Main and ConnectDatabase with
// stand-ins for the main window and the progress window, the messages read
// back from the message-box script. Each case states what the user sees and
// where the start-up ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/backup.h"
#include "core/relink.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "core/upgrade.h"
#include "fixtures/data_files.h"
#include "fixtures/data_snapshot.h"
#include "fixtures/index_agreement.h"
#include "fixtures/recording_progress.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "startup_fixture.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;

using testing::MakeMainWindow;
using testing::MenuEnabled;

// Gives each test a fresh temporary program folder holding DL/LocalBase.qdx copied from the
// shipped front end. The shared state is reset on entry and exit, and the start-up creates FMain
// and FSplash through the registered factories. Tests that run one start read the boxes it showed
// from boxes_; tests that loop over cases open a MessageBoxScript of their own for each case.
class StartupTest : public ::testing::Test {
 public:
  // The directory check comes first because every later step writes into that directory. The forms
  // are registered before any Startup is made, so Main finds the factories already in place.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Shared().Reset();
    ui::RegisterForm("FMain", MakeMainWindow);
    // A progress window that records what the relinking shows.
    ui::RegisterForm("FSplash", [this] { return new vx::fixtures::RecordingProgressWindow(progress_); });
    // folder_ must be set before Dl() is called, because Dl() and DataPath() are built from it.
    folder_ = dir_.path().toStdString();
    fs::create_directories(Dl());
    vx::fixtures::CopyShipped("LocalBase.qdx", Dl() + "/LocalBase.qdx");
  }
  // Both connections are closed before the forms are unloaded and the state is reset. FSplash is
  // then registered again with a plain QWidget factory, because the recording factory captures
  // this fixture's progress_, and any later creation would otherwise write into a destroyed
  // object.
  void TearDown() override {
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
    Shared().Reset();
    ui::RegisterForm("FSplash", [] { return new QWidget; });  // the record goes with this test
  }
  // For a folder "/tmp/a", Dl() gives "/tmp/a/DL" and DataPath() gives "/tmp/a/DL/Integrity.qdx".
  std::string Dl() const { return folder_ + "/DL"; }
  std::string DataPath() const { return Dl() + "/Integrity.qdx"; }
  // A start-up of this folder with its own instance lock.
  std::unique_ptr<Startup> MakeStartup(StartupHooks hooks = {}) {
    // The lock file sits inside the temporary folder, so separate tests never refuse each other.
    // The second-instance test reuses the same path on purpose to provoke the refusal.
    auto s = std::make_unique<Startup>(Shared(), folder_, std::move(hooks));
    s->SetInstanceLockPath(folder_ + "/instance.lock");
    return s;
  }
  // This check and DataMenusDisabled are not negations of each other: if the three menus disagree,
  // both return false, so each expectation demands that all three agree.
  bool DataMenusEnabled() {
    return MenuEnabled("MService") && MenuEnabled("MFindComponent") && MenuEnabled("MJournalGroup");
  }
  bool DataMenusDisabled() {
    return !MenuEnabled("MService") && !MenuEnabled("MFindComponent") && !MenuEnabled("MJournalGroup");
  }
  // Reads the whole file as raw bytes. For a missing file the stream fails and the result is an
  // empty string.
  static std::string Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  QTemporaryDir dir_;
  std::string folder_;
  vx::fixtures::ProgressRecord progress_;
  ui::MessageBoxScript boxes_;
};

// The hooks record their order. The backup hook checks that the file is held exclusively and then
// reopens it the way the start-up continues with it. The tree hook checks that the main window and
// the data menus are still disabled while the tree loads.
TEST_F(StartupTest, AVersion201FileIsUpgradedLinkedAndTheMenusEnabled) {
  vx::fixtures::MakeDataFile(DataPath(), 201);
  std::vector<std::string> order;
  StartupHooks hooks;
  hooks.offerLegacyImport = [&] { order.push_back("import"); };
  hooks.silentBackup = [&] {
    order.push_back("backup");
    EXPECT_TRUE(Shared().IntegrityBase.Exclusive());
    Shared().IntegrityBase.Close();
    Shared().IntegrityBase = Database::Open(DataPath(), false, false, vx::fixtures::ShippedConnect());
  };
  hooks.loadTree = [&] {
    order.push_back("tree");
    EXPECT_FALSE(ui::WindowEnabled(ui::FindForm("FMain"))) << "the tree is built with the main window disabled";
    EXPECT_TRUE(DataMenusDisabled());
  };
  auto startup = MakeStartup(hooks);
  EXPECT_TRUE(startup->Main());
  // gtest evaluates the streamed message only when the expectation fails, so front() is never
  // called on an empty list.
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_EQ(order, (std::vector<std::string>{"import", "backup", "tree"}));
  EXPECT_TRUE(DataMenusEnabled());
  EXPECT_TRUE(MenuEnabled("MFile"));
  EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FMain")));
  EXPECT_FALSE(ui::IsFormLoaded("FSplash")) << "the progress window goes after the relinking";
  EXPECT_EQ(Shared().IntegrityPath, DataPath());
  // The 201 file has been upgraded along the chain to 210.
  EXPECT_EQ(ReadSchemaVersion(Shared().IntegrityBase), 210);
  // Every table of the list is reached through a link to this data file.
  long linked = 0;
  // Counts the front end's linked tables and checks that each link's connect string names this
  // data file. The count must equal the number of rows in the Tables list, so no listed table is
  // left unlinked.
  for (const auto& t : Shared().LocalBase.TableDefs())
    if (t.IsLinked()) {
      ++linked;
      EXPECT_NE(t.connect.find("DATABASE=" + DataPath()), std::string::npos) << t.name;
    }
  EXPECT_EQ(linked, Shared().LocalBase.OpenRecordset("SELECT Count(*) FROM Tables")[0].ToLong());
  // The front end's own PCNDB row is brought to the same version as the data file.
  EXPECT_EQ(Shared().LocalBase.OpenRecordset("SELECT dbver FROM PCNDB")[0].ToLong(), 210);
  // The relinking showed one step per table on the progress window.
  EXPECT_EQ(progress_.maximum, linked);
  EXPECT_EQ(static_cast<long>(progress_.steps.size()), linked);
  EXPECT_EQ(progress_.text, kRelinkStepText);
  EXPECT_EQ(progress_.finishes, 1);
}

// With no backup hook, the start-up itself must give up exclusive use. A further open of the same
// file succeeding is what proves this.
TEST_F(StartupTest, WithoutTheBackupTheDataFileIsReopenedShared) {
  vx::fixtures::MakeDataFile(DataPath(), 210);
  auto startup = MakeStartup();
  EXPECT_TRUE(startup->Main());
  EXPECT_TRUE(Shared().IntegrityBase.IsOpen());
  EXPECT_FALSE(Shared().IntegrityBase.Exclusive());
  EXPECT_NO_THROW(Database::Open(DataPath(), false, true, vx::fixtures::ShippedConnect()))
      << "another program may open it now";
  EXPECT_TRUE(DataMenusEnabled());
}

// Starts that end early: the message, its title, and what is left.
TEST_F(StartupTest, EarlyEndsShowTheirMessageAndLeaveTheWindowWithoutTheDataMenus) {
  // Title of each retry box. Its text is checked below for the common prefix.
  const QString retry = QStringLiteral("Ошибка открытия");
  // titles lists the expected boxes in order. pathKept says whether IntegrityPath stays set after
  // the failed start.
  struct Case {
    const char* name;
    std::function<void(StartupTest&)> prepare;
    std::vector<QString> titles;
    QString firstText;  // "" to leave the text unchecked
    bool pathKept;
  };
  const std::vector<Case> cases = {
      {"no data file",
       [](StartupTest&) {},
       {"Ошибка открытия базы данных"},
       "Не найден файл базы данных 'Integrity.qdx'!",
       true},
      // Told once, as the damage it is: another try would read the same
      // file, and the roll-back goes back to the kept copy.
      {"a file that is not a database",
       [](StartupTest& t) { std::ofstream(t.DataPath(), std::ios::binary) << std::string(4096, 'x'); },
       {"Ошибка открытия базы данных"},
       QString::fromUtf8(kDamagedDataFileText) + " " + QString::fromUtf8(kNoKeptCopyText),
       true},
      {"a version outside the chain",
       [](StartupTest& t) {
         // Builds a valid 210 file and then rewrites its version to 200, a number the upgrade
         // chain does not handle.
         vx::fixtures::MakeDataFile(t.DataPath(), 210);
         Database db = Database::Open(t.DataPath(), true, false, vx::fixtures::ShippedConnect());
         db.Execute("UPDATE PCNDB SET dbver=200");
       },
       {"Ошибка открытия базы данных"},
       "Неправильная версия базы данных!",
       true},
      {"an upgrade statement that keeps failing",
       [](StartupTest& t) {
         // Running the U36 statement on the 204 file beforehand makes the upgrade's own run of it
         // fail on every try, which yields three retry boxes.
         vx::fixtures::MakeDataFile(t.DataPath(), 204);
         Database db = Database::Open(t.DataPath(), true, false, vx::fixtures::ShippedConnect());
         db.Execute(std::string(UpgradeStatement("U36")));
       },
       {retry, retry, retry},
       "",
       false},
      {"a front end whose list names a missing table",
       [](StartupTest& t) {
         // A listed table that is absent from the data file makes the relinking fail.
         vx::fixtures::MakeDataFile(t.DataPath(), 210);
         Database front = Database::Open(t.Dl() + "/LocalBase.qdx", false, false, vx::fixtures::ShippedConnect());
         front.Execute("INSERT INTO Tables (TableName) VALUES ('НЕТ_ТАКОЙ')");
       },
       {retry, retry, retry},
       "",
       false},
      {"an empty list of tables",
       [](StartupTest& t) {
         // With no rows in Tables there is nothing to relink, and the start ends with the retry
         // boxes.
         vx::fixtures::MakeDataFile(t.DataPath(), 210);
         Database front = Database::Open(t.Dl() + "/LocalBase.qdx", false, false, vx::fixtures::ShippedConnect());
         front.Execute("DELETE * FROM Tables");
       },
       {retry, retry, retry},
       "",
       false},
  };
  // Every case restores the data file and the front end, because the previous case may have
  // changed either. before captures the file's bytes, or an empty string when there is none, so a
  // case can check that the start wrote nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DataPath());
    vx::fixtures::CopyShipped("LocalBase.qdx", Dl() + "/LocalBase.qdx");
    c.prepare(*this);
    const std::string before = fs::exists(DataPath()) ? Bytes(DataPath()) : "";
    ui::MessageBoxScript boxes;
    bool treeBuilt = false;
    StartupHooks hooks;
    hooks.loadTree = [&] { treeBuilt = true; };
    auto startup = MakeStartup(hooks);
    // Even a failed connection returns true and leaves the program running. Only a missing front
    // end ends it.
    EXPECT_TRUE(startup->Main()) << "the program goes on";
    EXPECT_FALSE(startup->Ended());
    std::vector<QString> titles;
    for (const auto& m : boxes.Shown()) {
      titles.push_back(m.title);
      EXPECT_EQ(m.icon, ui::vbCritical);
    }
    EXPECT_EQ(titles, c.titles);
    // firstText is checked only when the case gives one and at least one box was shown.
    if (!c.firstText.isEmpty() && !boxes.Shown().empty()) {
      EXPECT_EQ(boxes.Shown().front().text, c.firstText);
    }
    // Every retry box starts with the fixed prefix, followed by the underlying error text.
    for (const auto& m : boxes.Shown()) {
      if (m.title == retry) {
        EXPECT_TRUE(m.text.startsWith("Ошибка открытия базы данных! \n")) << m.text.toStdString();
      }
    }
    EXPECT_FALSE(treeBuilt);
    EXPECT_FALSE(ui::IsFormLoaded("FSplash")) << "a progress window left over the main window";
    EXPECT_TRUE(DataMenusDisabled());
    EXPECT_TRUE(MenuEnabled("MFile"));
    EXPECT_TRUE(MenuEnabled("MHelp"));
    // For example, a missing file keeps its path, while a relinking that fails clears it.
    EXPECT_EQ(Shared().IntegrityPath.empty(), !c.pathKept);
    if (std::string(c.name) == "a file that is not a database") {
      EXPECT_EQ(Bytes(DataPath()), before) << "changed";
    }
    // Repeats the TearDown cleanup between cases, then lets pending events run before the next
    // case starts.
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
    QCoreApplication::processEvents();
  }
}

// Two connections from this machine are open, yet the box names the machine only once, and the
// start gives up the file with its path cleared.
TEST_F(StartupTest, AFileHeldByOthersNamesTheirMachineOnce) {
  vx::fixtures::MakeDataFile(DataPath(), 210);
  Database a = Database::Open(DataPath(), false, true, vx::fixtures::ShippedConnect());
  Database b = Database::Open(DataPath(), false, true, vx::fixtures::ShippedConnect());
  auto startup = MakeStartup();
  EXPECT_TRUE(startup->Main());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  const auto& m = boxes_.Shown().front();
  EXPECT_EQ(m.title, QStringLiteral("Ошибка системы"));
  const QString machine = QString::fromStdString(vx::db::MachineName());
  EXPECT_EQ(m.text, QStringLiteral("К базе данных '") + QString::fromStdString(DataPath()) +
                        QStringLiteral("' подключены программы со следующих машин: ") + machine +
                        QStringLiteral(". Указанная база не может быть открыта в монопольном режиме! Закройте все "
                                       "программы, использующие базу и повторите попытку."));
  EXPECT_TRUE(Shared().IntegrityPath.empty());
  EXPECT_TRUE(DataMenusDisabled());
}

// Without the front end, Main returns false, the start ends with a nonzero exit code, and the main
// window is never loaded.
TEST_F(StartupTest, WithoutAFrontEndTheProgramEndsWithAMessage) {
  fs::remove(Dl() + "/LocalBase.qdx");
  auto startup = MakeStartup();
  EXPECT_FALSE(startup->Main());
  EXPECT_TRUE(startup->Ended());
  EXPECT_NE(startup->ExitCode(), 0);
  EXPECT_EQ(boxes_.Texts(), std::vector<QString>{"Не найден файл базы данных 'LocalBase.qdx'!"});
  EXPECT_FALSE(ui::IsFormLoaded("FMain"));
}

// first stays alive and keeps holding the lock. The second start uses its own SharedState, so the
// checks below prove it opened nothing and set no folder before refusing.
TEST_F(StartupTest, ASecondInstanceIsRefusedBeforeAnythingOpens) {
  vx::fixtures::MakeDataFile(DataPath(), 210);
  auto first = MakeStartup();
  ASSERT_TRUE(first->Main());
  SharedState other;
  Startup second(other, folder_);
  second.SetInstanceLockPath(folder_ + "/instance.lock");
  EXPECT_FALSE(second.Main());
  EXPECT_TRUE(second.Ended());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, QStringLiteral("Один экземпляр задачи уже запущен!"));
  EXPECT_EQ(boxes_.Shown()[0].title, QStringLiteral("АРМ Администратора"));
  EXPECT_EQ(boxes_.Shown()[0].icon, ui::vbCritical);
  EXPECT_FALSE(other.LocalBase.IsOpen());
  EXPECT_TRUE(other.DataFolder.empty());
}

// The same Startup object must be able to run Main again after both connections are closed, and it
// must find the already loaded FMain.
TEST_F(StartupTest, TheRollBackRunsMainAgainInTheSameProcess) {
  vx::fixtures::MakeDataFile(DataPath(), 210);
  auto startup = MakeStartup();
  ASSERT_TRUE(startup->Main());
  QWidget* main = ui::FindForm("FMain");
  // The roll-back closes both connections, copies the reserve back, calls Main.
  Shared().IntegrityBase.Close();
  Shared().LocalBase.Close();
  EXPECT_TRUE(startup->Main());
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(ui::FindForm("FMain"), main) << "the loaded main window is used again";
  EXPECT_TRUE(DataMenusEnabled());
}

// The import command connects the data file again once it has written
// into it through the front end's links (committed, in the file's log): the
// data file is taken again with no box, what was written there.
TEST_F(StartupTest, TheDataFileIsConnectedAgainAfterWritesThroughTheLinks) {
  vx::fixtures::MakeDataFile(DataPath(), 210);
  auto startup = MakeStartup();
  ASSERT_TRUE(startup->Main());
  // Fifty rows go in through the front end's links in one committed transaction. The assertion on
  // the -wal size ensures the rows still sit in the log when ConnectDatabase takes the file again,
  // and both counts must then see all fifty.
  Database& front = Shared().LocalBase;
  front.BeginTrans();
  for (int i = 1; i <= 50; ++i)
    front.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (?, ?)", {i, "Объект " + std::to_string(i)});
  front.CommitTrans();
  ASSERT_GT(fs::file_size(DataPath() + "-wal"), 0u);
  EXPECT_TRUE(startup->ConnectDatabase());
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_TRUE(DataMenusEnabled());
  EXPECT_EQ(Shared().IntegrityBase.FirstLong("SELECT Count(*) FROM ОБЪЕКТ"), 50);
  EXPECT_EQ(Shared().LocalBase.FirstLong("SELECT Count(*) FROM ОБЪЕКТ"), 50);
}

TEST_F(StartupTest, AFailureAfterTheRelinkingReachesMainWhichShowsIt) {
  vx::fixtures::MakeDataFile(DataPath(), 210);
  StartupHooks hooks;
  // Error 3078 is thrown from the tree hook, after the relinking, so the box text is the prefix
  // followed by that message.
  hooks.loadTree = [] { throw vx::db::DbError(3078, "Таблица 'ClassesTree' не найдена."); };
  auto startup = MakeStartup(hooks);
  EXPECT_TRUE(startup->Main());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, QStringLiteral("Ошибка открытия базы данных! \nТаблица 'ClassesTree' не найдена."));
  EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FMain")));
  EXPECT_TRUE(DataMenusDisabled());
  EXPECT_EQ(Shared().IntegrityPath, DataPath()) << "the data file is connected; only the tree failed";
}

// The copy of step 10 is taken ahead once the data file is checked, before
// the relinking shows its progress, and step 10 takes it only when nothing
// has been written to the data file since: the copy in DL/Reserv always
// holds the data file as it was at step 10, byte for byte, also when the
// loop-type conversion or the import offer wrote to it in between. A start
// that ends before step 10 (a relinking that fails) drops it: DL/Reserv
// keeps the copy it had, with no temporary file beside it.
TEST_F(StartupTest, TheCopyOfStepTenHoldsTheDataFileAsItWasThenWhateverCameBetween) {
  // Where the start-up keeps its copy of the data file, in DL/Reserv.
  const std::string copy = Dl() + "/Reserv/Integrity.qdx";
  // Inserts through the front end's link, so the row lands in the data file during the start.
  const auto site = [](const std::string& name) {
    Shared().LocalBase.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {name});
  };
  struct Case {
    const char* name;
    std::function<void(Database& data, Database& front)> before;  // the program folder before the start
    std::function<void()> offer;                                  // the import offer of step 9
    bool reachesStepTen;
  };
  // Only the relinking case sets reachesStepTen to false. The other cases differ in which write,
  // if any, reaches the data file between the early copy and step 10.
  const Case cases[] = {
      {"nothing written in between", {}, {}, true},
      {"the loop types of a new zone converted",
       [](Database& data, Database&) {
         // A zone row written into the data file before the start gives the start-up a new zone
         // whose loop types it converts.
         data.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (77, 1, 1, 77)");
       },
       {},
       true},
      {"a site added at the import offer", {}, [&] { site("из импорта"); }, true},
      {"the relinking fails",
       [](Database&, Database& front) { front.Execute("INSERT INTO Tables (TableName) VALUES ('НЕТ_ТАКОЙ')"); },
       {},
       false},
  };
  // Each case starts from the shipped front end and a fresh 210 file carrying a row named after
  // the case, so the copy can later be searched for that name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(DataPath());
    vx::fixtures::CopyShipped("LocalBase.qdx", Dl() + "/LocalBase.qdx");
    vx::fixtures::MakeDataFile(DataPath(), 210);
    {
      Database data = Database::Open(DataPath(), true, false, vx::fixtures::ShippedConnect());
      Database front = Database::Open(Dl() + "/LocalBase.qdx", false, false, vx::fixtures::ShippedConnect());
      data.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {std::string(c.name)});
      if (c.before) c.before(data, front);
    }
    // The copy left by the previous case, or an empty string when none exists, is what an early
    // end must leave untouched.
    const std::string before = fs::exists(copy) ? Bytes(copy) : "";
    std::vector<std::string> order;
    StartupHooks hooks;
    // progress_.starts of zero proves the early copy begins before the relinking opens its
    // progress window.
    hooks.copyAhead = [&] {
      order.push_back("ahead");
      EXPECT_EQ(progress_.starts, 0) << "before the relinking";
      BeginStartupCopyAhead();
    };
    hooks.dropCopyAhead = [&] { DropStartupCopyAhead(); };
    hooks.offerLegacyImport = [&] {
      if (c.offer) c.offer();
    };
    hooks.silentBackup = [&] {
      order.push_back("copy");
      BeginSilentStartupBackup();
    };
    hooks.finishSilentBackup = [] { FinishSilentStartupBackup(); };
    // The record is cleared so that starts counts only this case's start.
    progress_ = {};
    ui::MessageBoxScript boxes;
    auto startup = MakeStartup(hooks);
    EXPECT_TRUE(startup->Main());
    EXPECT_TRUE(SettleStartupCopy());
    EXPECT_FALSE(fs::exists(copy + ".part"));
    // The Startup is destroyed and both connections are closed before the bytes are read, so that
    // SQLite moves the log back into the file.
    startup.reset();
    // Nothing has written to the data file since step 10: closed, its log
    // moved into it, it is the copy (whose header marks a file without log).
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    ui::UnloadAllForms();
    // A start that fails at relinking never reaches the backup hook, so only "ahead" is recorded
    // and the reserve copy is byte-identical to before.
    if (!c.reachesStepTen) {
      EXPECT_EQ(order, std::vector<std::string>{"ahead"});
      EXPECT_EQ(Bytes(copy), before) << "DL/Reserv changed by a start that ended early";
      continue;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ahead", "copy"}));
    std::string data = Bytes(DataPath());
    ASSERT_GT(data.size(), 20u);
    // In the SQLite header, bytes 18 and 19 are the write and read format versions: 2 in WAL mode
    // and 1 for a rollback-journal file. Setting both to 1 makes the comparison ignore only that
    // difference.
    data[18] = data[19] = 1;
    EXPECT_TRUE(Bytes(copy) == data) << "the copy differs from the data file at step 10";
    // The copy must also be a sound database on its own: its integrity check passes, its indexes
    // agree with its tables, and it holds exactly one row named after the case.
    Database db = Database::Open(copy, false, true, vx::fixtures::ShippedConnect());
    EXPECT_EQ(vx::fixtures::IntegrityCheck(db), "ok");
    vx::fixtures::ExpectIndexesAgreeWithTables(db.Handle());
    EXPECT_EQ(db.FirstLong("SELECT Count(*) FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ=?", {std::string(c.name)}), 1);
  }
}

// A copy begun at step 10 is finished once the tree is built, and also when
// building it failed, before the main window is usable again.
TEST_F(StartupTest, ACopyBegunBeforeTheTreeIsFinishedAfterItWhateverItsEnd) {
  // Both outcomes of the tree must lead to the same begin, tree, finish order.
  for (const bool treeFails : {false, true}) {
    SCOPED_TRACE(treeFails ? "the tree fails" : "the tree is built");
    fs::remove(DataPath());
    vx::fixtures::CopyShipped("LocalBase.qdx", Dl() + "/LocalBase.qdx");
    vx::fixtures::MakeDataFile(DataPath(), 210);
    std::vector<std::string> order;
    StartupHooks hooks;
    hooks.silentBackup = [&] { order.push_back("begin"); };
    // The finish runs while the main window is still disabled. Share() is the step the later
    // Exclusive() check relies on.
    hooks.finishSilentBackup = [&] {
      order.push_back("finish");
      EXPECT_FALSE(ui::WindowEnabled(ui::FindForm("FMain")));
      Shared().IntegrityBase.Share();
    };
    hooks.loadTree = [&] {
      order.push_back("tree");
      if (treeFails) throw vx::db::DbError(3078, "Таблица 'ClassesTree' не найдена.");
    };
    auto startup = MakeStartup(hooks);
    EXPECT_TRUE(startup->Main());
    EXPECT_EQ(order, (std::vector<std::string>{"begin", "tree", "finish"}));
    EXPECT_TRUE(ui::WindowEnabled(ui::FindForm("FMain")));
    EXPECT_EQ(DataMenusEnabled(), !treeFails);
    EXPECT_FALSE(Shared().IntegrityBase.Exclusive());
    // A failed tree shows exactly one box. A successful one shows none and leaves the data menus
    // enabled.
    EXPECT_EQ(boxes_.Shown().size(), treeFails ? 1u : 0u) << "the failure is shown";
    startup.reset();
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
  }
}

}  // namespace
}  // namespace vx::core
