// The partition card: the number and block of a new partition, the rules
// of its ticks, the save with its memberships and journal rows, and the
// refusals that leave the database as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "editors/cfpartition.h"
#include "editors/panel_parts_fixture.h"
#include "editors/partition_rules.h"
#include "editors/zone_commands.h"
#include "fixtures/other_panels.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"

namespace vx::editors {
namespace {

// Tests the partition card, CFPartition, and the partition rules it uses, on PanelPartsTest's
// database with another partition, free zones and another key added in SetUp. FreePartitionNumber,
// NewPartitionBlock and PartitionZoneListQuery are checked directly. The zone list is also
// compared with a right-join query and checked for the number of database steps it takes as other
// panels are added. The card tests open a partition in view, in edit or as new, tick list rows
// with UserTick and press the standard buttons. They then read back the zones, the key links
// through Links and the journal rows through JournalTexts. The delete tests run the delete
// commands with the partition set as the tree's current context.
class PartitionCard : public testing::PanelPartsTest {
 protected:
  // Panel 1 (type 8, block 1): partition 1 "Периметр" (number 1) with zones
  // 1 and 2 and key 1; here also partition 5 (number 2) with zone 3, free
  // zones 4 and 5, and key 4 with a Touch Memory identifier, linked to 5.
  void SetUp() override {
    // The base data comes first, since the rows below refer to its panel 1 and block 1.
    PanelPartsTest::SetUp();
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "НАИМЕНОВАНИЕ) VALUES (5, 1, 1, 1, 1, 2, 'Склад')");
    // Zone 3 goes to partition 5, while zones 4 and 5 get partition code 0, which the card treats
    // as free.
    for (int n : {3, 4, 5})
      Exec(
          "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (" +
          std::to_string(n) + ", 1, 1, 1, " + (n == 3 ? "5" : "0") + ", 1, " + std::to_string(n) + ")");
    // Key 4, number 4, is given its long identifier.
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES "
        "(4, "
        "1, 1, 2, 4, '01000012AB34CD01')");
    // Key 4 opens partition 5 only.
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (5, 4)");
  }
  // Block 7, the central block of the type-11 panel 3, with zones 1 to 4.
  void AddType11Block() {
    // Block 7 is of type 11 on panel 3; its zones are inserted without a partition code.
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (7, 2, 3, 11, 1)");
    for (int n = 1; n <= 4; ++n)
      Exec("INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (2, 3, 7, 1, " +
           std::to_string(n) + ")");
  }
  std::string Links(int key) {
    // Gives the partition codes a key is linked to, ascending and joined by commas, such as "1,5";
    // a key with no link gives an empty string.
    std::string out;
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=" + std::to_string(key) +
                                               " ORDER BY КОД_РАЗДЕЛА");
         !rs.Eof(); rs.MoveNext())
      out += (out.empty() ? "" : ",") + rs[0].ToText();
    return out;
  }
  std::vector<std::string> JournalTexts() {
    std::vector<std::string> out;
    for (db::Recordset rs = db().OpenRecordset("SELECT B, D, J FROM Journal ORDER BY 1, 2, 3"); !rs.Eof();
         rs.MoveNext())
      out.push_back(rs[0].ToText() + " " + rs[1].ToText() + " " + (rs[2].IsNull() ? "" : rs[2].ToText()));
    // The strings are sorted again, so their order is by text and not by the query's numeric
    // order.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(PartitionCard, ANewPartitionTakesTheLowestFreeNumberOfItsPanel) {
  struct Case {
    const char* extra;  // partitions added to panel 1 (numbers 1 and 2 are taken)
    std::optional<int> number;
  };
  // Each extra row is (object, panel, block, type, number). Numbers 1 and 2 are already taken, so
  // the lowest free number is 3; only a type-1 partition on panel 1 numbered 3 moves it to 4.
  const Case cases[] = {
      {"", 3},
      {"(1,1,1,1,3)", 4},
      {"(1,1,1,2,3)", 3},  // an access point's number is not a partition's
      {"(1,2,2,1,3)", 3},  // nor is another panel's
  };
  for (const Case& c : cases) {
    // Partitions with codes above 5 are removed, so each case starts from the fixture's partitions
    // 1 and 5.
    Exec("DELETE FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА>5");
    // The first case adds no row.
    if (*c.extra)
      Exec(std::string(
               "INSERT INTO РАЗДЕЛ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES ") +
           c.extra);
    EXPECT_EQ(FreePartitionNumber(1), c.number) << c.extra;
  }
  // Numbers 3 up to kMaxPartitionNumber are filled, leaving none free.
  for (int n = 3; n <= kMaxPartitionNumber; ++n)
    Exec("INSERT INTO РАЗДЕЛ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (1,1,1,1," +
         std::to_string(n) + ")");
  EXPECT_EQ(FreePartitionNumber(1), std::nullopt);
  // NewPartitionBlock picks the block for a new partition from the panel and its type, and gives 0
  // when the panel has no block.
  EXPECT_EQ(NewPartitionBlock(1, 8), 1);
  EXPECT_EQ(NewPartitionBlock(2, 10), 2);  // the ЦБ, not the display unit or the relay block
  EXPECT_EQ(NewPartitionBlock(3, 11), 0);  // panel 3 has no block
}

