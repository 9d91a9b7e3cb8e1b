// A fixture panel of every type the image builder makes, built, read back
// and imported into the other site: the new panel's blocks, zones,
// partitions, outputs and keys are the original's, as far as an image
// carries them, and its node is selected in the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "image/import_fixture.h"
#include "library/block_creation.h"

namespace vx::image {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rows3 = std::vector<std::vector<std::int64_t>>;

struct Case {
  int panel;       // fixture panel (code = type)
  int command;     // its image command
  char signature;  // the signature's second character when it is to be changed ('3': a version-3 Меркан), else 0
  int version;     // the imported panel's ВЕРСИЯ
  Rows3 blocks;    // КОД_ТБ, НОМЕР_БЛОКА, ВЕРСИЯ of the imported blocks
  std::int64_t zones;
  std::vector<std::int64_t> keys;  // the imported keys' numbers
};

class ImportRoundTrip : public testing::ImportTest {
 protected:
  std::string Str(std::int64_t v) { return std::to_string(v); }

  int ParamOf(const std::string& table, const std::string& id, std::int64_t code, int parametr) {
    const db::Value image = One("SELECT ДАННЫЕ FROM " + table + " WHERE " + id + "=" + Str(code));
    db::Recordset p = db().OpenRecordset("SELECT TypeValue, SizeValue FROM Parametr WHERE ParametrID=" + Str(parametr));
    const auto v = model::ReadParametrValue(image.AsBytes(), model::GetParametrOffset(db(), parametr), p[0].ToLong(),
                                            p[1].ToLong());
    return v ? static_cast<int>(v->ToLong()) : -1;
  }

  // The numbers of the partitions a key is linked to.
  std::set<std::int64_t> PartitionNumbersOfKey(std::int64_t key) {
    std::set<std::int64_t> out;
    db::Recordset r = db().OpenRecordset(
        "SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ INNER JOIN [Р-К] ON РАЗДЕЛ.КОД_РАЗДЕЛА=[Р-К].КОД_РАЗДЕЛА WHERE "
        "[Р-К].КОД_КЛЮЧА=" +
        Str(key));
    for (; !r.Eof(); r.MoveNext()) out.insert(r[0].ToLong());
    return out;
  }
  std::set<std::int64_t> ZonesOfPartitions(std::int64_t panel, const std::set<std::int64_t>& numbers,
                                           bool enabledOnly = false) {
    std::set<std::int64_t> out;
    db::Recordset r = db().OpenRecordset(
        "SELECT НОМЕР_ЗОНЫ, НОМЕР_РАЗДЕЛА FROM ЗОНА INNER JOIN РАЗДЕЛ ON ЗОНА.КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА WHERE "
        "ЗОНА.КОД_ПРИБОРА=" +
        Str(panel) + (enabledOnly ? " AND КОД_ТЗ<>4" : ""));
    for (; !r.Eof(); r.MoveNext())
      if (numbers.count(r[1].ToLong())) out.insert(r[0].ToLong());
    return out;
  }

  void Check(const Case& c) {
    SCOPED_TRACE("panel type " + std::to_string(c.panel));
    Bytes image = ReadBack(c.command, c.panel);
    if (c.signature) image[1] = static_cast<std::uint8_t>(c.signature);
    library::ExportBuffer() = image;
    const std::int64_t highest = One("SELECT Max(НОМЕР_ПРИБОРА) FROM ПРИБОР").ToLong();
    const std::int64_t journal = Count("Journal");
    {
      ui::MessageBoxScript boxes;
      ASSERT_TRUE(ImportPanelImage(2));
      EXPECT_TRUE(boxes.Shown().empty());
    }
    const std::int64_t panel = One("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР").ToLong();
    const std::string p = Str(panel);
    EXPECT_EQ(SelectedKey(), PanelNode(2, panel));
    EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel), panel);
    EXPECT_EQ(Count("Journal"), journal) << "the import writes no journal row";

    // The panel row and its marks.
    db::Recordset row = db().OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=" + p);
    EXPECT_EQ(row["КОД_ОБЪЕКТА"].ToLong(), 2);
    EXPECT_EQ(row["КОД_ТП"].ToLong(), c.panel);
    EXPECT_EQ(row["ВЕРСИЯ"].ToLong(), c.version);
    EXPECT_EQ(row["НОМЕР_ПРИБОРА"].ToLong(), highest + 1);
    EXPECT_EQ(row["ЗАПИСЬ"].ToLong(), 1);
    EXPECT_FALSE(row["ВРЕМЯ_ИЗМЕНЕНИЯ"].IsNull());
    EXPECT_TRUE(row["ВРЕМЯ_ВЫГРУЗКИ"].IsNull());
    EXPECT_EQ(row["ХАРАКТЕРИСТИКА"].ToText(), kImportedPanelText);
    EXPECT_EQ(row["РАСПИСАНИЕ"].AsBytes(), Bytes(1152, 0));
    for (int option : {8, 9, 10, 12, 13, 14, 17})
      EXPECT_EQ(ParamOf("ПРИБОР", "КОД_ПРИБОРА", panel, option), ParamOf("ПРИБОР", "КОД_ПРИБОРА", c.panel, option))
          << "option " << option;

