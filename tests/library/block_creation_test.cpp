// Creating a block: the number it takes, the outputs, partitions and zones
// it brings with their numbers, types, partition and images, the journal
// rows, and what is left when it cannot be made.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "library/block_creation.h"
#include "platform/db/error.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"
#include "tree/tree_fixture.h"

namespace vx::library {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;

class BlockCreation : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
  }
  void TearDown() override {
    tree::InstallContextServices();
    TreeDbTest::TearDown();
  }
  std::int32_t Long(const std::string& sql) { return One(sql).ToLong(); }
  // A panel of site 1 with no block, made current.
  std::int32_t NewPanel(int type, int version = 0, int mode = 0) {
    Exec("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ, РЕЖИМ) VALUES (1, " + std::to_string(type) +
         ", 50, " + std::to_string(version) + ", " + std::to_string(mode) + ")");
    const std::int32_t panel = Long("SELECT MAX(КОД_ПРИБОРА) FROM ПРИБОР");
    tree::SetCurrentContext(cls::Panel, panel);
    return panel;
  }
  void Block(std::int32_t panel, int kind, int number) {
    Exec("INSERT INTO БЛОК (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, " + std::to_string(panel) + ", " +
         std::to_string(kind) + ", " + std::to_string(number) + ")");
  }
  // "number:type" of the block's zones (or outputs), in number order.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext())
      out.push_back(rs[0].ToText() + ":" + rs[1].ToText());
    return out;
  }
  std::int32_t Counts() {
    return Long("SELECT Count(*) FROM БЛОК") + Long("SELECT Count(*) FROM ВЫХОД") +
           Long("SELECT Count(*) FROM РАЗДЕЛ") + Long("SELECT Count(*) FROM ЗОНА") +
           Long("SELECT Count(*) FROM Journal");
  }
};

TEST_F(BlockCreation, NumbersLinesAndTypesFollowTheKindAndTheBlockNumber) {
  struct Case {
    const char* what;
    int panelType, kind, number;
    std::vector<int> loopBlocks;  // loop blocks already on the panel
    int expectedNumber;
    std::vector<std::string> zones, outputs;  // "number:type"
  };
  const std::vector<Case> cases = {
      {"a relay block after loop blocks 1 and 2",
       10,
       12,
       0,
       {1, 2},
       3,
       {},
       {"33:7", "33:9", "34:7", "34:9", "35:7", "35:9", "36:7", "36:9"}},
      {"a loop block numbered on", 10, 10, 0, {1}, 2, {"29:2", "30:2", "31:2", "32:2"}, {}},
      {"a display unit among loop blocks", 10, 9, 0, {1, 2}, 1, {}, {}},
      {"loop block 57", 10, 10, 57, {}, 57, {"249:2", "250:2"}, {}},
      // The line table ends at 250: relay block 57 gets outputs 249 and 250.
      {"relay block 57", 10, 12, 57, {}, 57, {}, {"249:7", "249:9", "250:7", "250:9"}},
      {"the main block of a new Ольмин", 11, 11, 1, {}, 1, {"1:1", "2:1", "3:2", "4:2"}, {"1:9", "2:9"}},
      {"the main block of a new Велорит-C5", 14, 14, 1, {}, 1, {"1:1", "2:1", "3:2", "4:2", "5:2"}, {}},
      {"the second module of a Пельтан",
       17,
       21,
       2,
       {},
       2,
       {},
       {"1:8", "2:8", "3:8", "4:8", "5:8", "6:8", "7:8", "8:8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t panel = NewPanel(c.panelType);
    for (int n : c.loopBlocks) Block(panel, 10, n);
    ASSERT_TRUE(CreateBlock(c.kind, c.number, 0));
    const std::int32_t block = core::Shared().CurrentSelection(sel::Code, cls::Block);
    EXPECT_EQ(block, Long("SELECT MAX(КОД_БЛОКА) FROM БЛОК"));
    EXPECT_EQ(Long("SELECT НОМЕР_БЛОКА FROM БЛОК WHERE КОД_БЛОКА=" + std::to_string(block)), c.expectedNumber);
    EXPECT_EQ(Long("SELECT КОД_ТБ FROM БЛОК WHERE КОД_БЛОКА=" + std::to_string(block)), c.kind);
    EXPECT_EQ(
        Rows("SELECT НОМЕР_ЗОНЫ, КОД_ТЗ FROM ЗОНА WHERE КОД_БЛОКА=" + std::to_string(block) + " ORDER BY НОМЕР_ЗОНЫ"),
        c.zones);
    EXPECT_EQ(Rows("SELECT НОМЕР_ВЫХОДА, КОД_ТИПА_ВЫХОДА FROM ВЫХОД WHERE КОД_БЛОКА=" + std::to_string(block) +
                   " ORDER BY НОМЕР_ВЫХОДА, КОД_ТИПА_ВЫХОДА"),
              c.outputs);
    // Every new zone and output carries the image of a new record.
    EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE ДАННЫЕ IS NULL AND КОД_БЛОКА=" + std::to_string(block)), 0);
    EXPECT_EQ(Long("SELECT Count(*) FROM ВЫХОД WHERE ДАННЫЕ IS NULL AND КОД_БЛОКА=" + std::to_string(block)), 0);
  }
}

TEST_F(BlockCreation, AMainBlockBringsItsPartitionWithTheZonesInItAndJournalsEachPart) {
  const std::int32_t panel = NewPanel(10);
  const std::int32_t journal = Long("SELECT Count(*) FROM Journal");
  ASSERT_TRUE(CreateBlock(8, 1, 0));
  const std::int32_t partition = Long("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=" + std::to_string(panel));
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + std::to_string(partition)).ToText(),
            "Раздел №1");
  EXPECT_EQ(Long("SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + std::to_string(partition)), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=" + std::to_string(partition)), 24);
  // 4 outputs, 1 partition and 24 zones; none for the block itself.
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal") - journal, 29);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=19"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=4"), 24);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=3 AND C=" + std::to_string(partition)), 1);

  // A kind without partitions puts its zones into the partition the
  // selection holds; a second partition-bringing block numbers on.
  ASSERT_TRUE(CreateBlock(10, 0, 0));
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE НОМЕР_ЗОНЫ>24 AND КОД_РАЗДЕЛА=" + std::to_string(partition)), 4);
  ASSERT_TRUE(CreateBlock(8, 2, 0));
  EXPECT_EQ(Long("SELECT MAX(НОМЕР_РАЗДЕЛА) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=" + std::to_string(panel)), 2);
  // Outputs of the second main block continue the numbering of their type.
  EXPECT_EQ(
      Long("SELECT MAX(НОМЕР_ВЫХОДА) FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=1 AND КОД_ПРИБОРА=" + std::to_string(panel)), 8);
}

