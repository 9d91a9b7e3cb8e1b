// The compaction's write-back killed part-way: a child process holds a data
// file with rows (many deleted, so that the compacted file is smaller) and
// writes the compacted pages of its passing file into it
// (HeldDatabaseFile::TakeContentsOf), and is ended there, at each point:
// before the engine's writes (support/failing_vfs.h; every one around the
// commit), and at the moment a write of any kind, by whatever means,
// reaches past an offset of any file (the file-size limit of the process):
// a write-back that wrote the file past the engine, in place or anew, would
// be cut there too. Every
// kill lands in the write-back. After each the file, once opened again, is
// the old or the compacted one, whole: it passes SQLite's check, holds every
// row, and no row names a site or a panel that is not there; the old one
// until the commit, the compacted one from there on.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/held_file.h"
#include "platform/db/jet_functions.h"
#include "platform/db/lock_file.h"
#include "support/child_process.h"
#include "support/failing_vfs.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using vx::db::Database;
using vx::db::HeldDatabaseFile;

// The file as the next opener finds it: its log taken in or dropped.
void OpenedAgain(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  vx::db::RegisterJetFunctions(db);
  sqlite3_exec(db, "SELECT Count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

long PageCount(const std::string& path) {
  return std::stol("0" + testing::RawFile(path).Lines("PRAGMA page_count").substr(0, 20));
}

// The write-back, in a child process ended by the signal of a write that
// reaches past `limit` bytes of a file; true when it was ended so.
bool KilledAtSize(off_t limit, const std::function<void()>& run) {
  const auto arm = [limit] {
    std::signal(SIGXFSZ, [](int) { _exit(vx::testing::kKilledAtWrite); });
    const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &size);
  };
  return testing::KilledInChild("size " + std::to_string(limit), arm, run);
}

class KilledWriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    data_ = dir_.filePath("Integrity.qdx").toStdString();
    passing_ = dir_.filePath("CopyIntegrity.qdx").toStdString();
    vx::fixtures::MakeDataFile(data_, 210);
    {
      Database db = Database::Open(data_, true, false, vx::fixtures::ShippedConnect());
      db.BeginTrans();
      for (int i = 1; i <= 80; ++i)
        db.Execute("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (?, ?, ?)",
                   {i, i, "Объект " + std::to_string(i)});
      for (int i = 1; i <= 40; ++i)
        db.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (?, ?, 8, ?)",
                   {i, 1 + i % 80, i});
      for (int i = 1; i <= 400; ++i)
        db.Execute(
            "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
            "VALUES (?, ?, ?, ?, ?)",
            {i, 1 + i % 80, 1 + i % 40, i, std::to_string(1000000 + i)});
      for (int i = 1; i <= 1500; ++i)
        db.Execute("INSERT INTO Journal (D, C, F, G) VALUES (?, ?, ?, ?)",
                   {i % 7, i % 11, "Событие " + std::to_string(i), std::string(120, 'x')});
      db.CommitTrans();
      // Most of the journal goes: the compacted file is much smaller.
      db.Execute("DELETE FROM Journal WHERE D <> 3");
    }
    ASSERT_EQ(testing::SideFiles(data_), std::vector<std::string>{});
    old_ = testing::FileBytes(data_);
    rows_ = testing::Dump(data_);
    oldPages_ = PageCount(data_);
    {
      HeldDatabaseFile held = HeldDatabaseFile::Hold(data_, vx::fixtures::ShippedConnect());
      held.CompactInto(passing_);
    }
    compactedPages_ = PageCount(passing_);
    ASSERT_LT(compactedPages_, oldPages_);
    ASSERT_EQ(testing::Dump(passing_), rows_);
  }

  // The old file back, nothing beside it.
  void PutBackOld() {
    vx::db::RemoveDatabaseFiles(data_);
    fs::remove(vx::db::LockFilePath(data_));
    std::ofstream(data_, std::ios::binary).write(old_.data(), static_cast<std::streamsize>(old_.size()));
  }
  void WriteBack() const {
    HeldDatabaseFile held = HeldDatabaseFile::Hold(data_, vx::fixtures::ShippedConnect());
    held.TakeContentsOf(passing_);
  }
  // After a kill: the old or the compacted file, whole. Which one it is.
  long CheckWhole(const std::string& at) {
    OpenedAgain(data_);
    EXPECT_EQ(testing::IntegrityCheck(data_), "ok|\n") << at;
    EXPECT_TRUE(testing::Dump(data_) == rows_) << at << ": the rows changed";
    for (const char* orphans : {
             "SELECT Count(*) FROM ПРИБОР WHERE КОД_ОБЪЕКТА NOT IN (SELECT КОД_ОБЪЕКТА FROM ОБЪЕКТ)",
             "SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА NOT IN (SELECT КОД_ПРИБОРА FROM ПРИБОР)",
         })
      EXPECT_EQ(testing::RawFile(data_).Lines(orphans), "0|\n") << at << ": " << orphans;
    const long pages = PageCount(data_);
    EXPECT_TRUE(pages == oldPages_ || pages == compactedPages_) << at << ": " << pages << " pages";
    return pages;
  }

  QTemporaryDir dir_;
  std::string data_, passing_, old_, rows_;
  long oldPages_ = 0, compactedPages_ = 0;
};