    // Blocks.
    Rows3 blocks;
    for (db::Recordset b = db().OpenRecordset("SELECT КОД_ТБ, НОМЕР_БЛОКА, ВЕРСИЯ, КОД_ОБЪЕКТА FROM БЛОК WHERE "
                                              "КОД_ПРИБОРА=" +
                                              p + " ORDER BY КОД_БЛОКА");
         !b.Eof(); b.MoveNext()) {
      blocks.push_back({b[0].ToLong(), b[1].ToLong(), b[2].ToLong()});
      EXPECT_EQ(b[3].ToLong(), 2);
    }
    EXPECT_EQ(blocks, c.blocks);

    // Outputs: numbers 1..n on block 1, the original's modes.
    db::Recordset o = db().OpenRecordset(
        "SELECT ВЫХОД.КОД_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, КОД_ТИПА_ВЫХОДА, КОД_ТБ, НОМЕР_БЛОКА FROM ВЫХОД INNER JOIN "
        "БЛОК ON ВЫХОД.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE ВЫХОД.КОД_ПРИБОРА=" +
        p + " ORDER BY НОМЕР_ВЫХОДА");
    int outputs = 0;
    for (; !o.Eof(); o.MoveNext()) {
      const std::int64_t number = o[1].ToLong();
      EXPECT_EQ(number, ++outputs);
      const db::Value mode =
          One("SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ПРИБОРА=" + Str(c.panel) + " AND НОМЕР_ВЫХОДА=" + Str(number));
      EXPECT_EQ(o[2].ToLong(), mode.IsNull() ? 0 : mode.ToLong()) << "output " << number;
      EXPECT_EQ(ParamOf("ВЫХОД", "КОД_ВЫХОДА", o[0].ToLong(), 509), o[2].ToLong());
      EXPECT_EQ(o[3].ToLong(), 1);
      EXPECT_EQ((std::vector<std::int64_t>{o[4].ToLong(), o[5].ToLong()}),
                (std::vector<std::int64_t>{c.blocks[0][0], 1}));
    }
    EXPECT_EQ(outputs, c.panel >= 13 && c.panel <= 16 ? 2 : 4);

    // Partitions: named after their numbers, every zone in one of the panel's.
    for (db::Recordset r = db().OpenRecordset("SELECT НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ, КОД_ТИПА_РАЗДЕЛА FROM РАЗДЕЛ WHERE "
                                              "КОД_ПРИБОРА=" +
                                              p);
         !r.Eof(); r.MoveNext()) {
      EXPECT_EQ(r[1].ToText(), "Раздел №" + r[0].ToText());
      EXPECT_EQ(r[2].ToLong(), 1);
    }
    EXPECT_EQ(Count("ЗОНА WHERE КОД_ПРИБОРА=" + p), c.zones);
    EXPECT_EQ(Count("ЗОНА WHERE КОД_ПРИБОРА=" + p +
                    " AND КОД_РАЗДЕЛА NOT IN (SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE "
                    "КОД_ПРИБОРА=" +
                    p + ")"),
              0);

