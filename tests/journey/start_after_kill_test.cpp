// The program killed (SIGKILL, as a power cut) while it writes its data
// file, as a user meets it: right after a card is saved, while a backup into
// a folder is being made, while the compaction runs, and while the start's
// copy into DL/Reserv is under way; then started again. It comes up with no
// box and its tree, every committed row is there, both files pass SQLite's
// check, and nothing the killed write left stays beside them or in the
// backup's folder.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/data_files.h"
#include "journey/journey.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "support/folder_entries.h"

namespace vx::journey {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;
using vx::testing::Entries;

constexpr int kEvents = 200000;  // journal lines: a data file the backup and compaction take a while over

// The folder dialog of the backup opens on the home folder: the copies' one.
class StartAfterKill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ventrix_ =
        std::make_unique<Program>(display_, Program::Options{.environment = {"HOME=" + home_.path().toStdString()}});
    Database db = Database::Open(Data(), true, false, vx::fixtures::ShippedConnect());
    db.BeginTrans();
    for (int i = 1; i <= kEvents; ++i)
      db.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
                 {i % 7, i % 11, "Событие " + std::to_string(i), "Текст события номер " + std::to_string(i)});
    db.CommitTrans();
  }

  std::string Data() const { return ventrix_->Dl() + "/Integrity.qdx"; }
  std::string Front() const { return ventrix_->Dl() + "/LocalBase.qdx"; }
  std::string Home() const { return home_.path().toStdString(); }

  // One value of the file as it stands (held alone, read-only: nothing made
  // beside it).
  long Count(const std::string& path, const std::string& sql) const {
    Database db = Database::Open(path, true, true, vx::fixtures::ShippedConnect());
    return db.FirstLong(sql);
  }

  // Waits, looking at the files every millisecond, until `there` holds: the
  // moment a write is under way, for a kill to land in it. A minute at most.
  static void WaitForFiles(const std::string& what, const std::function<bool()>& there) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!there()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waited in vain for " << what;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Kills the program in the moment `there` says is under way: once the
  // files show it, the program is held and they are looked at again, so
  // that the kill lands in a moment seen, not one the program may have left
  // meanwhile (it goes on, and is looked at again, when it had).
  void KillWhen(const std::string& what, const std::function<bool()>& there) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
      WaitForFiles(what, there);
      if (HasFatalFailure()) return;
      ventrix_->Hold(true);
      if (there()) break;
      ventrix_->Hold(false);
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never stood still in " << what;
    }
    ventrix_->Kill();
  }
  std::string CopyPart() const { return ventrix_->Dl() + "/Reserv/Integrity.qdx.part"; }

  // The start after the kill: no box, the main window usable with its tree;
  // then, its copy in place, the program stopped, and the files as they
  // must be.
  void StartsAgainWhole() {
    const Screen s = ventrix_->StartToMainWindow();
    WaitForFiles("the start's copy in place", [&] { return !fs::exists(CopyPart()); });
    const std::optional<Seen> tree = s.Window("FMain") ? s.Window("FMain")->Control("MainTree") : std::nullopt;
    ASSERT_TRUE(tree) << ventrix_->KeepEvidence("no tree");
    EXPECT_TRUE(tree->Row(QStringLiteral("Объекты"))) << ventrix_->KeepEvidence("the tree's root");
    EXPECT_EQ(ventrix_->Stop(), 0);
    EXPECT_EQ(Entries(ventrix_->Dl()),
              (std::vector<std::string>{"Integrity.qdx", "LocalBase.qdx", "Reserv", "Reserv/Integrity.qdx"}));
    for (const std::string& path : {Data(), Front()}) {
      Database db = Database::Open(path, true, true, vx::fixtures::ShippedConnect());
      EXPECT_TRUE(db.PassesCheck()) << path;
    }
    EXPECT_EQ(Count(Data(), "SELECT Count(*) FROM Journal WHERE F LIKE 'Событие *'"), kEvents);
  }

  QTemporaryDir home_;
  Display display_;
  std::unique_ptr<Program> ventrix_;
};

