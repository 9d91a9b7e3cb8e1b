// The import of a version-1.0.2 database, through the menu command and the
// start-up's offer, with the disk refusing its writes from each point on
// (support/failing_vfs.h) and with the process killed before each of them:
// the data file then holds the whole import with PCNDB.Convert set, or
// nothing of it; a disk without room is told as such; the import tried
// again brings every site, panel, key and employee once; and the old file
// is never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/legacy_import.h"
#include "core/shared_state.h"
#include "legacy_fixture.h"
#include "platform/db/lock_file.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "support/failing_vfs.h"
#include "support/print_qstring.h"
#include "write_sweep.h"

// Texts read in a failure's report.

namespace vx::core::testing {
namespace {

using vx::db::Database;

constexpr int kOldSites = 3;

// What the data file holds of an import: its sites, panels, keys and
// employees, and the mark.
struct Held {
  std::string counts;
  bool converted = false;
  bool operator==(const Held&) const = default;
};

void PrintTo(const Held& h, std::ostream* out) { *out << h.counts << (h.converted ? " converted" : " not converted"); }

class ImportFailures : public ProgramFolder {
 protected:
  void TearDown() override {
    vx::testing::StopFailingWrites();
    LegacyBase().Close();
    ProgramFolder::TearDown();
  }
  std::string OldPath() const { return Dl() + "/Local.qdx"; }

  // A fresh program folder: the shipped front end linked to a new data file,
  // and an old file of three sites, each with an employee and a panel with
  // its block, partition, zone and key. Nothing is left open.
  void FreshFolder() {
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
    LegacyBase().Close();
    for (const std::string& file : {DataPath(), FrontPath(), OldPath()}) {
      for (const char* side : {"", "-wal", "-shm"}) fs::remove(file + side);
      fs::remove(vx::db::LockFilePath(file));
    }
    vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
    vx::fixtures::MakeDataFile(DataPath(), 210);
    {
      Database front = Database::Open(FrontPath(), false, false, vx::fixtures::ShippedConnect());
      vx::fixtures::LinkDataTables(front, DataPath());
    }
    Database old = MakeLegacyFile(OldPath());
    for (int s = 1; s <= kOldSites; ++s) {
      const int panel = 1000 + s, block = 100 + s, partition = 300 + s, zone = 400 + s, employee = 200 + s;
      Put(old, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ", {s, 70 + s, "Склад " + std::to_string(s)});
      Put(old, "ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, ФАМИЛИЯ, ДОЛЖНОСТЬ", {employee, s, "Иванов", "Охранник"});
      Put(old, "ПРИБОР", "КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА", {panel, s, 1, s});
      Put(old, "ПРИБОР_ВЕЛОРИТ16",
          "КОД_ПРИБОРА, ОПВ_ПЦН4, НЕИСП_ПЦН4, СИРЕНА_ВЫКЛ, ЗВУК_СИРЕНА, АВТОВОЗВРАТ, ВНИМАНИЕ, ЗВУК_ПОСТ_СНЯТ",
          {panel, 1, 1, 0, 2, 1, 0, 1});
      Put(old, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {block, panel, 2, 1});
      Put(old, "РАЗДЕЛ", "КОД_РАЗДЕЛА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ", {partition, block, 1, "Вход"});
      Put(old, "ЗОНА", "КОД_ЗОНЫ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА",
          {zone, partition, panel, 1, 1, "Дверь"});
      Put(old, "ЗОНА_ВЕЛОРИТ16", "КОД_ЗОНЫ, ТИП_ШС, ТАКТИКА, ТИХ_ТРЕВОГА, ЗАДЕРЖКА", {zone, 7, 5, 1, 30});
      Put(old, "КЛЮЧ", "КОД_КЛЮЧА, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТК, НОМЕР_КЛЮЧА",
          {600 + s, partition, panel, employee, 2, s});
    }
    old.Close();
    // Without a log, as the old release left it.
    RawExec(OldPath(), "PRAGMA journal_mode = DELETE");
    oldBytes_ = FileBytes(OldPath());
  }
  // The old file is only read, whatever the disk refuses: its bytes as they
  // were, nothing beside it.
  void ExpectOldFileAsItWas() {
    EXPECT_TRUE(FileBytes(OldPath()) == oldBytes_) << "the import changed its source";
    EXPECT_EQ(SideFiles(OldPath()), std::vector<std::string>{});
  }
  std::string oldBytes_;
  // Both files open in Shared(), as after a start (no window loaded).
 public:
  void OpenForChild() { Open(); }

 protected:
  void Open() {
    SharedState& s = Shared();
    s.DataFolder = Dl();
    s.LocalBasePath = FrontPath();
    s.IntegrityPath = DataPath();
    ReopenConnections(s);
  }
  void CloseAll() {
    LegacyBase().Close();
    Shared().IntegrityBase.Close();
    Shared().LocalBase.Close();
  }
  Held HeldNow() const {
    RawFile f(DataPath());
    return {f.Lines("SELECT (SELECT Count(*) FROM ОБЪЕКТ), (SELECT Count(*) FROM ПРИБОР), (SELECT Count(*) FROM "
                    "КЛЮЧИ), (SELECT Count(*) FROM ПЕРСОНАЛ)"),
            f.Lines("SELECT Convert FROM PCNDB") != "0|\n"};
  }
};

// The two ways an import is run, each on the open files of the folder. The
// user wants the import once: Yes to the start-up's offer, No to the menu's
// question whether to import again.
enum class Caller { MenuCommand, StartUpOffer };

const char* Name(Caller c) { return c == Caller::MenuCommand ? "the menu command" : "the start-up's offer"; }

// Runs `caller` once; the texts of the boxes it showed. A failure that the
// caller lets through (the loop-type conversion after an import) is caught.
std::vector<QString> RunImport(Caller caller, const std::string& oldPath) {
  ui::MessageBoxScript boxes;
  try {
    if (caller == Caller::MenuCommand) {
      boxes.Answer(ui::vbNo);
      ui::FileDialogScript files;
      files.Choose(QString::fromStdString(oldPath));
      ui::FileDialog dialog;
      ImportDataCommand(Shared(), dialog, vx::fixtures::ShippedConnect(), [] {});
    } else {
      boxes.Answer(ui::vbYes);
      OfferLegacyImport(Shared(), vx::fixtures::ShippedConnect());
    }
  } catch (const std::exception&) {
  }
  LegacyBase().Close();
  return boxes.Texts();
}

const QString kLegacyFound = QString::fromUtf8(kLegacyFoundQuestion);
const QString kAgain = QString::fromUtf8(kAlreadyConvertedQuestion);

// Whether a box names a failure of the disk as the import's failure.
bool NamesTheDisk(const QString& text) {
  return text == QStringLiteral("Ошибка импорта данных! Недостаточно места на диске.") ||
         text == QStringLiteral("Ошибка импорта данных! Ошибка диска или сети.");
}

TEST_F(ImportFailures, AFailingDiskLeavesTheImportWithItsMarkOrNothingAndSaysSo) {
  for (const Caller caller : {Caller::MenuCommand, Caller::StartUpOffer}) {
    SCOPED_TRACE(Name(caller));
    FreshFolder();
    const Held none = HeldNow();
    ASSERT_FALSE(none.converted);
    Open();
    vx::testing::StopFailingWrites();
    RunImport(caller, OldPath());
    const long writes = vx::testing::WritesCounted();
    CloseAll();
    const Held whole = HeldNow();
    ASSERT_TRUE(whole.converted);
    ASSERT_NE(whole.counts, none.counts);

    long points = 0, diskFull = 0;
    for (const long n : FailurePoints(writes)) {
      SCOPED_TRACE("failing from write " + std::to_string(n) + " of " + std::to_string(writes));
      FreshFolder();
      Open();
      std::vector<QString> shown;
      bool failed = false;
      {
        vx::testing::FailingWrites full(n);
        shown = RunImport(caller, OldPath());
        failed = vx::testing::WriteFailed();
      }
      if (!failed) break;
      ++points;
      CloseAll();
      ExpectOldFileAsItWas();
      EXPECT_EQ(IntegrityCheck(DataPath()), "ok|\n");
      const Held left = HeldNow();
      EXPECT_TRUE(left == none || left == whole) << "held " << left.counts << " converted " << left.converted;
      // A failed import is told by the disk's cause, never as a file that is
      // no database.
      for (const QString& text : shown) {
        EXPECT_NE(text.toStdString(), kImportErrorText);
        if (NamesTheDisk(text)) ++diskFull;
      }
      if (left == none) {
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), NamesTheDisk));
      }
      // Tried again with room on the disk: once, whatever the failure left.
      Open();
      const std::vector<QString> again = RunImport(caller, OldPath());
      CloseAll();
      ExpectOldFileAsItWas();
      EXPECT_EQ(HeldNow(), whole) << "after the import was tried again";
      if (caller == Caller::MenuCommand)
        EXPECT_EQ(again, left == whole ? std::vector<QString>{kAgain} : std::vector<QString>{});
      else
        EXPECT_EQ(again, left == whole ? std::vector<QString>{} : std::vector<QString>{kLegacyFound});
      if (HasFailure()) break;
    }
    std::printf("[ sweep    ] import through %s: %ld failure points of %ld writes and flushes\n", Name(caller), points,
                writes);
    EXPECT_GT(points, 0);
    EXPECT_GT(diskFull, 0);
  }
}