    // Keys.
    std::vector<std::int64_t> numbers;
    std::set<std::int64_t> named;  // zones the keys' masks name
    const bool maskFamily = c.command != 4;
    const bool hasKeys = !c.keys.empty();
    db::Recordset k = db().OpenRecordset(
        "SELECT КОД_КЛЮЧА, НОМЕР_КЛЮЧА, КОД_ТИПА_КЛЮЧА, ИДЕНТИФИКАТОР FROM КЛЮЧИ "
        "WHERE КОД_ПРИБОРА=" +
        p + " ORDER BY НОМЕР_КЛЮЧА");
    // The original's keys in the order of their images: unblocked, by number.
    db::Recordset ok = db().OpenRecordset(
        "SELECT КОД_КЛЮЧА, НОМЕР_КЛЮЧА, КОД_ТИПА_КЛЮЧА, ИДЕНТИФИКАТОР FROM КЛЮЧИ WHERE "
        "БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=" +
        Str(c.panel) + " ORDER BY НОМЕР_КЛЮЧА");
    for (; !k.Eof(); k.MoveNext()) {
      numbers.push_back(k[1].ToLong());
      const std::int64_t key = k[0].ToLong();
      // The original key of this entry: by number in a 16-byte table, by
      // place in the packed one (skipping keys that carried no partition).
      while (!ok.Eof() && (maskFamily ? ok[1].ToLong() != k[1].ToLong()
                                      : ok[2].ToLong() != 1 && PartitionNumbersOfKey(ok[0].ToLong()).empty()))
        ok.MoveNext();
      ASSERT_FALSE(ok.Eof()) << "key " << k[1].ToLong();
      const std::string original = ok[3].ToText();
      SCOPED_TRACE("key " + original);
      EXPECT_EQ(k[3].ToText().size(), 16u);
      if (original.size() == 16) {
        EXPECT_EQ(k[3].ToText().substr(2), original.substr(2));
      }
      EXPECT_EQ(k[2].ToLong(), ok[2].ToLong() == 1 ? 1 : 2);
      const std::set<std::int64_t> mine = PartitionNumbersOfKey(key);
      const std::set<std::int64_t> theirs = PartitionNumbersOfKey(ok[0].ToLong());
      if (ok[2].ToLong() == 1) {
        EXPECT_TRUE(mine.empty());
      } else if (!maskFamily) {
        EXPECT_EQ(mine, std::set<std::int64_t>{*theirs.begin()});
      } else {
        // Its partition holds zones of the original key's partitions (those
        // a later key's mask took left it) and the zones no key names,
        // disabled.
        ASSERT_EQ(mine.size(), 1u);
        const std::set<std::int64_t> zones = ZonesOfPartitions(panel, mine, true);
        const std::set<std::int64_t> allowed = ZonesOfPartitions(c.panel, theirs);
        EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), zones.begin(), zones.end()));
        named.insert(allowed.begin(), allowed.end());
      }
      if (!maskFamily) ok.MoveNext();
    }
    EXPECT_EQ(numbers, c.keys);

    // Zones: every security and fire zone of the original with its type,
    // loop parameters, 24-hour flag, block and (types 10, 22) partition.
    db::Recordset z = db().OpenRecordset(
        "SELECT ЗОНА.КОД_ЗОНЫ, НОМЕР_ЗОНЫ, КОД_ТЗ, КРУГЛОСУТОЧНАЯ, Nz(НОМЕР_РАЗДЕЛА, 0) FROM РАЗДЕЛ RIGHT JOIN ЗОНА "
        "ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=" +
        Str(c.panel));
    for (; !z.Eof(); z.MoveNext()) {
      const std::int64_t number = z[1].ToLong(), type = z[2].ToLong(), partition = z[4].ToLong();
      if (type != 1 && type != 2) continue;
      SCOPED_TRACE("zone " + std::to_string(number));
      db::Recordset n = db().OpenRecordset(
          "SELECT ЗОНА.КОД_ЗОНЫ, КОД_ТЗ, КРУГЛОСУТОЧНАЯ, Nz(НОМЕР_РАЗДЕЛА, 0), КОД_ТБ, НОМЕР_БЛОКА FROM (ЗОНА LEFT "
          "JOIN "
          "РАЗДЕЛ ON ЗОНА.КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА) LEFT JOIN БЛОК ON ЗОНА.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE "
          "ЗОНА.КОД_ПРИБОРА=" +
          p + " AND НОМЕР_ЗОНЫ=" + Str(number));
      ASSERT_FALSE(n.Eof());
      // A zone no partition carries is disabled: by its partition number 0
      // (type 10), or, on a panel with keys, by no key naming it.
      bool disabled = false;
      if (partition == 0) disabled = c.panel == 10 || hasKeys;
      if (maskFamily && hasKeys) disabled = named.count(number) == 0;
      EXPECT_EQ(n[1].ToLong(), disabled ? 4 : type);
      EXPECT_EQ(n[2].ToBool(), z[3].ToBool());
      if (!maskFamily && partition != 0) {
        EXPECT_EQ(n[3].ToLong(), partition);
      }
      if (number <= 24)
        EXPECT_EQ((std::vector<std::int64_t>{n[4].ToLong(), n[5].ToLong()}),
                  (std::vector<std::int64_t>{c.blocks[0][0], 1}));
      else
        EXPECT_EQ((std::vector<std::int64_t>{n[4].ToLong(), n[5].ToLong()}),
                  (std::vector<std::int64_t>{10, (number - 21) / 4}));
      const std::int64_t mine = n[0].ToLong(), theirs = z[0].ToLong();
      const auto same = [&](int id) {
        EXPECT_EQ(ParamOf("ЗОНА", "КОД_ЗОНЫ", mine, id), ParamOf("ЗОНА", "КОД_ЗОНЫ", theirs, id)) << "parameter " << id;
      };
      same(400);
      same(410);
      if (type == 1) {
        same(405);
        same(406);
        EXPECT_EQ(ParamOf("ЗОНА", "КОД_ЗОНЫ", mine, 401),
                  ParamOf("ЗОНА", "КОД_ЗОНЫ", theirs, 400) == 3 ? ParamOf("ЗОНА", "КОД_ЗОНЫ", theirs, 401) : 0);
      }
    }

    // The image read back is kept as it came.
    std::ifstream dump(dumps_ + "/arrRead.bin", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(dump), {}), image);
  }
};

