// A copied panel programs as its source did, whatever becomes of the source:
// the copy's relays start from the copy's own partitions.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/relay_starts.h"
#include "fixtures/configuration.h"
#include "fixtures/index_agreement.h"
#include "image/every_panel_file.h"
#include "image/image_fixture.h"
#include "library/block_creation.h"
#include "library/copy_panel.h"
#include "library/panel_regime.h"
#include "library/part_deletes.h"
#include "model/progress.h"
#include "model/schedule_layout.h"
#include "tree/tree_engine.h"

namespace vx::image {
namespace {

class CopiedPanelImage : public testing::ImageDbTest {
 public:
  // Panel 10 (type 10): its central block 1 with partitions 1 (number 3)
  // and 2 (number 7) and outputs 1..4; on its relay block 2 relay 25 starts
  // from partition 2 and relay 26 from partition 30 of panel 20.
  void SetUp() override {
    ImageDbTest::SetUp();
    Panel(10, 10, 2);
    Panel(20, 10, 2);
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, 1, 10, 8, 1)");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (2, 1, 10, 12, 2)");
    Partition(1, 10, 3);
    Partition(2, 10, 7);
    Partition(30, 20, 5);
    for (int k = 1; k <= 4; ++k) Output(100 + k, 10, k, 1, 0);
    Output(200, 10, 25, 9, 0, {{523, 2}, {522, 2}});
    Output(201, 10, 26, 9, 0, {{523, 0}, {522, 30}});
    Exec("UPDATE РАЗДЕЛ SET КОД_БЛОКА=1 WHERE КОД_ПРИБОРА=10");
    Exec("UPDATE ВЫХОД SET КОД_БЛОКА=1 WHERE КОД_ВЫХОДА<200");
    Exec("UPDATE ВЫХОД SET КОД_БЛОКА=2 WHERE КОД_ВЫХОДА>=200");
  }
};

TEST_F(CopiedPanelImage, TheCopysRelaysStartFromItsOwnPartitionsOnceTheSourceIsGone) {
  const auto source = BuildFixedPanelImage(10);
  ASSERT_TRUE(source.ok()) << source.error;
  ASSERT_EQ(+source.bytes[65], 7 + 128) << "relay 25: partition 7, logic 2";
  ASSERT_EQ(+source.bytes[67], 5) << "relay 26: partition 5 of the other panel";

  const std::int32_t copy = library::CopyPanel(10, model::NoProgress());
  ASSERT_GT(copy, 20);
  for (const char* table : {"ВЫХОД", "РАЗДЕЛ", "БЛОК", "ПРИБОР"})
    Exec(std::string("DELETE FROM ") + table + " WHERE КОД_ПРИБОРА=10");

  const auto copied = BuildFixedPanelImage(copy);
  ASSERT_TRUE(copied.ok()) << copied.error;
  std::vector<std::uint8_t> expected = source.bytes;
  expected[67] = 0;  // a partition of another panel has no copy: none
  expected[527] = copied.bytes[527];
  EXPECT_EQ(copied.bytes, expected);
  EXPECT_EQ(+copied.bytes[65], 7 + 128);
  // The copy names its own partition 7 (not the source's, now gone).
  EXPECT_EQ(One("SELECT Count(*) FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=7 AND КОД_ПРИБОРА=" + std::to_string(copy)).ToLong(),
            1);
  // It was never programmed: marked changed, as a new panel is.
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(copy)).ToLong(), 1);
}