TEST_F(PartitionCard, WithEveryNumberTakenNoPartitionIsMade) {
  for (int n = 3; n <= kMaxPartitionNumber; ++n)
    Exec("INSERT INTO РАЗДЕЛ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (1,1,1,1," +
         std::to_string(n) + ")");
  // The count is taken first, so the refusal can be seen to add no partition.
  const long before = Long("SELECT Count(*) FROM РАЗДЕЛ");
  ui::MessageBoxScript boxes;
  // OpenNew returns no card at all when no number is free.
  EXPECT_EQ(OpenNew<CFPartition>(model::cls::Partition, model::cls::Panel, 1), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "У прибора заняты все номера разделов (1-81). Новый раздел не может быть создан.");
  EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ"), before);
}

TEST_F(PartitionCard, TheZoneListOffersTheBlocksZonesButAccessPointLines) {
  // Zone 6 is of type 3 and is not among block 1's listed numbers.
  Exec("INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (1, 1, 1, 3, 6)");
  AddType11Block();
  struct Case {
    int block, panelType;
    std::string numbers;
  };
  // Type 11 lists only zones 1 and 2 of block 7, while type 10 on the same block lists all four.
  for (const Case& c : {Case{1, 8, "1,2,3,4,5"}, Case{7, 11, "1,2"}, Case{7, 10, "1,2,3,4"}}) {
    std::string sql = PartitionZoneListQuery(c.block, c.panelType);
    // The SQL sits after the text's first character and before its first '}'; everything after
    // that is dropped.
    sql = sql.substr(1, sql.find('}') - 1);
    std::string got;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext())
      got += (got.empty() ? "" : ",") + rs[0].ToText();
    EXPECT_EQ(got, c.numbers) << c.block << " " << c.panelType;
  }
}

// The list text of a block's zones without the container braces and widths.
std::string ZoneListSql(std::int32_t block, std::int32_t panelType) {
  const std::string list = PartitionZoneListQuery(block, panelType);
  // When the text has no '}', find gives npos, and everything from the second character on is
  // kept.
  return list.substr(1, list.find('}') - 1);
}

// The same list read with the partitions leading a right join, as the card
// once read it: what the list must still show.
std::string ZoneListWithThePartitionsLeading(std::int32_t block, std::int32_t panelType) {
  // КОД_ТЗ<>3 also drops zones whose type is Null, because a comparison with Null is not true;
  // type 11 also leaves out zone numbers 3 and 4.
  return std::string("SELECT ") + " НОМЕР_ЗОНЫ  as №," +
         " Switch(КОД_ТЗ=1,'Охранная',КОД_ТЗ=2,'Пожарная',КОД_ТЗ=3,'ТД',КОД_ТЗ=4,'Отключена',КОД_ТЗ=5,'Температурный "
         "датчик') AS Тип," +
         " РАЗДЕЛ.НОМЕР_РАЗДЕЛА as Рзд," + " ЗОНА.ХАРАКТЕРИСТИКА as Характеристика," +
         " ЗОНА.КОД_РАЗДЕЛА, ЗОНА.КОД_ЗОНЫ " +
         " From РАЗДЕЛ  RIGHT JOIN ЗОНА ON РАЗДЕЛ.КОД_РАЗДЕЛА = ЗОНА.КОД_РАЗДЕЛА" + " WHERE КОД_ТЗ<>3 " +
         (panelType == 11 ? " AND НОМЕР_ЗОНЫ Not in(3,4)" : "") + " AND ЗОНА.КОД_БЛОКА=" + std::to_string(block) +
         " Order By ЗОНА.НОМЕР_ЗОНЫ";
}