TEST_F(BlockCreation, ADisplayUnitTakesItsVersionFromThePanel) {
  struct Case {
    int panelVersion, argument, stored;
  };
  for (const Case& c : {Case{2, 7, 0}, Case{3, 7, 1}, Case{4, 7, 3}, Case{1, 7, 7}, Case{0, 2, 2}}) {
    NewPanel(10, c.panelVersion);
    ASSERT_TRUE(CreateBlock(9, 0, c.argument));
    EXPECT_EQ(Long("SELECT ВЕРСИЯ FROM БЛОК WHERE КОД_БЛОКА=" +
                   std::to_string(core::Shared().CurrentSelection(sel::Code, cls::Block))),
              c.stored)
        << c.panelVersion;
  }
  EXPECT_EQ(DisplayUnitVersion(10, 4, 5), 5);  // only the display unit
}

TEST_F(BlockCreation, OutputsOfAnOlminInTurnstileModeStartWithOne) {
  for (int mode : {5, 4}) {
    NewPanel(11, 1, mode);
    ASSERT_TRUE(CreateBlock(11, 1, 0));
    const db::Value image = One("SELECT ДАННЫЕ FROM ВЫХОД WHERE КОД_ВЫХОДА=" +
                                std::to_string(core::Shared().CurrentSelection(sel::Code, cls::Output)));
    ASSERT_FALSE(image.IsNull());
    ASSERT_FALSE(image.AsBytes().empty());
    EXPECT_EQ(image.AsBytes()[0], mode == 5 ? 1 : 0) << mode;
  }
}

TEST_F(BlockCreation, WithEveryNumberTakenNothingIsMade) {
  const std::int32_t panel = NewPanel(10);
  for (int n = 1; n <= kMaxBlockNumber; ++n) Block(panel, n % 2 ? 10 : 12, n);
  EXPECT_EQ(FreeBlockNumber(panel, 10), 0);
  const std::int32_t before = Counts();
  const model::SelectionArray selection = core::Shared().CurrentSelection;
  EXPECT_FALSE(CreateBlock(12, 0, 0));
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(core::Shared().CurrentSelection, selection);
  // Block 57 is still given when 56 are taken.
  Exec("DELETE * FROM БЛОК WHERE НОМЕР_БЛОКА=57 AND КОД_ПРИБОРА=" + std::to_string(panel));
  EXPECT_EQ(FreeBlockNumber(panel, 12), 57);
}

TEST_F(BlockCreation, AFailurePartWayLeavesNoRowNoJournalRowAndTheSelectionAsItWas) {
  NewPanel(10);
  const std::int32_t before = Counts();
  const model::SelectionArray selection = core::Shared().CurrentSelection;
  // A kind without its reference row.
  EXPECT_THROW(CreateBlock(99, 1, 0), db::DbError);
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(core::Shared().CurrentSelection, selection);
  // The third zone's image fails.
  int zones = 0;
  SetNewRecordImageSource([&](int classId) -> std::vector<std::uint8_t> {
    if (classId == cls::Zone && ++zones == 3) throw db::DbError(3043, "disk");
    return std::vector<std::uint8_t>(8, 0);
  });
  EXPECT_THROW(CreateBlock(8, 1, 0), db::DbError);
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(core::Shared().CurrentSelection, selection);
}

}  // namespace
}  // namespace vx::library