// A copy made by an earlier version of the program: its relays still start
// from the partitions the source's relays start from. Pointed at the copy's
// own partitions of the same type and number, by the start-up's check or by
// the delete of the source's partition, the copy's image is what it was
// while the source stood (but for a relay whose partition the copy lacks,
// which starts from none), and stays so when the source's partition is
// renumbered or the source goes.
class EarlierCopy : public CopiedPanelImage {
 public:
  void SetUp() override {
    CopiedPanelImage::SetUp();
    copy_ = library::CopyPanel(10, model::NoProgress());
    field_ = *model::FindParametrField(db(), model::kRelayStartPartition);
    StartFrom(25, 2);
    StartFrom(26, 30);
    const auto built = BuildFixedPanelImage(copy_);
    ASSERT_TRUE(built.ok()) << built.error;
    before_ = built.bytes;
    ASSERT_EQ(+before_[65], 7 + 128) << "relay 25: the source's partition 7";
    ASSERT_EQ(+before_[67], 5) << "relay 26: partition 5 of panel 20";
  }
  void StartFrom(int relay, int partition) {
    const std::string where =
        " WHERE НОМЕР_ВЫХОДА=" + std::to_string(relay) + " AND КОД_ПРИБОРА=" + std::to_string(copy_);
    model::Image image = One("SELECT ДАННЫЕ FROM ВЫХОД" + where).AsBytes();
    model::WriteParametrValue(image, field_.offset, field_.typeValue, field_.sizeValue, partition);
    Exec("UPDATE ВЫХОД SET ДАННЫЕ=?" + where, {db::Value(image)});
  }
  long StartOf(int relay) {
    const model::Image image = One("SELECT ДАННЫЕ FROM ВЫХОД WHERE НОМЕР_ВЫХОДА=" + std::to_string(relay) +
                                   " AND КОД_ПРИБОРА=" + std::to_string(copy_))
                                   .AsBytes();
    return model::ReadParametrValue(image, field_.offset, field_.typeValue, field_.sizeValue)->ToLong();
  }
  // The copy's image as it was while the source stood, but for relay 26,
  // whose partition 5 the copy lacks: byte B of its line then keeps what a
  // zone of the line put there (none: 0).
  void ExpectImageKept() {
    const auto now = BuildFixedPanelImage(copy_);
    ASSERT_TRUE(now.ok()) << now.error;
    std::vector<std::uint8_t> expected = before_;
    expected[67] = 0;
    expected[527] = now.bytes[527];
    EXPECT_EQ(now.bytes, expected);
  }
  std::int32_t OwnPartition7() {
    return One("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=7 AND КОД_ПРИБОРА=" + std::to_string(copy_))
        .ToLong();
  }

  std::int32_t copy_ = 0;
  model::ParametrField field_;
  std::vector<std::uint8_t> before_;
};

TEST_F(EarlierCopy, TheStartUpsCheckKeepsItsImageWhateverBecomesOfTheSource) {
  {
    db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, false, fixtures::ShippedConnect());
    // The copy's two relays, and the source's relay 26 (panel 10 has no
    // partition numbered 5 either).
    EXPECT_EQ(core::PointRelaysAtOwnPartitionsOnce(db(), data).changed, 3);
  }
  EXPECT_EQ(StartOf(25), OwnPartition7());
  EXPECT_EQ(StartOf(26), 0);
  ExpectImageKept();
  Exec("UPDATE РАЗДЕЛ SET НОМЕР_РАЗДЕЛА=9 WHERE КОД_РАЗДЕЛА=2");
  ExpectImageKept();
  for (const char* table : {"ВЫХОД", "РАЗДЕЛ", "БЛОК", "ПРИБОР"})
    Exec(std::string("DELETE FROM ") + table + " WHERE КОД_ПРИБОРА=10");
  ExpectImageKept();
}

TEST_F(EarlierCopy, TheDeleteOfTheSourcesPartitionKeepsItsImage) {
  db().BeginTrans();
  library::ReleasePartitions("?", db::Value(2));
  Exec("DELETE FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=2");
  db().CommitTrans();
  EXPECT_EQ(StartOf(25), OwnPartition7());
  EXPECT_EQ(StartOf(26), 30) << "a partition that stays is left to the start-up's check";
  const auto now = BuildFixedPanelImage(copy_);
  ASSERT_TRUE(now.ok()) << now.error;
  std::vector<std::uint8_t> expected = before_;
  expected[527] = now.bytes[527];
  EXPECT_EQ(now.bytes, expected);
}

// The file of every panel type (image/every_panel_file.h).
class CopiesOfEveryPanel : public ::testing::Test, protected testing::EveryPanelFile {
 protected:
  void SetUp() override {
    core::Shared().Reset();
    OpenEveryPanelFile("copies");
    tree::InstallContextServices();
    InstallPanelImageBuilder();
    FillEveryPanelFile();
  }
  void TearDown() override {
    library::SetPanelImageBuilder({});
    core::Shared().LocalBase.Close();
    core::Shared().Reset();
  }

  // Every image command of a panel type but the single key's (46), by its
  // ExportCommand row.
  std::vector<std::int32_t> Commands(int type) {
    std::vector<std::int32_t> out;
    for (db::Recordset c = db().OpenRecordset(
             "SELECT CommandID FROM ExportCommand WHERE CommandID<>46 AND ArrayID=(SELECT ArrayID FROM ТИП_ПРИБОРА "
             "WHERE КОД_ТП=?) ORDER BY CommandID",
             {type});
         !c.Eof(); c.MoveNext())
      out.push_back(c[0].ToLong());
    return out;
  }

  // Where a copy's image differs from its source's by design, the copy
  // having no identifier: the identifier a type-11 panel is sent with its
  // settings (bytes 18 to 21 of command 44), which the copy's image holds
  // as 0. Set to the source's, for comparing the rest.
  static void TakeIdentifier(std::int32_t command, std::vector<std::uint8_t>& copied,
                             const std::vector<std::uint8_t>& source) {
    if (command != 5044 || copied.size() < 22 || source.size() < 22) return;
    for (std::size_t i = 18; i < 22; ++i) {
      EXPECT_EQ(copied[i], 0) << "a copy has no identifier";
      copied[i] = source[i];
    }
  }