// The start-up's offer run in a child process that is ended before its
// write number `at`; true when it was ended there.
bool OfferKilledAt(ImportFailures& t, long at) {
  return KilledAtWrite(at, [&] {
    t.OpenForChild();
    RunImport(Caller::StartUpOffer, "");
  });
}

TEST_F(ImportFailures, AKillLeavesTheImportWithItsMarkOrNothingAndTheNextStartImportsOnce) {
  // No progress window in the child: it starts no window system work.
  ui::RegisterForm("FSplash", [] { return static_cast<QWidget*>(nullptr); });
  FreshFolder();
  const Held none = HeldNow();
  Open();
  vx::testing::StopFailingWrites();
  RunImport(Caller::StartUpOffer, "");
  const long writes = vx::testing::WritesCounted();
  CloseAll();
  const Held whole = HeldNow();
  ASSERT_TRUE(whole.converted);

  int killed = 0, before = 0, after = 0;
  for (const long at : FailurePoints(writes)) {
    SCOPED_TRACE("killed before write " + std::to_string(at) + " of " + std::to_string(writes));
    FreshFolder();
    if (!OfferKilledAt(*this, at)) continue;
    ++killed;
    EXPECT_EQ(IntegrityCheck(DataPath()), "ok|\n");
    const Held left = HeldNow();
    EXPECT_TRUE(left == none || left == whole) << "held " << left.counts << " converted " << left.converted;
    left == none ? ++before : ++after;
    // The next start offers the import only when nothing of it is in.
    Open();
    const std::vector<QString> again = RunImport(Caller::StartUpOffer, "");
    CloseAll();
    EXPECT_EQ(again, left == whole ? std::vector<QString>{} : std::vector<QString>{kLegacyFound});
    EXPECT_EQ(HeldNow(), whole) << "after the next start";
    if (HasFailure()) break;
  }
  std::printf("[ killed   ] the start-up's import: %d kills among %ld writes (%d before the commit, %d after)\n",
              killed, writes, before, after);
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
}

}  // namespace
}  // namespace vx::core::testing