// The column names and the rows of a query, cells joined by "|" (Null as "~").
std::vector<std::string> Listed(db::Database& db, const std::string& sql) {
  // The header comes first, then one row per record, so two queries match only when their column
  // names, their order and every value match, with Null compared as "~".
  db::Recordset rs = db.OpenRecordset(sql);
  std::string header;
  for (const db::FieldInfo& f : rs.Fields()) header += (header.empty() ? "" : "|") + f.name;
  std::vector<std::string> rows{header};
  for (; !rs.Eof(); rs.MoveNext()) {
    std::string row;
    for (int i = 0; i < rs.FieldCount(); ++i) row += (i ? "|" : "") + (rs[i].IsNull() ? "~" : rs[i].ToText());
    rows.push_back(row);
  }
  return rows;
}

TEST_F(PartitionCard, TheZoneListShowsTheRowsAndColumnsItAlwaysShowed) {
  // Besides zones in partitions 1 and 5 and free ones (code 0): a zone with
  // no partition code, one naming a partition that does not exist, one of a
  // partition without a number, one without a type or a number, a partition
  // without zones, and zones of other blocks in the same partitions.
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА) VALUES (6, 1, 1, 1, 1)");
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES "
      "(7, 1, 1, 1, 1, 9)");
  // Each row is (zone code, object, panel, block, partition code, type, number, description).
  const char* const zones[] = {
      "(10, 1, 1, 1, Null, 2, 6, 'Без раздела')",
      "(11, 1, 1, 1, 99, 4, 7, Null)",
      "(12, 1, 1, 1, 6, 5, 8, 'x')",
      "(13, 1, 1, 1, 5, Null, Null, Null)",
      "(14, 1, 1, 1, 1, 3, 9, Null)",
      "(15, 2, 3, 7, 1, 1, 3, Null)",
      "(16, 2, 3, 7, 5, 1, 5, Null)",
      "(17, 2, 3, 7, 0, 2, 1, Null)",
      "(18, 2, 3, 7, 1, 1, 4, Null)",
  };
  Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (7, 2, 3, 11, 1)");
  for (const char* z : zones)
    Exec(std::string("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, "
                     "НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА) VALUES ") +
         z);
  struct Case {
    int block, panelType;
  };
  // Block 9 does not exist, so that case compares two lists holding only the header.
  for (const Case& c : {Case{1, 8}, Case{1, 11}, Case{7, 11}, Case{7, 10}, Case{2, 10}, Case{9, 8}}) {
    SCOPED_TRACE("block " + std::to_string(c.block) + ", panel type " + std::to_string(c.panelType));
    const std::vector<std::string> listed = Listed(db(), ZoneListSql(c.block, c.panelType));
    EXPECT_EQ(listed, Listed(db(), ZoneListWithThePartitionsLeading(c.block, c.panelType)));
    EXPECT_EQ(listed.front(), "№|Тип|Рзд|Характеристика|КОД_РАЗДЕЛА|КОД_ЗОНЫ");
  }
  // Zone 10 with no partition code, zone 11 naming the missing partition 99 and zone 12 in the
  // numberless partition 6 all show ~ as the partition number. Zone 13, which has no type, and
  // zone 14, of type 3, are left out. Zone 3 shows 2, the number of its partition 5.
  EXPECT_EQ(Listed(db(), ZoneListSql(1, 8)),
            (std::vector<std::string>{"№|Тип|Рзд|Характеристика|КОД_РАЗДЕЛА|КОД_ЗОНЫ", "1|Охранная|1|~|1|1",
                                      "2|Пожарная|1|Склад ГСМ|1|2", "3|Охранная|2|~|5|3", "4|Охранная|~|~|0|4",
                                      "5|Охранная|~|~|0|5", "6|Пожарная|~|Без раздела|~|10", "7|Отключена|~|~|99|11",
                                      "8|Температурный датчик|~|x|6|12"}));
}