  // Where a copy's image differs from its source's by design, the copy
  // having no keys: the key table and the check byte over it (bytes 143 on
  // of the configuration images of types 8, 9 and 13 to 16, 527 on of the
  // fixed image of type 10).
  static std::size_t KeyBytesFrom(std::int32_t command) {
    switch (command) {
      case 3:
      case 6: return 143;
      case 4: return 527;
      default: return std::numeric_limits<std::size_t>::max();
    }
  }
};

TEST_F(CopiesOfEveryPanel, BuildEveryImageOfTheirSourceButTheKeys) {
  struct Source {
    std::int32_t panel;
    int type, mode;
  };
  std::vector<Source> sources;
  for (db::Recordset p = db().OpenRecordset("SELECT КОД_ПРИБОРА, КОД_ТП, РЕЖИМ FROM ПРИБОР ORDER BY КОД_ПРИБОРА");
       !p.Eof(); p.MoveNext())
    sources.push_back({p[0].ToLong(), p[1].ToLong(), p[2].IsNull() ? 0 : p[2].ToLong()});
  std::set<std::pair<int, int>> kinds;
  for (const Source& s : sources) kinds.insert({s.type, s.type == 11 ? s.mode : 0});
  ASSERT_EQ(kinds, (std::set<std::pair<int, int>>{{8, 0},
                                                  {9, 0},
                                                  {10, 0},
                                                  {11, 0},
                                                  {11, 1},
                                                  {11, 2},
                                                  {11, 3},
                                                  {11, 4},
                                                  {11, 5},
                                                  {13, 0},
                                                  {14, 0},
                                                  {15, 0},
                                                  {16, 0},
                                                  {17, 0}}))
      << "a panel of every type, type 11 in every mode";

  for (const Source& s : sources) {
    SCOPED_TRACE("panel " + std::to_string(s.panel) + " of type " + std::to_string(s.type) + ", mode " +
                 std::to_string(s.mode));
    const std::int32_t copy = library::CopyPanel(s.panel, model::NoProgress());
    ASSERT_GT(copy, 0);
    const std::vector<std::int32_t> commands = Commands(s.type);
    ASSERT_FALSE(commands.empty());
    // The source's images as they are and as they would be without its keys.
    std::map<std::int32_t, library::PanelImageResult> source, keyless;
    for (std::int32_t c : commands) source[c] = BuildImage(c, {s.panel, 0});
    db().BeginTrans();
    db().Execute("DELETE FROM [Р-К] WHERE КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?)", {s.panel});
    db().Execute("DELETE FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {s.panel});
    for (std::int32_t c : commands) keyless[c] = BuildImage(c, {s.panel, 0});
    db().Rollback();
    const bool hasKeys = Long("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {s.panel}) > 0;
    for (std::int32_t c : commands) {
      SCOPED_TRACE("command " + std::to_string(c));
      library::PanelImageResult copied = BuildImage(c, {copy, 0});
      ASSERT_TRUE(source[c].ok()) << source[c].error;
      ASSERT_TRUE(copied.ok()) << copied.error;
      TakeIdentifier(c, copied.bytes, source[c].bytes);
      EXPECT_EQ(copied.bytes, keyless[c].bytes);
      ASSERT_EQ(copied.bytes.size(), source[c].bytes.size());
      std::vector<std::size_t> differ;
      for (std::size_t i = 0; i < copied.bytes.size(); ++i)
        if (copied.bytes[i] != source[c].bytes[i]) differ.push_back(i);
      EXPECT_TRUE(differ.empty() || differ.front() >= KeyBytesFrom(c)) << "byte " << differ.front();
      if (hasKeys && KeyBytesFrom(c) < copied.bytes.size()) {
        EXPECT_FALSE(differ.empty()) << "the keys stay behind";
      }
    }
    // Not in the images: the copy's schedule is the empty one of a new
    // panel, its identifier none, its keys none.
    db::Recordset row = db().OpenRecordset("SELECT РАСПИСАНИЕ, ИДЕНТИФИКАТОР FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {copy});
    EXPECT_EQ(row[0], s.type == model::kSchedulePanelType ? db::Value(model::EmptyScheduleImage()) : db::Value());
    EXPECT_EQ(row[1].IsNull() ? 0 : row[1].ToLong(), 0);
    EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {copy}), 0);
  }
  const db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, true, fixtures::ShippedConnect());
  EXPECT_EQ(fixtures::IntegrityCheck(data), "ok");
  fixtures::ExpectIndexesAgreeWithTables(data);
}

}  // namespace
}  // namespace vx::image
