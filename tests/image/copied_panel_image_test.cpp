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

// A configured data file (fixtures/configuration.h, of the current schema)
// with a front end linked to it. Beside its panels (types 8, 10 in modes 3
// and 1, 11 in mode 0 and 17) panels made as the panel card makes them:
// types 9 and 13 to 16, and 11 in modes 1 to 5 (zone 4 a line zone in no
// partition). Every panel's, zone's and output's parameters hold values that
// differ from record to record, every output starts from a partition of its
// own panel, the type-11 panels hold a schedule and an identifier, and
// panels of types 8, 9, 10, 11 and 14 hold keys.
class CopiesOfEveryPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Shared().Reset();
    const std::string folder = fixtures::ProcessFolder();
    const std::string data = folder + "/copies-Integrity.qdx", front = folder + "/copies-LocalBase.qdx";
    fixtures::RemoveDatabaseFiles(data);
    fixtures::MakeConfiguredDataFile(data, 210);
    fixtures::CopyShipped("LocalBase.qdx", front);
    core::Shared().LocalBase = db::Database::Open(front, false, false, fixtures::ShippedConnect());
    fixtures::LinkDataTables(db(), data);
    core::Shared().IntegrityPath = data;
    tree::InstallContextServices();
    InstallPanelImageBuilder();

    // The configuration numbers the zones and outputs of each block from 1;
    // the type-10 panel's loop and relay blocks take their lines as the
    // program numbers them (block n: lines 21 + 4n to 24 + 4n), so that its
    // lines are not summed twice.
    db().Execute(
        "UPDATE ЗОНА SET НОМЕР_ЗОНЫ=20+4*(SELECT НОМЕР_БЛОКА FROM БЛОК WHERE БЛОК.КОД_БЛОКА=ЗОНА.КОД_БЛОКА)+НОМЕР_ЗОНЫ "
        "WHERE КОД_БЛОКА IN (SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ТБ=10)");
    db().Execute(
        "UPDATE ВЫХОД SET НОМЕР_ВЫХОДА=20+4*(SELECT НОМЕР_БЛОКА FROM БЛОК WHERE БЛОК.КОД_БЛОКА=ВЫХОД.КОД_БЛОКА)+"
        "НОМЕР_ВЫХОДА WHERE КОД_БЛОКА IN (SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ТБ=12)");
    for (int type : {9, 13, 14, 15, 16}) NewPanel(type, 0);
    for (int mode = 1; mode <= 5; ++mode) NewPanel(11, mode);
    db().BeginTrans();
    int salt = 0;
    for (db::Recordset p = db().OpenRecordset("SELECT КОД_ПРИБОРА, КОД_ТП FROM ПРИБОР ORDER BY КОД_ПРИБОРА"); !p.Eof();
         p.MoveNext())
      Fill(p[0].ToLong(), p[1].ToLong(), ++salt);
    db().CommitTrans();
  }
  void TearDown() override {
    library::SetPanelImageBuilder({});
    core::Shared().LocalBase.Close();
    core::Shared().Reset();
  }
  db::Database& db() { return core::Shared().LocalBase; }
  std::int32_t Long(const std::string& sql, const std::vector<db::Value>& params = {}) {
    return db().FirstLong(sql, params);
  }

  // A panel as the card's save makes it: its mandatory blocks, its first
  // zones' types in partition 1 (type 11: the layout of its mode), the fire
  // zones round the clock.
  void NewPanel(int type, int mode) {
    db().Execute(
        "INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ, ВЕРСИЯ) VALUES (1, ?, (SELECT "
        "Max(НОМЕР_ПРИБОРА)+1 "
        "FROM ПРИБОР), ?, ?)",
        {type, mode, type == 11 ? 4 : 3});
    const std::int32_t panel = Long("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР");
    tree::SetCurrentContext(model::cls::Panel, panel);
    std::vector<int> kinds;
    for (db::Recordset k = db().OpenRecordset(
             "SELECT КОД_ТБ FROM ТИП_БЛОКА WHERE КОД_ТП=? AND ОБЯЗАТЕЛЬНЫЙ=True ORDER BY КОД_ТБ", {type});
         !k.Eof(); k.MoveNext())
      kinds.push_back(k[0].ToLong());
    for (int kind : kinds) ASSERT_TRUE(library::CreateBlock(kind, 1, 0)) << type;
    const std::int32_t partition =
        Long("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=1 AND КОД_ПРИБОРА=?", {panel});
    ASSERT_NE(partition, 0) << type;
    if (type == 11) {
      library::ApplyPanelRegime(panel, Long("SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ПРИБОРА=?", {panel}), partition, 0);
    } else {
      db().Execute("UPDATE ЗОНА SET КОД_ТЗ=1, КОД_РАЗДЕЛА=? WHERE НОМЕР_ЗОНЫ IN (1,2) AND КОД_ПРИБОРА=?",
                   {partition, panel});
      if (type == 9)
        db().Execute("UPDATE ЗОНА SET КОД_ТЗ=2, КОД_РАЗДЕЛА=? WHERE НОМЕР_ЗОНЫ IN (3,4) AND КОД_ПРИБОРА=?",
                     {partition, panel});
    }
    db().Execute("UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=True WHERE КОД_ТЗ=2 AND КОД_ПРИБОРА=?", {panel});
  }

  db::Value Blob(int classId, const std::vector<std::pair<int, int>>& values) {
    model::Image image = model::NewClassImage(db(), classId);
    for (const auto& [id, v] : values) {
      const auto f = model::FindParametrField(db(), id);
      if (f) model::WriteParametrValue(image, f->offset, f->typeValue, f->sizeValue, v);
    }
    return db::Value(image);
  }

  // The parameters of a panel and of its zones and outputs, from the
  // record's number and the panel's salt; the outputs start from the
  // panel's partitions in turn.
  void Fill(std::int32_t panel, int type, int salt) {
    db().Execute("UPDATE ПРИБОР SET ДАННЫЕ=? WHERE КОД_ПРИБОРА=?", {Blob(model::cls::Panel, {{2, 31 + salt},
                                                                                             {3, 47 + salt},
                                                                                             {4, 5},
                                                                                             {5, 2 + salt % 3},
                                                                                             {6, 9},
                                                                                             {7, 12},
                                                                                             {8, salt % 2},
                                                                                             {9, 1},
                                                                                             {10, salt % 2},
                                                                                             {12, 1},
                                                                                             {13, 1},
                                                                                             {17, 1},
                                                                                             {19, 4321 + salt},
                                                                                             {20, 900},
                                                                                             {21, 8765},
                                                                                             {48, 120 + salt}}),
                                                                    panel});
    std::vector<std::int32_t> partitions;
    for (db::Recordset r =
             db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=? ORDER BY КОД_РАЗДЕЛА", {panel});
         !r.Eof(); r.MoveNext())
      partitions.push_back(r[0].ToLong());
    for (db::Recordset z =
             db().OpenRecordset("SELECT КОД_ЗОНЫ, НОМЕР_ЗОНЫ, КОД_ТЗ FROM ЗОНА WHERE КОД_ПРИБОРА=?", {panel});
         !z.Eof(); z.MoveNext()) {
      const int m = z[1].ToLong() + salt;
      const bool fire = !z[2].IsNull() && z[2].ToLong() == 2;
      db().Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=?",
                   {Blob(model::cls::Zone, {{400, fire ? m % 3 + 1 : 2 + m % 2},
                                            {401, (m / 4) % 4},
                                            {402, m % 2},
                                            {403, (m / 2) % 2},
                                            {404, (m / 3) % 2},
                                            {405, (m / 5) % 2},
                                            {406, (m / 6) % 2},
                                            {407, (m * 37) % 256},
                                            {408, (m / 7) % 2},
                                            {409, (m / 8) % 2},
                                            {410, (m / 9) % 2}}),
                    z[0]});
    }
    for (db::Recordset o =
             db().OpenRecordset("SELECT КОД_ВЫХОДА, НОМЕР_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?", {panel});
         !o.Eof(); o.MoveNext()) {
      const int n = o[1].ToLong(), m = n + salt;
      const int start = partitions.empty() ? 0 : partitions[static_cast<std::size_t>(n) % partitions.size()];
      db().Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ВЫХОДА=?", {Blob(model::cls::Output, {{500, (m * 13) % 256},
                                                                                              {501, m % 2},
                                                                                              {502, (m * 71) % 601},
                                                                                              {503, (m / 2) % 2},
                                                                                              {505, (m / 3) % 2},
                                                                                              {506, (m + 1) % 2},
                                                                                              {507, (m / 4) % 2},
                                                                                              {508, (m / 5) % 2},
                                                                                              {510, (m / 6) % 2},
                                                                                              {522, start},
                                                                                              {523, m % 4},
                                                                                              {524, m % 16},
                                                                                              {525, m % 8}}),
                                                                    o[0]});
    }
    if (type == 11) {
      db::Bytes schedule(model::kScheduleImageSize);
      for (std::size_t i = 0; i < schedule.size(); ++i) schedule[i] = static_cast<std::uint8_t>(i * 7 + salt);
      db().Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=?, ИДЕНТИФИКАТОР=? WHERE КОД_ПРИБОРА=?",
                   {db::Value(schedule), 7000 + salt, panel});
    }
    if ((type == 8 || type == 9 || type == 14) &&
        Long("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {panel}) == 0) {
      for (int k = 1; k <= 2; ++k) {
        db().Execute(
            "INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, ДАННЫЕ) VALUES "
            "(1, "
            "?, 2, ?, ?, ?)",
            {panel, k, "0A00000000B1C2" + std::to_string(10 + k), Blob(model::cls::Key, {{700, 10 + k}, {701, k}})});
        if (!partitions.empty())
          db().Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (?, (SELECT Max(КОД_КЛЮЧА) FROM КЛЮЧИ))",
                       {partitions.front()});
      }
    }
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
