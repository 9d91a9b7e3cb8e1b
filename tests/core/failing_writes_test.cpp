// The start-up's upgrade and sync, the backup, the compaction and the import
// with the disk refusing their writes (write_sweep.h).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "core/backup.h"
#include "core/compaction.h"
#include "core/legacy_import.h"
#include "core/reference_sync.h"
#include "core/shared_state.h"
#include "core/upgrade.h"
#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "legacy_fixture.h"
#include "platform/db/recordset.h"
#include "write_sweep.h"

namespace vx::core::testing {
namespace {

using vx::db::Database;

// Fixture for the sweeps below: `data_` and `legacy_` are the test's own connections, and TearDown
// stops the failing writes before it closes them and then the program folder.
class FailingWrites : public ProgramFolder {
 protected:
  void TearDown() override {
    vx::testing::StopFailingWrites();
    legacy_.Close();
    data_.Close();
    ProgramFolder::TearDown();
  }
  // A folder for the backup's copy inside the test folder; each backup run empties and recreates
  // it.
  std::string Copy() const { return folder_ + "/copy"; }

  Database data_, legacy_;
};

// The start-up's upgrade of files that hold a configuration (of the oldest
// version, and of the first that holds thresholds), and the sync of a
// current file that lacks the reference model.
TEST_F(FailingWrites, TheUpgradeAndTheSyncAreWholeOrNotAtAll) {
  // Each Operation's first step rebuilds its starting file, closing `data_` beforehand so the file
  // is not held open while it is made again.
  const std::string path = DataPath();
  // Each version gets its own Operation and its own sweep, so a failure is reported under the
  // version it came from.
  for (const int version : {201, 204}) {
    const Operation upgrade{"upgrade from " + std::to_string(version),
                            [&] {
                              data_.Close();
                              vx::fixtures::MakeConfiguredDataFile(path, version);
                              data_ = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
                            },
                            [&] {
                              DataFile file{data_, path, vx::fixtures::ShippedConnect()};
                              // The run counts as done only when the version check reports
                              // Upgraded; any other outcome means the upgrade did not take place.
                              return CheckSchemaVersion(file).outcome == VersionOutcome::Upgraded;
                            },
                            {path},
                            [&] { return &data_; }};
    Report(upgrade, RunSweep(upgrade));
  }
  const Operation sync{"reference-schema sync",
                       [&] {
                         data_.Close();
                         vx::fixtures::MakeDataFile(path, 210, {.referenceModel = false});
                         data_ = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
                       },
                       [&] {
                         const SyncReport r = SyncReferenceSchema(data_);
                         // For example, 12 statements with 12 skipped gives false, nothing in; 12
                         // statements with 0 skipped gives true.
                         return r.skipped < r.statements;
                       },
                       {path},
                       [&] { return &data_; }};
  // The sync raises nothing: a run it could not commit says so by its
  // report, every statement skipped.
  Report(sync, RunSweep(sync));
}

TEST_F(FailingWrites, TheBackupAndTheCompactionLeaveEveryFileWhole) {
  const Operation backup{"backup",
                         [&] {
                           // Both shared connections are closed and the forms unloaded before the
                           // copy folder is emptied, so no earlier run keeps a file open;
                           // Connected then opens them again.
                           Shared().IntegrityBase.Close();
                           Shared().LocalBase.Close();
                           ui::UnloadAllForms();
                           fs::remove_all(Copy());
                           fs::create_directories(Copy());
                           Connected();
                         },
                         [&] { return Backup(Shared(), true, Copy()).Copied(); },
                         {DataPath(), Copy() + "/Integrity.qdx"},
                         [] { return &Shared().IntegrityBase; },
                         {Copy() + "/Integrity.qdx.part"}};
  Report(backup, RunSweep(backup));
  const Operation compaction{"compaction",
                             [&] {
                               Shared().IntegrityBase.Close();
                               Shared().LocalBase.Close();
                               ui::UnloadAllForms();
                               Connected();
                               // A site is added so that the compaction has rows to carry over.
                               AddSite("Склад");
                             },
                             [&] { return Compress(Shared(), true); },
                             {DataPath(), FrontPath()},
                             []() -> Database* { return nullptr; },
                             {Dl() + "/CopyIntegrity.qdx", Dl() + "/CopyLocal.qdx"},
                             false};
  // The files hold the same rows compacted or not.
  Report(compaction, RunSweep(compaction));
}

TEST_F(FailingWrites, TheImportOfAnOldDatabaseIsWholeOrNotAtAll) {
  // The old file lives in its own folder, which each run deletes and makes again.
  const std::string old = folder_ + "/old/Local.qdx";
  const Operation import{
      "import",
      [&] {
        // The front-end connection and the old file are closed first, because the shipped files
        // are copied over them next.
        Shared().LocalBase.Close();
        legacy_.Close();
        fs::remove_all(folder_ + "/old");
        fs::create_directories(folder_ + "/old");
        vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
        vx::fixtures::CopyShipped("Integrity.qdx", DataPath());
        Shared().LocalBase = Database::Open(FrontPath(), false, false, vx::fixtures::ShippedConnect());
        // The front end is relinked to the fresh data file, so the import writes into the file
        // listed as the one to check.
        vx::fixtures::LinkDataTables(Shared().LocalBase, DataPath());
        legacy_ = MakeLegacyFile(old);
        // The rows form one chain of codes: site 10, employee 101 on it, panel 1001 on it, block
        // 12 of the panel, partition 301 of the block, zone 401 of that partition and panel, key
        // 601 of partition 301, panel 1001 and employee 101.
        Put(legacy_, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ", {10, 78, "Склад"});
        Put(legacy_, "ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, ФАМИЛИЯ, ДОЛЖНОСТЬ", {101, 10, "Иванов", "Охранник"});
        Put(legacy_, "ПРИБОР", "КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА", {1001, 10, 1, 5});
        Put(legacy_, "ПРИБОР_ВЕЛОРИТ16",
            "КОД_ПРИБОРА, ОПВ_ПЦН4, НЕИСП_ПЦН4, СИРЕНА_ВЫКЛ, ЗВУК_СИРЕНА, АВТОВОЗВРАТ, ВНИМАНИЕ, ЗВУК_ПОСТ_СНЯТ",
            {1001, 1, 1, 0, 2, 1, 0, 1});
        Put(legacy_, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {12, 1001, 2, 1});
        Put(legacy_, "РАЗДЕЛ", "КОД_РАЗДЕЛА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ", {301, 12, 1, "Вход"});
        Put(legacy_, "ЗОНА", "КОД_ЗОНЫ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА",
            {401, 301, 1001, 1, 1, "Дверь"});
        Put(legacy_, "ЗОНА_ВЕЛОРИТ16", "КОД_ЗОНЫ, ТИП_ШС, ТАКТИКА, ТИХ_ТРЕВОГА, ЗАДЕРЖКА", {401, 7, 5, 1, 30});
        Put(legacy_, "КЛЮЧ", "КОД_КЛЮЧА, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТК, НОМЕР_КЛЮЧА",
            {601, 301, 1001, 101, 2, 1});
      },
      [&] { return ImportLegacyDatabase(legacy_, Shared().LocalBase); },
      {DataPath()},
      [] { return &Shared().LocalBase; }};
  Report(import, RunSweep(import));
}

}  // namespace
}  // namespace vx::core::testing