TEST_F(KilledWriteBack, LeavesTheOldOrTheCompactedFileWholeWhereverItIsKilled) {
  // The whole write-back, once: how many writes it makes, and its end.
  PutBackOld();
  vx::testing::StopFailingWrites();
  WriteBack();
  const long writes = vx::testing::WritesCounted();
  EXPECT_EQ(CheckWhole("not killed"), compactedPages_);

  // Before the engine's writes (the first and last ones, and some between;
  // all of them with VX_FULL_SWEEP=1): the kill lands there, and the file
  // is the old one up to the write that commits the compacted pages and
  // the compacted one from there on (one moment decides, never back).
  std::map<long, long> pagesAt;  // by the write the kill came before
  const auto killBefore = [&](long n) {
    const std::string at = "killed before write " + std::to_string(n) + " of " + std::to_string(writes);
    PutBackOld();
    EXPECT_TRUE(testing::KilledAtWrite(n, [this] {
      vx::testing::StopFailingWrites();  // counted from the write-back's first write
      WriteBack();
    })) << at;
    pagesAt[n] = CheckWhole(at);
  };
  for (const long n : testing::FailurePoints(writes)) {
    if (n > writes) break;
    killBefore(n);
    if (HasFailure()) return;
  }
  // Every write between the last kill that left the old file and the first
  // that left the compacted one: the commit's own moment.
  const auto firstCompacted =
      std::find_if(pagesAt.begin(), pagesAt.end(), [this](const auto& kill) { return kill.second == compactedPages_; });
  if (firstCompacted != pagesAt.begin() && firstCompacted != pagesAt.end())
    for (long n = std::prev(firstCompacted)->first + 1; n < firstCompacted->first; ++n) {
      killBefore(n);
      if (HasFailure()) return;
    }
  std::vector<long> pages;
  for (const auto& [n, p] : pagesAt) pages.push_back(p);
  EXPECT_EQ(pages.front(), oldPages_) << "killed before the first write";
  EXPECT_EQ(pages.back(), compactedPages_) << "killed before the last write, the log's move into the file";
  EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end(), [](long a, long b) { return a > b; }))
      << "a kill after the commit left the old file: " << ::testing::PrintToString(pagesAt);
  // When a write of any kind reaches past an offset: from a few pages to
  // the compacted file's size. The log the compacted pages go through grows
  // past each, so every one lands in the write-back.
  const off_t compactedSize = static_cast<off_t>(fs::file_size(passing_));
  for (int part = 1; part <= 8; ++part) {
    const off_t limit = std::max<off_t>(8192, compactedSize * part / 8 - 1);
    const std::string at = "killed as a write reaches past " + std::to_string(limit) + " bytes";
    PutBackOld();
    EXPECT_TRUE(KilledAtSize(limit, [this] { WriteBack(); })) << at;
    CheckWhole(at);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace vx::core