TEST_F(StartAfterKill, RightAfterACardIsSaved) {
  ventrix_->StartToMainWindow();
  ventrix_->ContextMenu("FTree", "MainTree", QStringLiteral("Объекты"), {QStringLiteral("Добавить объект")});
  ventrix_->WaitFor("the site's card",
                    [](const Screen& s) { return s.Window("FMain") && s.Window("FMain")->Control("TBName"); });
  ventrix_->TypeInto("FMain", "TBName", QStringLiteral("Склад после сбоя"));
  ventrix_->ClickControl("FMain", "OK");
  ventrix_->WaitFor("the card saved and closed",
                    [](const Screen& s) { return s.Window("FMain") && !s.Window("FMain")->Control("CFObject"); });
  ventrix_->Kill();
  // The save is in the data file's log alone until the next start takes it.
  ASSERT_GT(fs::file_size(Data() + "-wal"), 0u);
  StartsAgainWhole();
  EXPECT_EQ(Count(Data(), "SELECT Count(*) FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'Склад после сбоя'"), 1);
}

TEST_F(StartAfterKill, WhileABackupIsMade) {
  ventrix_->StartToMainWindow();
  ventrix_->ChooseMenu(
      {QStringLiteral("Сервис"), QStringLiteral("База  данных"), QStringLiteral("Резервное копирование")});
  ventrix_->WaitFor("the folder dialog", [](const Screen& s) { return s.Window("FolderDialog").has_value(); });
  ventrix_->ClickControl("FolderDialog", "bOK");
  ASSERT_NO_FATAL_FAILURE(
      KillWhen("the backup's copy being written", [&] { return fs::exists(Home() + "/Integrity.qdx.part"); }));
  StartsAgainWhole();
  // The copy, whole, or nothing of it (the home folder may hold what the
  // desktop's libraries keep there).
  std::vector<std::string> left = Entries(Home());
  std::erase_if(left, [](const std::string& name) { return name.rfind("Integrity.qdx", 0) != 0; });
  EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"Integrity.qdx"})
      << "left in the backup's folder: " << ::testing::PrintToString(left);
  if (std::find(left.begin(), left.end(), "Integrity.qdx") != left.end()) {
    Database copy = Database::Open(Home() + "/Integrity.qdx", true, true, vx::fixtures::ShippedConnect());
    EXPECT_TRUE(copy.PassesCheck());
  }
}

// Killed while the data file is compacted into its passing file, and while
// the compacted pages are written back into the data file: each kill lands
// in its moment, never after it.
TEST_F(StartAfterKill, WhileTheCompactionRuns) {
  const std::string passing = ventrix_->Dl() + "/CopyIntegrity.qdx", front = ventrix_->Dl() + "/CopyLocal.qdx";
  struct Moment {
    const char* name;
    std::function<bool()> there;
  };
  const Moment moments[] = {
      {"the data file compacted into its passing file", [&] { return fs::exists(passing); }},
      {"the compacted pages written back into the data file",
       [&] {
         // Both files compacted, the data file's log taking the pages.
         std::error_code ec;
         return fs::exists(front) && fs::file_size(Data() + "-wal", ec) > 0 && !ec;
       }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    ventrix_->StartToMainWindow();
    ventrix_->ChooseMenu({QStringLiteral("Сервис"), QStringLiteral("База  данных"), QStringLiteral("Сжать базу")});
    ASSERT_NO_FATAL_FAILURE(KillWhen(moment.name, moment.there));
    // The files as the kill left them still show the moment: the kill came
    // in it (the write-back moves the log into the data file at its end,
    // and the compaction removes its passing files once both files took
    // their pages), as the held program showed it.
    ASSERT_TRUE(moment.there()) << "the kill landed after the moment";
    StartsAgainWhole();
    if (HasFailure()) break;
  }
}

TEST_F(StartAfterKill, WhileTheStartsCopyIsUnderWay) {
  ventrix_->Start();
  ASSERT_NO_FATAL_FAILURE(KillWhen("the start's copy being written", [&] { return fs::exists(CopyPart()); }));
  StartsAgainWhole();
}

}  // namespace
}  // namespace vx::journey