// The list of a block's zones reads the block's zones alone: it takes as
// many steps beside 400 other panels, each with its block, partitions and
// zones, as beside five of them.
TEST_F(PartitionCard, TheZoneListOfABlockCostsWhatTheBlockHolds) {
  AddType11Block();
  struct Case {
    int block, panelType;
  };
  const Case cases[] = {{1, 8}, {7, 11}};
  // StepsOf returns a count for each kind of step the database ran while the list was read.
  const auto steps = [&](const Case& c) {
    return fixtures::StepsOf(db(), [&] { Listed(db(), ZoneListSql(c.block, c.panelType)); });
  };
  // Five other panels go in first, so both measurements run beside some foreign rows.
  fixtures::FillOtherPanels(db(), 0, 5);
  for (const Case& c : cases) steps(c);  // the statements prepared, the tables' descriptions read
  std::vector<std::map<std::string, long long>> few;
  for (const Case& c : cases) few.push_back(steps(c));
  // 395 more panels make 400 in all.
  fixtures::FillOtherPanels(db(), 5, 395);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("block " + std::to_string(cases[i].block));
    // StepChanges lists each count that differs between the two runs.
    const std::vector<std::string> changes = fixtures::StepChanges(few[i], steps(cases[i]));
    // The message is streamed only when the expectation fails, and changes then holds at least one
    // entry.
    EXPECT_TRUE(changes.empty()) << changes.front();
  }
}

TEST_F(PartitionCard, EditingMovesTickedZonesInAndLinksTickedKeys) {
  // ЗАПИСЬ starts at 0, so the save can be seen to set it.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=1");
  CFPartition* card = Open<CFPartition>(model::cls::Partition, 1, model::EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text(), "РАЗДЕЛ №1");
  EXPECT_EQ(card->TBName->text(), "Периметр");
  // In view only its own zones and keys, without check boxes.
  EXPECT_EQ(card->lvItemZone->Count(), 2);
  EXPECT_FALSE(card->lvItemZone->CheckBoxes());
  ASSERT_EQ(card->lvItemKey->Count(), 1);
  EXPECT_FALSE(card->lvItemKey->CheckBoxes());

  forms::ExecuteStandartButton(forms::ButtonEdit);
  // In edit the list offers all five zones of block 1 and three keys, with the partition's own
  // rows ticked.
  ASSERT_EQ(card->lvItemZone->Count(), 5);
  ASSERT_EQ(card->lvItemKey->Count(), 3);
  EXPECT_TRUE(Row(card->lvItemZone, 0, "1")->Checked());
  EXPECT_FALSE(Row(card->lvItemZone, 0, "3")->Checked());
  // Column 2 of a row gives the number of the partition the row is in now: key 4 is in partition
  // 5, numbered 2.
  EXPECT_EQ(Row(card->lvItemKey, 0, "4")->SubItem(2), "2");
  UserTick(Row(card->lvItemZone, 0, "3"), true);  // from partition 5
  UserTick(Row(card->lvItemZone, 0, "4"), true);  // from none
  // Ticking zone 4 changes its partition number in the list to this partition's 1 before any save.
  EXPECT_EQ(Row(card->lvItemZone, 0, "4")->SubItem(2), "1");
  UserTick(Row(card->lvItemKey, 0, "2"), true);
  Shot("partition_card_edit");
  ui::ModalScript modal;
  // ModalScript catches any modal form the save opens.
  card->StandartButton_Click(forms::ButtonApply);

  // Zones 1 to 4 are now in partition 1; zone 5 stayed unticked and free.
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=1"), 4);
  EXPECT_EQ(Long("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=5"), 0);
  // Key 2 gained the link and key 1 kept its own.
  EXPECT_EQ(Links(2), "1");
  EXPECT_EQ(Links(1), "1");
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
  // One row is written for the partition itself, one for each moved zone (3 from another partition
  // and 4 from none, with the same text), and one for the linked key.
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{
                                "3 3 ",
                                "3 4 Назначение зоны в другой раздел: 1, Периметр",
                                "3 4 Назначение зоны в другой раздел: 1, Периметр",
                                "3 7 Назначение ключа в другой раздел: 1, Периметр",
                            }));
  // After the save the Apply button is disabled.
  EXPECT_FALSE(card->StandartButton(forms::ButtonApply)->isEnabled());
}

