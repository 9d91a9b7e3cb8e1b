// A start on a data file that cannot be read, wherever the damage lies
// (the first page, the schema's pages, a table's root the tree reads, a
// page nothing reads at the start), with the start-up's copy of the last
// start kept in DL/Reserv: one box names the damage and offers the way back,
// Сервис is enabled for the roll-back, and the roll-back restores the kept
// copy; nothing is written into the damaged file, and the kept copy stays.
// Without a good copy, the box says so and offers nothing.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/connect_failures.h"
#include "damaged_pages.h"
#include "platform/db/database.h"
#include "program_start_fixture.h"
#include "support/print_qstring.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::LinesAsItStands;

constexpr int kSites = 150;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites `size` bytes at `offset` with zeros, as a disk that lost them.
void Zero(const std::string& path, std::size_t offset, std::size_t size) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  const std::string zeros(size, '\0');
  f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

// The number of a leaf page of the schema (whose root is page 1): the
// rightmost one, reached through each interior page's last child.
long SchemaLeaf(const std::string& path) {
  const std::string file = FileBytes(path);
  const auto u8 = [&](std::size_t at) { return static_cast<unsigned long>(static_cast<unsigned char>(file.at(at))); };
  long page = 1;
  for (;;) {
    const std::size_t start = static_cast<std::size_t>(page - 1) * testing::PageSize(file) + (page == 1 ? 100 : 0);
    if (u8(start) == 0x0D) return page;
    page = static_cast<long>(u8(start + 8) << 24 | u8(start + 9) << 16 | u8(start + 10) << 8 | u8(start + 11));
  }
}

class UnreadableStart : public testing::ProgramStart {
 protected:
  // A data file whose sites, journal and keys fill several pages each, the
  // shipped front end, and a first start that kept its copy. The data file
  // and the kept copy as that start left them.
  void Prepare() {
    MakeFilledDataFile(kSites, 400);
    ASSERT_TRUE(Start().empty());
    Closed();
    good_ = FileBytes(DataPath());
    kept_ = FileBytes(CopyPath());
    ASSERT_EQ(LinesAsItStands(CopyPath(), "PRAGMA integrity_check"), "ok\n");
    ASSERT_EQ(testing::SideFiles(DataPath()), std::vector<std::string>{});
  }
  // The good data file back in its place, nothing beside it, and the copy
  // its first start kept (a roll-back's start keeps a copy of its own).
  void PutBackGood() {
    for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(DataPath() + side);
    WriteBytes(DataPath(), good_);
    WriteBytes(CopyPath(), kept_);
  }
  std::size_t Pages() const { return good_.size() / testing::PageSize(good_); }
  std::size_t PageSize() const { return testing::PageSize(good_); }

  std::string good_, kept_;
};

// Every page of the data file zeroed in turn, and the head of the schema's
// first page: SQLite's check of the damaged file decides what the start
// must say. The pages are swept in kParts parts (every kParts-th page), each
// a case of its own, so that no one process runs long.
constexpr int kParts = 8;

class EveryDamagedPage : public UnreadableStart, public ::testing::WithParamInterface<int> {};

