// A start-up upgrade killed part-way: a child process upgrades a data file
// that holds a configuration and is ended before one of its writes reaches
// the disk; the file it leaves is sound and of its old version, and the next
// start upgrades it to exactly what an upgrade that was never interrupted
// gives, a file whose every index agrees with its table.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/upgrade.h"
#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "fixtures/index_agreement.h"
#include "platform/db/lock_file.h"
#include "platform/db/recordset.h"
#include "support/failing_vfs.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;

// The file's integrity check, its schema and every row of every table.
struct FileState {
  std::string check, dump;
};

FileState Read(const std::string& path) { return {testing::IntegrityCheck(path), testing::Dump(path)}; }

// A start's version check on the file, as the start-up runs it.
VersionOutcome Start(const std::string& path) {
  Database db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
  DataFile file{db, path, vx::fixtures::ShippedConnect()};
  return CheckSchemaVersion(file).outcome;
}

// Runs a start in a child process that is ended before its write number
// `at`; true when the child was ended there (false: it finished first).
bool StartKilledAt(const std::string& path, long at) {
  return testing::KilledAtWrite(at, [&] { Start(path); });
}

class KilledUpgrade : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  QTemporaryDir dir_;
};

TEST_P(KilledUpgrade, LeavesTheOldFileAndTheNextStartUpgradesItWhole) {
  const int version = GetParam();
  // The whole upgrade, never interrupted, and how many writes it makes.
  const std::string reference = Path("whole.qdx");
  vx::fixtures::MakeConfiguredDataFile(reference, version);
  const FileState old = Read(reference);
  vx::testing::StopFailingWrites();
  ASSERT_EQ(Start(reference), VersionOutcome::Upgraded);
  const long writes = vx::testing::WritesCounted();
  const FileState whole = Read(reference);
  ASSERT_EQ(whole.check, "ok|\n");
  ASSERT_GT(writes, 2);
  {
    Database db = Database::Open(reference, true, false, vx::fixtures::ShippedConnect());
    vx::fixtures::ExpectIndexesAgreeWithTables(db);
  }

  // Kill points: the first and the last write, and others at random.
  std::mt19937 random(static_cast<unsigned>(version));
  std::vector<long> points = {1, writes};
  std::uniform_int_distribution<long> pick(2, writes - 1);
  for (int i = 0; i < 8; ++i) points.push_back(pick(random));
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());

  int killed = 0, untouchedKills = 0, wholeKills = 0;
  for (long at : points) {
    SCOPED_TRACE("killed before write " + std::to_string(at) + " of " + std::to_string(writes));
    const std::string path = Path("killed.qdx");
    for (const char* ext : {"", "-wal", "-shm"}) fs::remove(path + ext);
    fs::remove(vx::db::LockFilePath(path));
    vx::fixtures::MakeConfiguredDataFile(path, version);
    if (!StartKilledAt(path, at)) continue;
    ++killed;
    // A kill before the commit reached the log leaves the old file; after
    // it, the whole upgrade (the writes after it move the log into the file).
    const FileState left = Read(path);
    EXPECT_EQ(left.check, "ok|\n");
    const bool untouched = left.dump == old.dump;
    EXPECT_TRUE(untouched || left.dump == whole.dump) << "the killed upgrade left a file half upgraded";
    untouched ? ++untouchedKills : ++wholeKills;
    EXPECT_EQ(Start(path), untouched ? VersionOutcome::Upgraded : VersionOutcome::Synced);
    const FileState next = Read(path);
    EXPECT_EQ(next.check, "ok|\n");
    EXPECT_TRUE(next.dump == whole.dump) << "the next start's upgrade differs from a whole one";
  }
  EXPECT_GE(untouchedKills, 3);
  std::printf("[ killed   ] version %d: %d kills among %ld writes (%d before the commit, %d after)\n", version, killed,
              writes, untouchedKills, wholeKills);
}

INSTANTIATE_TEST_SUITE_P(StartVersions, KilledUpgrade, ::testing::Values(201, 204, 209));

}  // namespace
}  // namespace vx::core
