// The rules of keys and the people who hold them, without windows: the
// number of a new key (virtual keys included), the ticks of the key card's
// partition list and the links it writes, key copying between panels, the
// posts and employees the owner panel writes, and the access point's save.
#include <gtest/gtest.h>

#include <algorithm>

#include "editors/gangway_rules.h"
#include "editors/key_copy.h"
#include "editors/key_rules.h"
#include "editors/panel_parts_fixture.h"
#include "editors/personnel_rules.h"

namespace vx::editors {
namespace {

// Each test starts from the panel-parts fixture's data with ReminderSetting on. The helpers write
// keys and partitions with plain statements and read links back as text, so each expectation is a
// short string or number.
class KeyRules : public testing::PanelPartsTest {
 protected:
  void SetUp() override {
    PanelPartsTest::SetUp();
    core::Shared().ReminderSetting = true;
  }
  // AddKey always writes object 1. An empty identifier is stored as Null; any other is quoted
  // exactly as given.
  void AddKey(int code, int panel, int type, int number, const std::string& identifier = {}) {
    Exec(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES (" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", " + std::to_string(type) + ", " +
        std::to_string(number) + ", " + (identifier.empty() ? std::string("Null") : "'" + identifier + "'") + ")");
  }
  // Keys numbered from..to on a panel, codes from 1000 up.
  void FillNumbers(int panel, int from, int to, int skip = 0) {
    // Wrapping the inserts in one transaction keeps a fill of 250 keys to a single commit. Codes
    // are 1000 + panel*1000 + n, so panel 2 number 250 gets code 3250, above the codes from 100
    // that other cases add.
    db().BeginTrans();
    // A skip of 0 leaves nothing out when numbering starts at 1.
    for (int n = from; n <= to; ++n)
      if (n != skip) AddKey(1000 + panel * 1000 + n, panel, 2, n);
    db().CommitTrans();
  }
  // The codes come back in ascending order joined by commas, e.g. "1,2,4", or "" when the key has
  // no link.
  std::string Links(int key) {
    std::string out;
    for (db::Recordset rs = db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=" + std::to_string(key) +
                                               " ORDER BY КОД_РАЗДЕЛА");
         !rs.Eof(); rs.MoveNext())
      out += (out.empty() ? "" : ",") + rs[0].ToText();
    return out;
  }
  // Every partition is written under object 1 with block code 0.
  void AddPartition(int code, int panel, int type, int number) {
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES "
        "(" +
        std::to_string(code) + ", 1, " + std::to_string(panel) + ", 0, " + std::to_string(type) + ", " +
        std::to_string(number) + ")");
  }
};

// ------------------------------------------------------------- numbering

TEST_F(KeyRules, TheKeyLimitOfAPanelComesFromItsTypeAndAType11Version4PanelTakes2000) {
  // Panel 1 expects 128 and panels 2 and 3 expect 250, except panel 3 at version 4, which expects
  // 2000.
  struct Case {
    int panel, version;
    std::optional<int> limit;
  } const cases[] = {{1, 0, 128}, {2, 0, 250}, {3, 0, 250}, {3, 4, 2000}, {3, 3, 250}};
  // Each version update stays in the database for later cases, so order matters: panel 3 goes to
  // version 4 and then back to 3, and the last case checks that the limit drops back to 250.
  for (const Case& c : cases) {
    Exec("UPDATE ПРИБОР SET ВЕРСИЯ=" + std::to_string(c.version) + " WHERE КОД_ПРИБОРА=" + std::to_string(c.panel));
    const std::int32_t type = Long("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(c.panel));
    EXPECT_EQ(PanelKeyLimit(c.panel, type), c.limit) << c.panel << " v" << c.version;
  }
  // A type code with no row gives nullopt, not a default limit.
  EXPECT_EQ(PanelKeyLimit(1, 99), std::nullopt);  // a type without its row
}

TEST_F(KeyRules, ANewKeyTakesTheLowestFreeNumberAndVirtualKeysTheirOwnRange) {
  // Panel 1 holds keys 1 and 2.
  struct Case {
    const char* name;
    std::vector<int> extra;
    int first, last;
    std::optional<int> number;
  } const cases[] = {
      {"next after 1 and 2", {}, 1, 128, 3},
      {"gap left by a deleted key", {3, 5}, 1, 128, 4},
      {"virtual from 256", {}, 256, 511, 256},
      {"virtual gap", {256, 257, 259}, 256, 511, 258},
      {"a virtual key does not move the ordinary numbers", {256}, 1, 128, 3},
      {"every ordinary number taken", {}, 1, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    // Deleting codes from 100 up clears the previous case's extras and leaves only the fixture's
    // keys.
    Exec("DELETE FROM КЛЮЧИ WHERE КОД_КЛЮЧА>=100");
    int code = 100;
    for (int n : c.extra) AddKey(code++, 1, 2, n);
    EXPECT_EQ(FreeKeyNumber(1, c.first, c.last), c.number) << c.name;
  }
}

TEST_F(KeyRules, APanelWithEveryNumberTakenGivesNoNumber) {
  FillNumbers(2, 1, 250);
  EXPECT_EQ(FreeKeyNumber(2, 1, 250), std::nullopt);
  // The ordinary range being full does not affect the range from 256, which is counted on its own.
  EXPECT_EQ(FreeKeyNumber(2, 256, 511), 256);  // the virtual range is its own
  // Only a non-empty message is required; its wording is not pinned.
  EXPECT_FALSE(NoFreeKeyNumberText(false).empty());
}

TEST(KeyRulesPure, OnlyAShortPasswordOnAPanelWithADisplayUnitMayBeAVirtualKey) {
  // From the cases: "1234" is offered at versions 1 and 3 but not at 0. Fifteen digits are offered
  // and sixteen are not. A letter or an empty identifier is never offered.
  struct Case {
    const char* identifier;
    int version;
    bool asks;
  } const cases[] = {
      {"1234", 1, true},
      {"1234", 0, false},
      {"1234", 3, true},
      {"01000012AB34CD01", 1, false},
      {"123456789012345", 1, true},
      {"1234567890123456", 1, false},
      {"12A4", 1, false},
      {"", 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MayBeVirtualKey(c.identifier, c.version), c.asks) << c.identifier;
}

// ---------------------------------------------------------------- ticks

TEST(KeyRulesPure, TheTicksOfThePartitionListFollowTheKeyTypeAndNumber) {
  // The cases give these rules. For type 2 below number 256, a new tick clears the first other
  // ticked row: {true,false,true} clicked at 2 becomes {false,false,true}. Unticking the only tick
  // re-ticks the clicked row. Type 2 at number 300 and type 3 keep several ticks, but they still
  // restore a last tick.
  struct Case {
    const char* name;
    std::vector<bool> after;  // the list right after the user's click on `row`
    std::size_t row;
    int type, number;
    std::vector<bool> expected;
  } const cases[] = {
      {"security key below 256: a new tick unticks the first other",
       {true, false, true},
       2,
       2,
       12,
       {false, false, true}},
      {"only the first other one", {true, true, true}, 2, 2, 12, {false, true, true}},
      {"the last tick cannot go", {false, false, false}, 1, 2, 12, {false, true, false}},
      {"a virtual security key keeps several", {true, false, true}, 2, 2, 300, {true, false, true}},
      {"a virtual key keeps its last one too", {false, false}, 0, 2, 300, {true, false}},
      {"an access key keeps several", {true, true}, 1, 3, 12, {true, true}},
      {"an access key keeps its last one", {false, false}, 1, 3, 12, {false, true}},
      {"unticking one of two leaves the other", {true, false}, 1, 2, 12, {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(AfterKeyTick(c.after, c.row, c.type, c.number), c.expected) << c.name;
}

// Each row holds a partition code, whether it is ticked, and whether it was linked. The sequence
// reuses key 3, so each save starts from the links the previous one left.
TEST_F(KeyRules, TheSavedLinksFollowTheListAndDropTheOtherKind) {
  // Panel 2: partition 2 (security), 3 (access point "Проходная"), 4 (type
  // 3, a scenario); key 3 is an access key linked to 3. Here also a
  // security partition 6 of panel 2 and one on panel 1 (partition 1).
  AddPartition(6, 2, 1, 2);
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (4, 3)");
  Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1, 3)");
  // Made a security key: partitions 2 and 6 ticked; the access point goes,
  // the scenario partition and the other panel's link stay.
  std::vector<KeyLinkRow> rows = {{2, true, false}, {6, false, false}};
  // As a security key, ticked partition 2 is linked and access point 3 is dropped. Scenario
  // partition 4 and panel 1's partition 1 stay, giving "1,2,4".
  SaveKeyLinks(3, 2, kKeySecurity, rows);
  EXPECT_EQ(Links(3), "1,2,4");
  // The save sets linked on the row it wrote. That is why the identical second save adds no
  // duplicate row.
  EXPECT_TRUE(rows[0].linked);
  // Saved again with nothing changed: no second row.
  SaveKeyLinks(3, 2, kKeySecurity, rows);
  EXPECT_EQ(Long("SELECT Count(*) FROM [Р-К] WHERE КОД_КЛЮЧА=3 AND КОД_РАЗДЕЛА=2"), 1);
  // Partition 2 unticked, 6 ticked.
  rows = {{2, false, true}, {6, true, false}};
  SaveKeyLinks(3, 2, kKeySecurity, rows);
  EXPECT_EQ(Links(3), "1,4,6");
  // Back to an access key on the access point: the security links go.
  rows = {{3, true, false}};
  // Switching to an access key with only 3 ticked removes security partition 6 but keeps 1 and 4.
  SaveKeyLinks(3, 2, kKeyAccess, rows);
  EXPECT_EQ(Links(3), "1,3,4");
  // A key of no partition loses every link.
  rows.clear();
  // A common key with no rows removes every link, including those to the scenario partition and
  // the other panel.
  SaveKeyLinks(3, 2, kKeyCommon, rows);
  EXPECT_EQ(Links(3), "");
}

TEST_F(KeyRules, TheListOffersThePartitionsOfTheKeysKind) {
  // Each row prints as its code, with * when it is already linked.
  auto codes = [](const std::vector<KeyPartitionRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += std::to_string(r.code) + (r.linked ? "*" : "") + " ";
    return out;
  };
  // On panel 2 for key 3, the access kind lists only access point 3 (linked), the security kind
  // only partition 2 (unlinked), and the common kind nothing.
  EXPECT_EQ(codes(KeyPartitionRows(2, 3, kKeyAccess)), "3* ");
  EXPECT_EQ(codes(KeyPartitionRows(2, 3, kKeySecurity)), "2 ");
  EXPECT_EQ(codes(KeyPartitionRows(2, 3, kKeyCommon)), "");
}

// --------------------------------------------------------------- copying

TEST(KeyCopyPure, TheCopyTakesTheKindOfItsTarget) {
  // Source type 1 stays 1 on panel types 10 and 11 and becomes 2 on types 8 and 9. Source 2 on
  // type 10 with partition type 2 becomes 3. Any source on type 8 with partition type 1 becomes 2.
  struct Case {
    int source, panelType, partitionType, expected;
  } const cases[] = {
      {1, 10, 1, 1}, {1, 11, 2, 1}, {1, 8, 1, 2}, {1, 9, 2, 2},
      {2, 10, 2, 3}, {3, 8, 1, 2},  {2, 8, 1, 2}, {3, 11, 2, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CopiedKeyType(c.source, c.panelType, c.partitionType), c.expected)
        << c.source << " to panel type " << c.panelType << ", partition type " << c.partitionType;
}

// Traces: {1,2,5} with limit 10 gives 5+1 = 6. With 1..10 except 3 taken, 10+1 exceeds the limit,
// so the lowest free number, 3, is used. With {1,300}, 300 is above the limit and ignored, so 1+1
// = 2. {1,2,3} with limit 3 gives nullopt.
TEST_F(KeyRules, ACopyTakesOneMoreThanTheHighestNumberUpToTheLimitElseTheLowestFree) {
  struct Case {
    const char* name;
    std::vector<int> numbers;  // on panel 3 (no keys of its own)
    int limit;
    std::optional<int> number;
  } const cases[] = {
      {"empty panel", {}, 10, 1},
      {"1, 2 and 5 taken", {1, 2, 5}, 10, 6},
      {"all but 3 taken", {1, 2, 4, 5, 6, 7, 8, 9, 10}, 10, 3},
      {"virtual keys above the limit do not count", {1, 300}, 10, 2},
      {"full", {1, 2, 3}, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    // Deleting all of panel 3's keys makes each case start from exactly its listed numbers.
    Exec("DELETE FROM КЛЮЧИ WHERE КОД_ПРИБОРА=3");
    int code = 100;
    for (int n : c.numbers) AddKey(code++, 3, 2, n);
    EXPECT_EQ(CopyKeyNumber(3, c.limit), c.number) << c.name;
  }
}

TEST_F(KeyRules, ACopySkipsTheKeysTheTargetHoldsByTheRight14CharactersAndJournalsEachCopy) {
  // Source panel 1 (number 1): keys 1 and 2 (security); here key 10 with a
  // Touch Memory code. Target: the security partition 2 of panel 2 (type
  // 10), which already holds the code of key 10 with other first two
  // characters.
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='1111', ХАРАКТЕРИСТИКА='Вахта', КОД_ПЕРСОНАЛА=1 WHERE КОД_КЛЮЧА=1");
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='2222' WHERE КОД_КЛЮЧА=2");
  AddKey(10, 1, 2, 3, "AB000012AB34CD01");
  AddKey(11, 2, 2, 7, "CD000012AB34CD01");
  Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1 WHERE КОД_КЛЮЧА=11");
  // The keys are processed in order 1, 10, 2, 1. Key 1 becomes number 8 (panel 2 held 1 and 7).
  // Key 10 matches key 11's last 14 characters and is skipped. Key 2 becomes number 9. Key 1 again
  // matches its own first copy and is skipped.
  const KeyCopyOutcome out = CopyKeys({1, 10, 2, 1}, 2, 1);
  ASSERT_FALSE(out.panelFull);
  EXPECT_EQ(out.copied.size(), 2u);
  // Key 10 meets key 11; key 1, chosen twice, meets its own first copy.
  EXPECT_EQ(out.skipped, (std::vector<std::string>{"007  Охранный  Иванов", "008  Охранный  Иванов"}));
  EXPECT_EQ(SkippedKeysText(out.skipped),
            "В ПРИБОРЕ УЖЕ ИМЕЛИСЬ И НЕ БЫЛИ СКОПИРОВАНЫ КЛЮЧИ:\r\n    -  007  Охранный  Иванов\r\n    -  008  "
            "Охранный  Иванов");
  // The copies (panel 2 held numbers 1 and 7): security keys linked to
  // partition 2, with the source's identifier, description and owner.
  db::Recordset rs = db().OpenRecordset(
      "SELECT НОМЕР_КЛЮЧА, КОД_ТИПА_КЛЮЧА, ИДЕНТИФИКАТОР, ХАРАКТЕРИСТИКА, КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_КЛЮЧА FROM "
      "КЛЮЧИ WHERE КОД_ПРИБОРА=2 AND КОД_КЛЮЧА NOT IN (3, 11) ORDER BY НОМЕР_КЛЮЧА");
  std::vector<std::string> rows;
  for (; !rs.Eof(); rs.MoveNext())
    rows.push_back(rs[0].ToText() + " " + rs[1].ToText() + " " + rs[2].ToText() + " " +
                   (rs[3].IsNull() ? "-" : rs[3].ToText()) + " " + rs[4].ToText() + " " + rs[5].ToText() + " " +
                   Links(rs[6].ToLong()));
  // The fields are number, type, identifier, description or "-", owner (0 when the source had
  // none), object, and links. Both copies are linked only to partition 2.
  EXPECT_EQ(rows, (std::vector<std::string>{"8 2 1111 Вахта 1 1 2", "9 2 2222 - 0 1 2"}));
  // There is one journal row per copied key and none for skipped keys. The target panel's ЗАПИСЬ
  // becomes 1.
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=7 AND J='Копирование ключей прибора №1'"), 2);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
}

// The limit is cut to 2 while number 1 on panel 2 is taken, so one number is left for two keys.
TEST_F(KeyRules, AFullTargetStopsTheCopyAndLeavesNothing) {
  Exec("UPDATE ТИП_ПРИБОРА SET КОЛИЧЕСТВО_КЛЮЧЕЙ=2 WHERE КОД_ТП=10");
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='1111' WHERE КОД_КЛЮЧА=1");
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='2222' WHERE КОД_КЛЮЧА=2");
  // Panel 2 holds key 3 numbered 1: one number is left for two keys.
  const long before = Long("SELECT Count(*) FROM КЛЮЧИ");
  const KeyCopyOutcome out = CopyKeys({1, 2}, 2, 1);
  EXPECT_TRUE(out.panelFull);
  EXPECT_TRUE(out.copied.empty());
  // Nothing is partly copied: the key count, the journal and the panel's flag all stay as before.
  EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ"), before);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE D=7"), 0);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 0);
}

TEST_F(KeyRules, ACopyToAnAccessPointMakesAnAccessKeyAndAKeyOfNoPartitionStaysOneOnType10) {
  Exec("UPDATE КЛЮЧИ SET КОД_ТИПА_КЛЮЧА=1, ИДЕНТИФИКАТОР='5555' WHERE КОД_КЛЮЧА=2");
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='1111' WHERE КОД_КЛЮЧА=1");
  // Key 1 (type 2) becomes an access key linked to access point 3. Key 2, set to type 1, stays
  // type 1 with no link.
  const KeyCopyOutcome out = CopyKeys({1, 2}, 3, 1);
  ASSERT_EQ(out.copied.size(), 2u);
  EXPECT_EQ(Long("SELECT КОД_ТИПА_КЛЮЧА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=" + std::to_string(out.copied[0])), 3);
  EXPECT_EQ(Links(out.copied[0]), "3");
  EXPECT_EQ(Long("SELECT КОД_ТИПА_КЛЮЧА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=" + std::to_string(out.copied[1])), 1);
  EXPECT_EQ(Links(out.copied[1]), "");
}

// -------------------------------------------------------------- personnel

TEST_F(KeyRules, APostIsFoundOrAddedByItsNameAsTypedWhateverItHolds) {
  // The names include quotes, semicolons and surrounding spaces. Each must come back exactly as
  // typed.
  const std::string names[] = {"Нач. 'смены'; DROP TABLE ПЕРСОНАЛ", "O'Brien", "Охранник", " Старший ", "a;b"};
  for (const std::string& name : names) {
    const std::int32_t code = FindOrAddPost(name);
    ASSERT_NE(code, 0) << name;
    EXPECT_EQ(FindOrAddPost(name), code) << name;  // found, not added again
    db::Recordset rs =
        db().OpenRecordset("SELECT НАИМЕНОВАНИЕ FROM ДОЛЖНОСТЬ WHERE КОД_ДОЛЖНОСТИ=" + std::to_string(code));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs[0].ToText(), name);
  }
  // Five posts after ten calls means each second call found its post. One personnel row shows that
  // posts add no employees.
  EXPECT_EQ(Long("SELECT Count(*) FROM ДОЛЖНОСТЬ"), 5);
  EXPECT_EQ(Long("SELECT Count(*) FROM ПЕРСОНАЛ"), 1);
}

TEST_F(KeyRules, AnEmployeeIsStoredAsTypedAndCorrectedWithoutMovingSite) {
  // The surrounding spaces and the quote and semicolon characters must come back exactly as
  // stored.
  EmployeeFields f{" Петров ", "Пётр", "O'Neil; --", "+7 (900) 1", "ул. 'Мира'", 0, 1};
  const std::int32_t code = AddEmployee(1, f);
  db::Recordset rs = db().OpenRecordset(
      "SELECT ФАМИЛИЯ, ОТЧЕСТВО, АДРЕС, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ "
      "WHERE КОД_ПЕРСОНАЛА=" +
      std::to_string(code));
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs[0].ToText(), " Петров ");
  EXPECT_EQ(rs[1].ToText(), "O'Neil; --");
  EXPECT_EQ(rs[2].ToText(), "ул. 'Мира'");
  EXPECT_EQ(rs[3].ToLong(), 1);
  f.surname = "Сидоров";
  f.division = 2;
  UpdateEmployee(code, f);
  // The lookup by the new surname and object 1 shows that the update changed the surname and
  // division but kept the object.
  EXPECT_EQ(Long("SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ WHERE ФАМИЛИЯ='Сидоров' AND КОД_ОБЪЕКТА=1"), 2);
}

TEST(PersonnelPure, TextsKeysAndTheFiveBoxRule) {
  // With true, the division name is left out, leaving "Объект Склад -  ".
  EXPECT_EQ(DivisionEntryText("Склад", "Охрана", true).toStdString(), "Объект Склад -  ");
  EXPECT_EQ(DivisionEntryText("Склад", "Смена А", false).toStdString(), "Объект Склад - Смена А");
  // The key is "Q2" followed by the three codes, each zero-padded to seven digits.
  EXPECT_EQ(EmployeeNodeKey(1, 22, 333), "Q2000000100000220000333");
  struct Case {
    const char* f;
    const char* address;
    bool complete;
  } const cases[] = {{"Иванов", "ул.", true}, {"  ", "ул.", false}, {"Иванов", "", false}, {" И ", " у ", true}};
  for (const Case& c : cases)
    EXPECT_EQ(OwnerFieldsComplete(c.f, "Иван", "Иванович", "1", c.address), c.complete) << c.f << "|" << c.address;
}

// --------------------------------------------------------- access points

TEST(GangwayPure, TitleAndDirections) {
  struct Title {
    int mode;
    const char* text;
  } const titles[] = {{0, "ТОЧКА ДОСТУПА №2"}, {2, "ТОЧКА ДОСТУПА №2"}, {3, "ШЛЮЗ"},
                      {4, "ПУНКТ ПРОХОДА"},    {5, "ТУРНИКЕТ"},         {6, ""}};
  // Modes 0 and 2 give the numbered title, modes 3 to 5 each give their own, and mode 6 gives an
  // empty title.
  for (const Title& t : titles) EXPECT_EQ(GangwayTitle(t.mode, 2).toStdString(), t.text) << t.mode;
  EXPECT_EQ(ReaderDirections(0), std::make_pair(0, 0));
  // Direction 1 maps readers to (1,2) and direction 2 swaps them. 0 and negative values give
  // (0,0).
  EXPECT_EQ(ReaderDirections(1), std::make_pair(1, 2));
  EXPECT_EQ(ReaderDirections(2), std::make_pair(2, 1));
  EXPECT_EQ(ReaderDirections(-1), std::make_pair(0, 0));
  EXPECT_EQ(DirectionEntry(2), 2);
  EXPECT_EQ(DirectionEntry(7), std::nullopt);
  EXPECT_EQ(DirectionEntries().size(), 3);
}

TEST_F(KeyRules, AnAccessPointSaveWritesNameLinksDirectionsAndRaisesTheChangeFlag) {
  // Panel 2 in mode 5 version 3, its readers 1 and 2, access point 3;
  // access key 3 linked to it, access key 20 not.
  Exec("UPDATE ПРИБОР SET РЕЖИМ=5, ВЕРСИЯ=3 WHERE КОД_ПРИБОРА=2");
  for (int n : {1, 2})
    Exec("INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР) VALUES (1, 2, 3, " +
         std::to_string(n) + ")");
  AddKey(20, 2, 3, 2);
  // Panel 2, now in mode 5 at version 3, can take a card collector; panel 1 cannot.
  EXPECT_TRUE(CardCollectorAvailable(2));
  EXPECT_FALSE(CardCollectorAvailable(1));
  core::Shared().PanelChanged = false;
  GangwayChange c;
  c.accessPoint = 3;
  c.panel = 2;
  c.name = "Турникет 'главный'";
  c.cardCollector = true;
  // Direction 2 gives reader 1 direction 2 and reader 2 direction 1, matching ReaderDirections(2).
  c.direction = 2;
  // Key 3 is unticked while linked, so it is removed. Key 20 is ticked while unlinked, so it is
  // added.
  c.keys = {{3, false, true}, {20, true, false}};
  SaveGangway(c);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=3").ToText(), "Турникет 'главный'");
  EXPECT_EQ(Long("SELECT CardCollector FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=3"), 1);
  EXPECT_EQ(Long("SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ WHERE НОМЕР=1"), 2);
  EXPECT_EQ(Long("SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ WHERE НОМЕР=2"), 1);
  EXPECT_EQ(Links(3), "");
  EXPECT_EQ(Links(20), "3");
  EXPECT_TRUE(core::Shared().PanelChanged);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=3 AND D=20"), 1);
  // The rows of the list: key 20 now linked, key 3 not.
  const auto rows = GangwayKeyRows(2, 3, true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].code, 20);
  EXPECT_FALSE(KeyMayLeaveAccessPoint(3, 20));
}

}  // namespace
}  // namespace vx::editors