TEST_F(PartitionCard, AZoneStaysAndAKeyKeepsOnePartition) {
  CFPartition* card = Open<CFPartition>(model::cls::Partition, 1, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  ui::ListItem* zone = Row(card->lvItemZone, 0, "1");
  // A zone already in the partition cannot be unticked: the tick comes straight back.
  UserTick(zone, false);
  EXPECT_TRUE(zone->Checked());
  ui::ListItem* key = Row(card->lvItemKey, 0, "1");  // only in partition 1
  // Nor can a key whose only partition is this one.
  UserTick(key, false);
  EXPECT_TRUE(key->Checked());
  // Key 4 opens partition 5: ticked here it leaves 5, having a long identifier.
  UserTick(Row(card->lvItemKey, 0, "4"), true);
  // Key 2 with a short password opens partitions 5 and 1 afterwards.
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='1234' WHERE КОД_КЛЮЧА=2");
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (5, 2)");
  UserTick(Row(card->lvItemKey, 0, "2"), true);
  ui::ModalScript modal;
  card->StandartButton_Click(forms::ButtonApply);
  // Key 4 with its long identifier moves from 5 to 1, while key 2 with its short one keeps 5 and
  // gains 1.
  EXPECT_EQ(Links(4), "1");
  EXPECT_EQ(Links(2), "1,5");
  // Unticking a key that opens another partition too removes only this link.
  ui::ListItem* two = Row(card->lvItemKey, 0, "2");
  ASSERT_TRUE(two->Checked());
  // Key 2 still opens partition 5, so this time the untick holds.
  UserTick(two, false);
  EXPECT_FALSE(two->Checked());
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(Links(2), "5");
}

TEST_F(PartitionCard, ANewPartitionTakesTheFreeZonesAndIsWrittenWhole) {
  CFPartition* card = OpenNew<CFPartition>(model::cls::Partition, model::cls::Panel, 1);
  ASSERT_NE(card, nullptr);
  // The proposed name is built from the free number 3, and all of it is selected.
  EXPECT_EQ(card->TBName->text(), "Раздел №3");
  EXPECT_EQ(card->TBName->selectedText(), "Раздел №3");
  // The proposed name has the focus: typing replaces it.
  ui::WindowFrame(card)->activateWindow();
  QApplication::processEvents();
  QWidget* focused = QApplication::focusWidget();
  ASSERT_EQ(focused, card->TBName);
  QTest::keyClicks(focused, "Sklad 7");
  EXPECT_EQ(card->TBName->text(), "Sklad 7");
  // A new partition starts with the free zones 4 and 5 ticked and the zones of other partitions
  // unticked.
  EXPECT_TRUE(Row(card->lvItemZone, 0, "4")->Checked());
  EXPECT_TRUE(Row(card->lvItemZone, 0, "5")->Checked());
  EXPECT_FALSE(Row(card->lvItemZone, 0, "1")->Checked());
  card->TBName->setText("Склад ГСМ");
  UserTick(Row(card->lvItemKey, 0, "1"), true);
  ui::ModalScript modal;
  card->StandartButton_Click(forms::ButtonOK);
  // The new partition is taken to be the one with the highest code.
  const long p = Long("SELECT MAX(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + std::to_string(p)).ToText(), "Склад ГСМ");
  EXPECT_EQ(Long("SELECT КОД_ТИПА_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + std::to_string(p)), 1);
  EXPECT_EQ(Long("SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + std::to_string(p)), 3);
  EXPECT_EQ(Long("SELECT КОД_БЛОКА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + std::to_string(p)), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=" + std::to_string(p)), 2);
  // Key 1 keeps partition 1 and gains the new one.
  EXPECT_EQ(Links(1), "1," + std::to_string(p));
  // The partition's own row has 1 where an edit writes 3, and the texts give the new number and
  // name.
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{
                                "1 3 ",
                                "3 4 Назначение зоны разделу: 3, Склад ГСМ",
                                "3 4 Назначение зоны разделу: 3, Склад ГСМ",
                                "3 7 Назначение ключа разделy: 3, Склад ГСМ",
                            }));
}

TEST_F(PartitionCard, ANewPartitionOfKeysAloneIsMade) {
  // The card sets no limit on how many zones or keys a partition holds.
  Exec("UPDATE ЗОНА SET КОД_РАЗДЕЛА=5 WHERE КОД_РАЗДЕЛА=0");
  CFPartition* card = OpenNew<CFPartition>(model::cls::Partition, model::cls::Panel, 1);
  ASSERT_NE(card, nullptr);
  UserTick(Row(card->lvItemKey, 0, "1"), true);
  const long before = Long("SELECT Count(*) FROM РАЗДЕЛ");
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  // With no zone ticked, the save shows no message and still adds one partition, linked to key 1.
  card->StandartButton_Click(forms::ButtonOK);
  EXPECT_TRUE(boxes.Shown().empty());
  ASSERT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ"), before + 1);
  const long p = Long("SELECT MAX(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=" + std::to_string(p)), 0);
  EXPECT_EQ(Links(1), "1," + std::to_string(p));
}

TEST_F(PartitionCard, RenamingAloneLeavesThePanelsMarkAndAQuoteIsData) {
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=1");
  CFPartition* card = Open<CFPartition>(model::cls::Partition, 5, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  // The name holds a quote and a comment marker.
  card->TBName->setText("Склад ') --");
  card->StandartButton_Click(forms::ButtonApply);
  // The single quote is stored as a space, and the rest as typed.
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=5").ToText(), "Склад  ) --");
  EXPECT_EQ(Long("SELECT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=5"), 2);
  // A rename alone leaves ЗАПИСЬ at 0, unlike the zone and key changes of the edit test, and
  // writes a single journal row.
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal"), 1);
}

TEST_F(PartitionCard, SwitchingTabsKeepsTheTicksOfTheCardBeingEdited) {
  CFPartition* card = Open<CFPartition>(model::cls::Partition, 1, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  UserTick(Row(card->lvItemZone, 0, "4"), true);
  // Going to the second tab and back keeps the unsaved tick on zone 4.
  card->SSTab1->setCurrentIndex(1);
  card->SSTab1->setCurrentIndex(0);
  EXPECT_TRUE(Row(card->lvItemZone, 0, "4")->Checked());
  ui::ModalScript reminder;
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(Long("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE НОМЕР_ЗОНЫ=4 AND КОД_БЛОКА=1"), 1);
}

TEST_F(PartitionCard, F1OpensBothHelpFilesAtTheTreesPage) {
  // The shared help topic is set before the card opens; the second help call must use it.
  core::Shared().HelpTopic = "outline_17.htm";
  CFPartition* card = Open<CFPartition>(model::cls::Partition, 1, model::EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  ui::HelpScript help;
  QKeyEvent down(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
  // F1 is sent through the event system as a press and a release.
  QApplication::sendEvent(card, &down);
  QApplication::sendEvent(card, &up);
  // Two help calls are made: the first file, then the second file opened at the shared topic.
  ASSERT_EQ(help.Shown().size(), 2u);
  EXPECT_EQ(help.Shown()[0].file, "Help/Help.chm");
  EXPECT_EQ(help.Shown()[1].file, "Help/HelpFile.chm");
  EXPECT_EQ(help.Shown()[1].topic, "outline_17.htm");
}

TEST_F(PartitionCard, TheDeleteTakesItsLinksAndMarksThePanel) {
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=1");
  // Partition 5 is made current both in the tree context and as the current class.
  tree::SetCurrentContext(model::cls::Partition, 5);
  core::Shared().CurrentClassId = model::cls::Partition;
  ui::ModalScript modal;
  // ModalScript catches any modal form the delete opens.
  DeleteCurrentPartition();
  EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=5"), 0);
  // Key 4's only link, the one to partition 5, goes with the partition.
  EXPECT_EQ(Links(4), "");
  // Its zone stays on the panel, in no partition.
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_ЗОНЫ=3 AND КОД_РАЗДЕЛА=0"), 1);
  // The delete sets ЗАПИСЬ on panel 1 and writes one journal row.
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=14 AND D=3 AND C=5"), 1);
}

TEST_F(PartitionCard, AFailedDeleteChangesNoRowAndWritesNoJournalLine) {
  tree::SetCurrentContext(model::cls::Partition, 5);
  core::Shared().CurrentClassId = model::cls::Partition;
  const std::string before = Links(4);
  // The failure comes partway through the delete, after the key links have already been removed.
  Exec("DROP TABLE СИТУАЦИЯ");  // the event reactions cannot be deleted
  ui::MessageBoxScript boxes;
  // DeletePartitionCommand reports the failure in exactly one message box.
  DeletePartitionCommand();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // Partition 5 is still there.
  EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=5"), 1);
  EXPECT_EQ(Links(4), before) << "the key links deleted first are back";
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=14"), 0) << "no line says it was deleted";
}

}  // namespace
}  // namespace vx::editors
