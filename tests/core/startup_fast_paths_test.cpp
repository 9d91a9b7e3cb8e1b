// The start-up's database work on files that are already current writes
// nothing, and its shortcuts leave the same databases as the full work.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/fast_paths.h"
#include "core/reference_sync.h"
#include "core/relink.h"
#include "core/upgrade.h"
#include "fixtures/data_files.h"
#include "fixtures/data_snapshot.h"
#include "platform/db/recordset.h"

namespace vx::core {
namespace {

using testing::AllRows;
using testing::Relations;
using testing::Schema;
using vx::db::Database;

// What a file holds on disk: its bytes and its modification time, and the
// bytes of its write-ahead log when there is one. (Opening a file may make
// an empty log again; a commit puts frames into it.)
struct OnDisk {
  std::string bytes, walBytes;
  long long mtimeNs = 0;
  bool operator==(const OnDisk&) const = default;
};

OnDisk Read(const std::string& path) {
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  OnDisk d;
  d.bytes = slurp(path);
  d.walBytes = slurp(path + "-wal");
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0)
    d.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return d;
}

class StartupFastPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    saved_ = core::StartupFastPaths();
  }
  void TearDown() override { core::StartupFastPaths() = saved_; }

  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

  // The start-up's work on the two files: the data file opened exclusively,
  // the version check with the sync, the relinking of the front end, and
  // both closed again.
  static void Start(const std::string& data, const std::string& front) {
    const std::string connect = vx::fixtures::ShippedConnect();
    Database frontDb = Database::Open(front, false, false, connect);
    Database dataDb = Database::Open(data, true, false, connect);
    DataFile file{dataDb, data, connect};
    const VersionCheck check = CheckSchemaVersion(file);
    ASSERT_TRUE(check.outcome == VersionOutcome::Synced || check.outcome == VersionOutcome::Upgraded);
    ASSERT_TRUE(RelinkTables(frontDb, vx::db::ConnectValue(connect, "pwd"), data));
    dataDb.Close();
    frontDb.Close();
  }

  QTemporaryDir dir_;
  FastPaths saved_;
};

TEST_F(StartupFastPaths, AStartOfACurrentFileWritesNothing) {
  const std::string data = Path("Integrity.qdx"), front = Path("LocalBase.qdx");
  vx::fixtures::MakeDataFile(data, 210);
  vx::fixtures::CopyShipped("LocalBase.qdx", front);
  Start(data, front);  // the first start syncs and links
  {
    Database db = Database::Open(data, false, true, vx::fixtures::ShippedConnect());
    EXPECT_EQ(StoredReferenceSyncFingerprint(db), ReferenceSyncFingerprint());
  }
  const OnDisk dataBefore = Read(data), frontBefore = Read(front);
  ASSERT_FALSE(dataBefore.bytes.empty());
  Start(data, front);
  EXPECT_TRUE(Read(data) == dataBefore) << "the data file was written";
  EXPECT_TRUE(Read(front) == frontBefore) << "the front end was written";
}

TEST_F(StartupFastPaths, AChangedScriptOrAnOrphanDeviceSyncsAgain) {
  const std::string data = Path("Integrity.qdx");
  vx::fixtures::MakeDataFile(data, 210);
  Database db = Database::Open(data, true, false, vx::fixtures::ShippedConnect());
  EXPECT_TRUE(SyncReferenceSchemaWhenChanged(db)) << "a file that never ran the sync";
  EXPECT_FALSE(SyncReferenceSchemaWhenChanged(db)) << "a current file";
  db.Execute("UPDATE vx_reference_sync SET fingerprint='another script'");
  EXPECT_TRUE(SyncReferenceSchemaWhenChanged(db));
  EXPECT_FALSE(SyncReferenceSchemaWhenChanged(db));
  // A device whose block went behind the relations' back.
  db.DeleteRelation("БЛОКУСТРОЙСТВО");
  db.Execute("INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА) VALUES (1, 99)");
  EXPECT_TRUE(SyncReferenceSchemaWhenChanged(db));
  EXPECT_EQ(db.OpenRecordset("SELECT Count(*) FROM УСТРОЙСТВО")[0].ToLong(), 0);
  EXPECT_EQ(Relations(db).size(), 9u);
}

// Starts on an older file, twice (the second start is where the shortcuts
// apply), with and without the shortcuts: the data files and the front
// ends' links are the same, row for row.
TEST_F(StartupFastPaths, StartsWithAndWithoutTheShortcutsLeaveTheSameDatabases) {
  for (int version : {201, 204, 209, 210}) {
    SCOPED_TRACE(version);
    struct Run {
      std::vector<std::string> rows;
      std::map<std::string, std::set<std::string>> schema;
      std::set<std::string> relations, links;
    } runs[2];
    for (int fast = 0; fast < 2; ++fast) {
      core::StartupFastPaths() = {.skipCurrentSync = fast == 1, .keepCurrentLinks = fast == 1};
      const std::string tag = std::to_string(version) + (fast ? "f" : "s");
      const std::string front = Path("LocalBase" + tag + ".qdx");
      const std::string shared = Path("Integrity.qdx");  // both runs link the same path
      vx::fixtures::MakeDataFile(shared, version);
      vx::fixtures::CopyShipped("LocalBase.qdx", front);
      Start(shared, front);
      Start(shared, front);
      Database d = Database::Open(shared, false, true, vx::fixtures::ShippedConnect());
      runs[fast].rows = AllRows(d);
      runs[fast].schema = Schema(d);
      runs[fast].relations = Relations(d);
      d.Close();
      Database f = Database::Open(front, false, true, vx::fixtures::ShippedConnect());
      for (const auto& l : f.Links()) runs[fast].links.insert(l.name + " " + l.sourceTableName + " " + l.connect);
      EXPECT_TRUE(f.LinksReachable());
      f.Close();
    }
    EXPECT_EQ(runs[0].rows, runs[1].rows);
    EXPECT_EQ(runs[0].schema, runs[1].schema);
    EXPECT_EQ(runs[0].relations, runs[1].relations);
    EXPECT_EQ(runs[0].links, runs[1].links);
    EXPECT_FALSE(runs[1].links.empty());
  }
}

}  // namespace
}  // namespace vx::core