TEST_F(ImportRoundTrip, EveryBuiltTypeComesBackAsANewPanelOfTheOtherSite) {
  const Case cases[] = {
      {8, 3, 0, 0, {{6, 1, 0}}, 16, {1, 2, 5}},
      {9, 3, 0, 0, {{7, 1, 0}}, 24, {}},
      {13, 6, 0, 0, {{13, 1, 0}}, 3, {}},
      {14, 6, 0, 0, {{14, 1, 0}}, 5, {1}},
      {15, 6, 0, 0, {{15, 1, 0}}, 6, {}},
      {16, 6, 0, 0, {{16, 1, 0}}, 8, {}},
      // Zone 25 makes loop block 1, the relay on line 29 loop block 2 (an
      // image does not tell a relay line from a loop); keys 1 and 7 come
      // back as 1 and 2, key 30 (no partition) and 40 (blocked) not at all.
      {10, 4, '3', 3, {{8, 1, 0}, {9, 1, 1}, {10, 1, 0}, {10, 2, 0}}, 32, {1, 2}},
      {10, 4, 0, 2, {{8, 1, 0}, {9, 1, 0}, {10, 1, 0}, {10, 2, 0}}, 32, {1, 2}},
      {22, 4, 0, 2, {{8, 1, 0}, {9, 1, 0}}, 24, {}},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(ImportRoundTrip, LoopBlocksKeepTheNumbersOfTheirLinesSoABlockAddedLaterFindsItsOwn) {
  // Lines 25 and 33 in use, 29..32 not: loop blocks 1 and 3.
  Bytes image = ReadBack(4, 10);
  for (int i = 64; i < 516; ++i) image[static_cast<std::size_t>(i)] = 0;
  image[14 + 2 * 25] = 0x20;
  image[14 + 2 * 33] = 0x20;
  library::ExportBuffer() = image;
  ui::MessageBoxScript boxes;
  ASSERT_TRUE(ImportPanelImage(2));
  const std::int64_t panel = One("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР").ToLong();
  const std::string p = std::to_string(panel);
  EXPECT_EQ(One("SELECT НОМЕР_БЛОКА FROM БЛОК INNER JOIN ЗОНА ON БЛОК.КОД_БЛОКА=ЗОНА.КОД_БЛОКА WHERE "
                "ЗОНА.КОД_ПРИБОРА=" +
                p + " AND НОМЕР_ЗОНЫ=33")
                .ToLong(),
            3);
  // The next loop block takes the free number 2 and lines 29..32, which no
  // zone of the panel holds yet.
  auto& cur = core::Shared().CurrentSelection;
  cur(model::sel::Code, model::cls::Site) = 2;
  cur(model::sel::Type, model::cls::Panel) = 10;
  cur(model::sel::Type, model::cls::Block) = library::kLoopBlock;
  ASSERT_TRUE(library::CreateBlock(library::kLoopBlock, 0, 0));
  EXPECT_EQ(
      One("SELECT НОМЕР_БЛОКА FROM БЛОК WHERE КОД_БЛОКА=" + std::to_string(cur(model::sel::Code, model::cls::Block)))
          .ToLong(),
      2);
  EXPECT_EQ(Count("(SELECT НОМЕР_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=" + p + " GROUP BY НОМЕР_ЗОНЫ HAVING Count(*)>1)"),
            0);
  EXPECT_EQ(Count("ЗОНА WHERE КОД_ПРИБОРА=" + p + " AND НОМЕР_ЗОНЫ BETWEEN 29 AND 32"), 4);
}

TEST_F(ImportRoundTrip, TheSameImageTwiceMakesTwoPanelsWithConsecutiveNumbers) {
  library::ExportBuffer() = ReadBack(3, 8);
  ui::MessageBoxScript boxes;
  ASSERT_TRUE(ImportPanelImage(2));
  ASSERT_TRUE(ImportPanelImage(1));
  db::Recordset r = db().OpenRecordset("SELECT TOP 2 НОМЕР_ПРИБОРА, КОД_ОБЪЕКТА FROM ПРИБОР ORDER BY КОД_ПРИБОРА DESC");
  const std::int64_t second = r[0].ToLong();
  EXPECT_EQ(r[1].ToLong(), 1);
  r.MoveNext();
  EXPECT_EQ(r[0].ToLong() + 1, second);
  EXPECT_EQ(Count("КЛЮЧИ WHERE ИДЕНТИФИКАТОР='YY000000000CDE01'"), 2);
  EXPECT_EQ(SelectedKey(), PanelNode(1, One("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР").ToLong()));
}

}  // namespace
}  // namespace vx::image