TEST_P(EveryDamagedPage, IsNamedOnceAndTheRollBackRestoresTheKeptCopy) {
  Prepare();
  struct Damage {
    std::string what;
    std::size_t offset, size;
  };
  std::vector<Damage> damages;
  if (GetParam() == 0) damages.push_back({"12 bytes at offset 100 of page 1", 100, 12});
  for (std::size_t page = 1 + static_cast<std::size_t>(GetParam()); page <= Pages(); page += kParts)
    damages.push_back({"page " + std::to_string(page), (page - 1) * PageSize(), PageSize()});
  int named = 0, unnoticed = 0;
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    PutBackGood();
    Zero(DataPath(), d.offset, d.size);
    const std::string damaged = FileBytes(DataPath());
    const bool passes = LinesAsItStands(DataPath(), "PRAGMA integrity_check") == "ok\n";
    if (passes) {
      // Nothing SQLite can tell (a free page): the start goes through.
      EXPECT_EQ(Start(), std::vector<QString>{});
      EXPECT_TRUE(testing::MenuEnabled("MFindComponent"));
      ++unnoticed;
      continue;
    }
    ++named;
    EXPECT_EQ(Start(1), std::vector<QString>{testing::DamagedText(kKeptCopyText)});
    EXPECT_TRUE(testing::MenuEnabled("MService")) << "the roll-back is out of reach";
    EXPECT_TRUE(FileBytes(CopyPath()) == kept_) << "the kept copy changed";
    EXPECT_FALSE(fs::exists(CopyPath() + ".part"));
    EXPECT_EQ(RollBack(), (std::vector<QString>{testing::kRollbackQuestion, QString::fromUtf8(kRollbackDoneText)}));
    EXPECT_TRUE(testing::MenuEnabled("MFindComponent")) << "the start after the roll-back did not get through";
    Closed();
    EXPECT_TRUE(FileBytes(DataPath()) != damaged);
    EXPECT_EQ(LinesAsItStands(DataPath(), "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(Sites(DataPath()), kSites);
    if (HasFailure()) break;  // one page's report is enough to read
  }
  EXPECT_GT(named, static_cast<int>(damages.size()) / 2) << "the sweep met too little damage to show anything";
  RecordProperty("damages", static_cast<int>(damages.size()));
  RecordProperty("unnoticed", unnoticed);
}

INSTANTIATE_TEST_SUITE_P(Parts, EveryDamagedPage, ::testing::Range(0, kParts));

// The damage the start meets first in each place it reads, without a good
// copy to go back to: told, with no way back offered, and nothing written.
TEST_F(UnreadableStart, WithoutAGoodKeptCopyTheDamageIsToldAndNoRollBackOffered) {
  Prepare();
  struct Damage {
    const char* what;
    std::function<void(const std::string&)> make;
    bool endsTheStart = true;  // else the start gets through and its copy's check finds it
  };
  const std::size_t page = PageSize();
  const std::vector<Damage> damages = {
      {"page 1", [page](const std::string& p) { Zero(p, 0, page); }},
      {"the head of the schema's first page", [](const std::string& p) { Zero(p, 100, 12); }},
      {"a leaf of the schema",
       [page](const std::string& p) { Zero(p, static_cast<std::size_t>(SchemaLeaf(p) - 1) * page, page); }},
      {"the sites the tree reads", [](const std::string& p) { testing::Damage(p, testing::LeafPage(p, "ОБЪЕКТ")); }},
      {"the journal nothing reads at the start",
       [](const std::string& p) { testing::Damage(p, testing::LeafPage(p, "Journal")); }, false},
  };
  struct Kept {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* told;
  };
  const std::vector<Kept> copies = {
      {"no kept copy", [](const std::string& p) { fs::remove(p); }, kNoKeptCopyText},
      {"a damaged kept copy", [](const std::string& p) { testing::Damage(p, testing::LeafPage(p, "ОБЪЕКТ")); },
       kDamagedKeptCopyText},
      {"a kept copy that is no database", [](const std::string& p) { WriteBytes(p, std::string(8192, 'x')); },
       kDamagedKeptCopyText},
  };
  for (const Kept& k : copies) {
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::string(k.what) + ", " + d.what);
      PutBackGood();
      k.make(CopyPath());
      const std::string kept = fs::exists(CopyPath()) ? FileBytes(CopyPath()) : "";
      d.make(DataPath());
      const std::string damaged = FileBytes(DataPath());
      EXPECT_EQ(Start(1), std::vector<QString>{testing::DamagedText(k.told)});
      if (d.endsTheStart) {
        EXPECT_FALSE(testing::MenuEnabled("MService")) << "a roll-back offered to no good copy";
      }
      Closed();
      EXPECT_TRUE(FileBytes(DataPath()) == damaged) << "the start wrote into the damaged file";
      EXPECT_EQ(fs::exists(CopyPath()) ? FileBytes(CopyPath()) : "", kept);
    }
  }
}

}  // namespace
}  // namespace vx::core
