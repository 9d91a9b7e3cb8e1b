// The import of a version-1.0.2 database into a front end linked to a data
// file: the rows it writes (codes, names, truncations, parameter bytes,
// partition links), its one transaction, and the start-up's and the menu's
// handling of old files that are no such database.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "core/legacy_import.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "core/upgrade.h"
#include "fixtures/data_files.h"
#include "fixtures/recording_progress.h"
#include "legacy_fixture.h"
#include "model/parameter_image.h"
#include "platform/db/error.h"
#include "platform/db/lock_file.h"
#include "platform/db/recordset.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "write_sweep.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::Put;
using vx::db::Bytes;
using vx::db::Database;
using vx::db::Value;

// `n` copies of a (Cyrillic) letter.
std::string Repeat(const char* letter, int n) {
  // Appends `letter` n times, so n of 0 or less gives an empty string. A Cyrillic letter is two
  // bytes in UTF-8, so the result is 2·n bytes long. The tests therefore measure lengths in
  // characters through the SQL Len, never through size().
  std::string out;
  for (int i = 0; i < n; ++i) out += letter;
  return out;
}

// Each test gets a fresh temporary folder holding a DL folder with copies of the shipped front end
// and data file, with the front end's data tables linked to that copy. Beside it is an empty
// old-format file at old/Local.qdx, and the shared state points at all of these.
class LegacyImport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Reset before filling, so nothing left in the shared state by an earlier test reaches this
    // one.
    Shared().Reset();
    dl_ = dir_.filePath("DL").toStdString();
    fs::create_directories(dl_);
    vx::fixtures::CopyShipped("LocalBase.qdx", dl_ + "/LocalBase.qdx");
    vx::fixtures::CopyShipped("Integrity.qdx", dl_ + "/Integrity.qdx");
    front_ = Database::Open(dl_ + "/LocalBase.qdx", false, false, vx::fixtures::ShippedConnect());
    // Linking needs the front end open, so it follows Open. From then on every table the tests
    // count or query in front_ reads and writes the Integrity.qdx in this test's folder.
    vx::fixtures::LinkDataTables(front_, dl_ + "/Integrity.qdx");
    legacyPath_ = dir_.filePath("old/Local.qdx").toStdString();
    fs::create_directories(fs::path(legacyPath_).parent_path());
    // The old file lives in its own folder outside DL. The start-up's look at DL/Local.qdx does
    // not see it unless a test copies or links it there, as the start-up tests do.
    legacy_ = testing::MakeLegacyFile(legacyPath_);
    // The menu command and the start-up offer take Shared() rather than these members, so it must
    // name the same front end, data folder and paths.
    Shared().LocalBase = front_;
    Shared().DataFolder = dl_;
    Shared().LocalBasePath = dl_ + "/LocalBase.qdx";
    Shared().IntegrityPath = dl_ + "/Integrity.qdx";
  }
  // Forms go first, then the shared legacy handle that the command or the offer may have left
  // open, then the two fixture databases. Only after all of this is the shared state reset; dir_,
  // a member, is destroyed after TearDown.
  void TearDown() override {
    ui::UnloadAllForms();
    LegacyBase().Close();
    legacy_.Close();
    front_.Close();
    Shared().Reset();
  }

  // What is already in the current data: site number 1 with panel number 5,
  // and the post "охранник".
  void CurrentData() {
    // Site number 1, which the panel row below takes as code 1. Its panel has type 8 and number 5,
    // the number that old panel 1001 collides with.
    Put(front_, "ОБЪЕКТ", "НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, "Существующий"});
    Put(front_, "ПРИБОР", "КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА", {1, 8, 5});
    // Written in lower case, so the old "Охранник" must match it regardless of case. No second
    // post may be added for it.
    Put(front_, "ДОЛЖНОСТЬ", "НАИМЕНОВАНИЕ", {"охранник"});
  }

  // Writes the per-type settings row of an old panel; `warning` fills ВНИМАНИЕ. The test expects
  // the byte of parameter 14 to come out inverted: 1 for ВНИМАНИЕ 0 and 0 for ВНИМАНИЕ 1.
  void PanelFamily(const char* table, int code, int warning = 0) {
    Put(legacy_, table,
        "КОД_ПРИБОРА, ОПВ_ПЦН4, НЕИСП_ПЦН4, СИРЕНА_ВЫКЛ, ЗВУК_СИРЕНА, АВТОВОЗВРАТ, ВНИМАНИЕ, ЗВУК_ПОСТ_СНЯТ",
        {code, 1, 1, 0, 2, 1, warning, 1});
  }
  // Writes a ЗОНА row and its family row. КРУГЛОСУТОЧНАЯ is true only for zone number 1, the
  // characteristic is "Зона <code>", and a partition or output of 0 means none. The family row
  // always has ТИП_ШС 7, ЗАДЕРЖКА 30 and ТАКТИКА `tactic` (5 by default).
  void Zone(const char* family, int code, int partition, int panel, int type, int number, int output, int tactic = 5) {
    Put(legacy_, "ЗОНА",
        "КОД_ЗОНЫ, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТЗ, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА, КРУГЛОСУТОЧНАЯ, КОД_ПЦН",
        {code, partition, panel, type, number, "Зона " + std::to_string(code), number == 1, output});
    Put(legacy_, family, "КОД_ЗОНЫ, ТИП_ШС, ТАКТИКА, ТИХ_ТРЕВОГА, ЗАДЕРЖКА", {code, 7, tactic, 1, 30});
  }
  // Key number equals its code, key type is 2, and the identifier is "00000000" plus the code,
  // e.g. 601 → "00000000601". `owner` is a Value so a test may pass Null.
  void Key(int code, int partition, int panel, Value owner) {
    Put(legacy_, "КЛЮЧ",
        "КОД_КЛЮЧА, КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТК, НОМЕР_КЛЮЧА, ХАРАКТЕРИСТИКА, ИДЕНТИФИКАТОР",
        {code, partition, panel, owner, 2, code, "Ключ " + std::to_string(code), "00000000" + std::to_string(code)});
  }

  // Two sites, a shared post name, panels of types 1, 3 and a skipped 4,
  // blocks of each mapped type, zones and keys outside partitions, a
  // colliding panel number.
  void OldData() {
    // Site 20 is written first, but the import goes by old code, so site 10 becomes number 2 and
    // site 20 number 3. Site 20's 300-letter name must come out cut to 255.
    Put(legacy_, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, ХАРАКТЕРИСТИКА, НАИМЕНОВАНИЕ, АДРЕС",
        {20, 77, "второй", Repeat("Ж", 300), "ул. Ленина, 1"});
    Put(legacy_, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, ХАРАКТЕРИСТИКА, НАИМЕНОВАНИЕ, АДРЕС",
        {10, 78, "первый", "Склад", "ул. Мира; 2"});
    // Employees: a post shared with the reference book (other case), a post
    // with quotes and semicolons, an employee without a post.
    Put(legacy_, "ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, ТЕЛЕФОН, АДРЕС, ДОЛЖНОСТЬ",
        {102, 10, "О'Брайен'); DELETE FROM ОБЪЕКТ; --", Repeat("И", 60), "Петрович", "123", "адрес",
         "Инженер 'старший'; "});
    // Old 101 has the lowest code, so it is the first employee imported and gets code 1. Its
    // 120-letter surname must be cut to 100; 102's 60-letter first name is cut to 50.
    Put(legacy_, "ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, ТЕЛЕФОН, АДРЕС, ДОЛЖНОСТЬ",
        {101, 10, Repeat("Ф", 120), "Иван", "Иванович", "", "", "Охранник"});
    Put(legacy_, "ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, ФАМИЛИЯ, ДОЛЖНОСТЬ", {201, 20, "Сидоров", "Охранник"});
    // A Null post must leave КОД_ДОЛЖНОСТИ pointing at no row, so the LEFT JOIN below yields
    // <Null>.
    Put(legacy_, "ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, ФАМИЛИЯ, ДОЛЖНОСТЬ", {202, 20, "Без должности", Value()});

    // Site 10: a Велорит-16 panel numbered 5 (taken), and a panel of type 4.
    Put(legacy_, "ПРИБОР", "КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, ХАРАКТЕРИСТИКА, ВРЕМЯ_ПРОГРАММИРОВАНИЯ, НОМЕР_ПРИБОРА",
        {1001, 10, 1, "Велорит склада", Value::Date(40000.5), 5});
    // Panel 1001 has type 1 and the taken number 5; its programming time 40000.5 must reach both
    // times of the new panel.
    PanelFamily("ПРИБОР_ВЕЛОРИТ16", 1001);
    // Type 4 is skipped, and with it this panel's block 19, partition 309 and zone 409. None of
    // them may appear in the front end.
    Put(legacy_, "ПРИБОР", "КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА", {1002, 10, 4, 6});
    Put(legacy_, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {19, 1002, 2, 1});
    Put(legacy_, "РАЗДЕЛ", "КОД_РАЗДЕЛА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ", {309, 19, 1, "не импортируется"});
    Zone("ЗОНА_ВЕЛОРИТ16", 409, 0, 1002, 1, 1, 0);

    // Blocks of panel 1001: display unit (1), main block (2), types 5 and 3.
    Put(legacy_, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {11, 1001, 1, 1});
    // Block types here map 2 → 8, 5 → 6 and 3 → Null; the first block, type 1, maps to 9.
    Put(legacy_, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {12, 1001, 2, 2});
    Put(legacy_, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {13, 1001, 5, 3});
    Put(legacy_, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {14, 1001, 3, 4});
    Put(legacy_, "ПЦН", "КОД_ПЦН, КОД_БЛОКА, КОД_РЕЖИМА, НОМЕР_ПЦН, НАИМЕНОВАНИЕ, ХАРАКТЕРИСТИКА",
        {501, 12, 2, 1, "ПЦН1", "вход"});
    // A Null name makes the output's characteristic start with the space, " вход2", where 501
    // gives "ПЦН1 вход".
    Put(legacy_, "ПЦН", "КОД_ПЦН, КОД_БЛОКА, КОД_РЕЖИМА, НОМЕР_ПЦН, НАИМЕНОВАНИЕ, ХАРАКТЕРИСТИКА",
        {502, 12, 3, 2, Value(), "вход2"});
    // A 70-letter name, expected back at 50 characters.
    Put(legacy_, "РАЗДЕЛ", "КОД_РАЗДЕЛА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ", {301, 12, 1, Repeat("Р", 70)});
    Zone("ЗОНА_ВЕЛОРИТ16", 401, 301, 1001, 1, 1, 501);
    Zone("ЗОНА_ВЕЛОРИТ16", 402, 301, 1001, 2, 2, 502);
    // Zone 403 is in no partition. It must land in a new partition (number 2, empty name) created
    // once for this panel on its main block, with КОД_ТЗ 4.
    Zone("ЗОНА_ВЕЛОРИТ16", 403, 0, 1001, 1, 3, 0);  // in no partition
    Key(601, 301, 1001, 101);
    // Owner 201 belongs to site 20, not to this panel's site 10. The key must get no owner (0) and
    // be blocked (-1).
    Key(602, 0, 1001, 201);  // in no partition; its owner is of the other site

    // Site 20: a Меркан panel numbered 9.
    Put(legacy_, "ПРИБОР", "КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, ХАРАКТЕРИСТИКА, НОМЕР_ПРИБОРА",
        {2001, 20, 3, "Меркан", 9});
    // ВНИМАНИЕ 1, the opposite of panel 1001, so the inverted byte of parameter 14 can be told
    // apart.
    PanelFamily("ПРИБОР_МЕРКАН", 2001, 1);
    Put(legacy_, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {21, 2001, 2, 1});
    // Type 6 maps to 7. Block 21 becomes new block 5, which partition 302 below ends up on.
    Put(legacy_, "БЛОК", "КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА", {22, 2001, 6, 2});
    Put(legacy_, "РАЗДЕЛ", "КОД_РАЗДЕЛА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ", {302, 21, 3, "Офис"});
    Zone("ЗОНА_МЕРКАН", 404, 302, 2001, 1, 1, 0);
    Key(603, 302, 2001, 201);
  }

  // Reads every row of `sql` as text, with Null as "<Null>", so a test can compare whole tables.
  // Booleans come out as "-1" and "0" in the expected rows.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    auto rs = front_.OpenRecordset(sql);
    for (; !rs.Eof(); rs.MoveNext()) {
      std::vector<std::string> row;
      for (int i = 0; i < rs.FieldCount(); ++i) row.push_back(rs[i].IsNull() ? "<Null>" : rs[i].ToText());
      out.push_back(row);
    }
    return out;
  }
  // `table` is pasted into the SQL, so a caller may pass "table WHERE …", as the upgrade test
  // does.
  long Count(const std::string& table) {
    auto rs = front_.OpenRecordset("SELECT Count(*) FROM " + table);
    return rs[0].ToLong();
  }
  // Takes ДАННЫЕ of the first matching row and returns the byte at the offset the front end gives
  // for parameter `parametr`. at() throws if the blob is shorter than that offset.
  int Byte(const std::string& table, const std::string& where, int parametr) {
    auto rs = front_.OpenRecordset("SELECT ДАННЫЕ FROM " + table + " WHERE " + where);
    const Bytes& b = rs[0].AsBytes();
    return b.at(static_cast<size_t>(model::GetParametrOffset(front_, parametr)));
  }

  // Declared first, so it is destroyed after front_ and legacy_, whose files it holds.
  QTemporaryDir dir_;
  std::string dl_, legacyPath_;
  Database front_, legacy_;
};

TEST_F(LegacyImport, WritesTheRowsOfBothSites) {
  CurrentData();
  OldData();
  // The front end already holds CurrentData, so numbers, posts and panel numbers must be chosen
  // around it.
  ASSERT_TRUE(ImportLegacyDatabase(legacy_, front_));

  using R = std::vector<std::vector<std::string>>;
  // Sites in old code order, numbered after the existing one; names cut at 255.
  EXPECT_EQ(Rows("SELECT НОМЕР_ОБЪЕКТА, Len(НАИМЕНОВАНИЕ), ХАРАКТЕРИСТИКА, АДРЕС FROM ОБЪЕКТ ORDER BY КОД_ОБЪЕКТА"),
            (R{{"1", "12", "<Null>", "<Null>"},
               {"2", "5", "первый", "ул. Мира; 2"},
               {"3", "255", "второй", "ул. Ленина, 1"}}));
  // Each imported site gets one subdivision "Персонал" with parent 0; the site that was already
  // there gets none.
  EXPECT_EQ(Rows("SELECT КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ, КОД_РОДИТЕЛЯ FROM ПОДРАЗДЕЛЕНИЕ ORDER BY КОД_ОБЪЕКТА"),
            (R{{"2", "Персонал", "0"}, {"3", "Персонал", "0"}}));
  // Employees in old code order per site; texts as they stand, cut to their
  // columns; one post per name; no post for an employee without one.
  EXPECT_EQ(Rows("SELECT П.КОД_ОБЪЕКТА, Len(П.ФАМИЛИЯ), Len(П.ИМЯ), Д.НАИМЕНОВАНИЕ FROM ПЕРСОНАЛ AS П LEFT JOIN "
                 "ДОЛЖНОСТЬ AS Д ON П.КОД_ДОЛЖНОСТИ=Д.КОД_ДОЛЖНОСТИ ORDER BY П.КОД_ПЕРСОНАЛА"),
            (R{{"2", "100", "4", "охранник"},
               {"2", "34", "50", "Инженер 'старший'; "},
               {"3", "7", "<Null>", "охранник"},
               {"3", "13", "<Null>", "<Null>"}}));
  // The quote-laden surname is stored as text: it is found verbatim and ОБЪЕКТ still has its three
  // rows.
  EXPECT_EQ(Rows("SELECT ФАМИЛИЯ FROM ПЕРСОНАЛ WHERE ФАМИЛИЯ LIKE 'О*'"), (R{{"О'Брайен'); DELETE FROM ОБЪЕКТ; --"}}));
  // "охранник", shared by three employees, plus the engineer's post with its quotes and semicolon.
  EXPECT_EQ(Count("ДОЛЖНОСТЬ"), 2);

  // Panels: type + 7; the taken number 5 becomes the highest + 1; 9 stays;
  // type 4 skipped.
  EXPECT_EQ(Rows("SELECT КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ХАРАКТЕРИСТИКА, ЗАПИСЬ, Len(ДАННЫЕ) FROM ПРИБОР ORDER BY "
                 "КОД_ПРИБОРА"),
            (R{{"1", "8", "5", "<Null>", "0", "<Null>"},
               {"2", "8", "6", "Велорит склада", "0", "34"},
               {"3", "10", "9", "Меркан", "0", "34"}}));
  {
    // Panel 2 is old 1001; both times must equal its old programming time.
    auto panel = front_.OpenRecordset("SELECT ВРЕМЯ_ИЗМЕНЕНИЯ, ВРЕМЯ_ВЫГРУЗКИ FROM ПРИБОР WHERE КОД_ПРИБОРА=2");
    EXPECT_EQ(panel[0], Value::Date(40000.5));
    EXPECT_EQ(panel[1], Value::Date(40000.5));
  }
  // The two panel families give parameter 8 different values from the same settings row.
  EXPECT_EQ(Byte("ПРИБОР", "КОД_ПРИБОРА=2", 8), 1);
  EXPECT_EQ(Byte("ПРИБОР", "КОД_ПРИБОРА=3", 8), 0);   // Меркан: stays 0
  EXPECT_EQ(Byte("ПРИБОР", "КОД_ПРИБОРА=2", 14), 1);  // ВНИМАНИЕ 0
  EXPECT_EQ(Byte("ПРИБОР", "КОД_ПРИБОРА=3", 14), 0);  // ВНИМАНИЕ 1

  // Blocks: 1 → 9, 2 → 8, 5 → 6, 3 → Null; 6 → 7.
  EXPECT_EQ(Rows("SELECT КОД_ПРИБОРА, IIf(IsNull(КОД_ТБ),'-',КОД_ТБ), НОМЕР_БЛОКА FROM БЛОК ORDER BY КОД_БЛОКА"),
            (R{{"2", "9", "1"}, {"2", "8", "2"}, {"2", "6", "3"}, {"2", "-", "4"}, {"3", "8", "1"}, {"3", "7", "2"}}));
  // Outputs: mode in the row and in the byte of parameter 509.
  EXPECT_EQ(
      Rows(
          "SELECT КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, ХАРАКТЕРИСТИКА FROM ВЫХОД ORDER BY КОД_ВЫХОДА"),
      (R{{"2", "1", "1", "2", "ПЦН1 вход"}, {"2", "1", "2", "3", " вход2"}}));
  // КОД_РЕЖИМА 2 and 3 of outputs 501 and 502 must reappear as the byte of parameter 509.
  EXPECT_EQ(Byte("ВЫХОД", "НОМЕР_ВЫХОДА=1", 509), 2);
  EXPECT_EQ(Byte("ВЫХОД", "НОМЕР_ВЫХОДА=2", 509), 3);

  // Partitions: the old one (name cut at 50), one partition for the zones
  // and keys in no partition, once per panel, on the main block.
  EXPECT_EQ(Rows("SELECT КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, Len(НАИМЕНОВАНИЕ) FROM РАЗДЕЛ ORDER "
                 "BY КОД_РАЗДЕЛА"),
            (R{{"2", "2", "1", "1", "50"}, {"2", "2", "1", "2", "0"}, {"3", "5", "1", "3", "4"}}));
  // Zones: the one in no partition switched off (4) but packed as security.
  EXPECT_EQ(Rows("SELECT КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА, КРУГЛОСУТОЧНАЯ FROM ЗОНА ORDER BY КОД_ЗОНЫ"),
            (R{{"1", "1", "1", "Зона 401", "-1"},
               {"1", "2", "2", "Зона 402", "0"},
               {"2", "4", "3", "Зона 403", "0"},
               {"3", "1", "1", "Зона 404", "-1"}}));
  // Zone 401 is a security zone of the Велорит family, byte 3. Fire zone 402 takes ТАКТИКА (5)
  // instead, and Меркан's zone takes ТИП_ШС (7).
  EXPECT_EQ(Byte("ЗОНА", "НОМЕР_ЗОНЫ=1 AND КОД_ПРИБОРА=2", 400), 3);
  EXPECT_EQ(Byte("ЗОНА", "НОМЕР_ЗОНЫ=2", 400), 5);  // fire zone: ТАКТИКА
  EXPECT_EQ(Byte("ЗОНА", "НОМЕР_ЗОНЫ=2", 410), 1);  // output 2
  // Zone 403's type became 4, yet its bytes are packed as a security zone: 400 is 3 and 406 holds
  // the delay 30.
  EXPECT_EQ(Byte("ЗОНА", "НОМЕР_ЗОНЫ=3", 400), 3);
  EXPECT_EQ(Byte("ЗОНА", "НОМЕР_ЗОНЫ=3", 406), 30);
  EXPECT_EQ(Byte("ЗОНА", "КОД_ПРИБОРА=3", 400), 7);  // Меркан: ТИП_ШС
  // Keys: owners through the site's own employees only (old 101 is the
  // first employee imported); the key in no
  // partition blocked; each linked to its partition.
  EXPECT_EQ(Rows("SELECT КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, БЛОКИРОВКА, "
                 "Len(ДАННЫЕ) FROM КЛЮЧИ ORDER BY КОД_КЛЮЧА"),
            (R{{"2", "1", "2", "601", "00000000601", "0", "5"},
               {"2", "0", "2", "602", "00000000602", "-1", "5"},
               {"3", "3", "2", "603", "00000000603", "0", "5"}}));
  // Key 2, which was in no partition, is linked to partition 2, the one created for the panel's
  // orphans.
  EXPECT_EQ(Rows("SELECT КОД_РАЗДЕЛА, КОД_КЛЮЧА FROM [Р-К] ORDER BY КОД_КЛЮЧА"),
            (R{{"1", "1"}, {"2", "2"}, {"3", "3"}}));
}

TEST_F(LegacyImport, TheCutToFiftyCharactersNeverSplitsACharacter) {
  CurrentData();
  // "😀" is one character made of two UTF-16 units.
  const char* smile = "\xF0\x9F\x98\x80";
  // Names over 50 characters are cut by characters, not by UTF-16 units.
  Put(legacy_, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ", {10, 78, "Склад"});
  Put(legacy_, "ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, ДОЛЖНОСТЬ",
      {101, 10, "Петров", Repeat("И", 49) + smile + "ван", Repeat(smile, 51), "Охранник"});
  // ИМЯ has 49 Cyrillic letters, the smiley and "ван", 53 characters in all, so the first 50 end
  // with the whole smiley. ОТЧЕСТВО has 51 smileys and keeps 50, i.e. 100 UTF-16 units.
  ASSERT_TRUE(ImportLegacyDatabase(legacy_, front_));
  auto rs = front_.OpenRecordset("SELECT ИМЯ, ОТЧЕСТВО FROM ПЕРСОНАЛ");
  EXPECT_EQ(rs["ИМЯ"].ToText(), Repeat("И", 49) + smile);
  EXPECT_EQ(rs["ОТЧЕСТВО"].ToText(), Repeat(smile, 50));
}

TEST_F(LegacyImport, OnAnUpgradedDataFileLeavesNoDefaultedColumnNull) {
  // The data file of version 201, brought to 210 by the start-up's chain.
  front_.Close();
  // The data file is rebuilt at 201 after front_ is closed. The upgrade below then runs on a file
  // nothing else holds.
  const std::string data = dl_ + "/Integrity.qdx";
  vx::fixtures::MakeDataFile(data, 201);
  {
    Database db = Database::Open(data, true, false, vx::fixtures::ShippedConnect());
    DataFile file{db, data, vx::fixtures::ShippedConnect()};
    // The block closes `db` before front_ reopens and relinks to the upgraded file.
    ASSERT_EQ(CheckSchemaVersion(file).outcome, VersionOutcome::Upgraded);
  }
  front_ = Database::Open(dl_ + "/LocalBase.qdx", false, false, vx::fixtures::ShippedConnect());
  Shared().LocalBase = front_;
  CurrentData();
  OldData();
  ASSERT_TRUE(ImportLegacyDatabase(legacy_, front_));
  // Columns the upgrade chain added; every row the import writes must give them a value.
  const char* checks[] = {
      "ПРИБОР WHERE ВЕРСИЯ Is Null Or ЗАДЕРЖКА_ОПОВЕЩЕНИЯ Is Null",
      "БЛОК WHERE ВЕРСИЯ Is Null",
      "ВЫХОД WHERE КОД_РАЗДЕЛА Is Null Or КОД_УСТРОЙСТВА Is Null Or ЛОКАЛЬНЫЙ_НОМЕР Is Null",
      "РАЗДЕЛ WHERE CardCollector Is Null",
      "КЛЮЧИ WHERE AllowedDirection Is Null Or RunCollector Is Null",
  };
  // Count takes a table plus a WHERE, so each entry counts the rows with a Null in one of the
  // listed columns.
  for (const char* where : checks) EXPECT_EQ(Count(where), 0) << where;
  // Without rows in ВЫХОД and КЛЮЧИ the Null checks on them would pass trivially.
  EXPECT_GT(Count("ВЫХОД"), 0);
  EXPECT_GT(Count("КЛЮЧИ"), 0);
}

TEST_F(LegacyImport, AnEmptyOldFileCopiesNothingAndSucceeds) {
  // Import of a file with no rows must succeed, and no subdivision or partition may be made out of
  // nothing.
  ASSERT_TRUE(ImportLegacyDatabase(legacy_, front_));
  for (const char* t : {"ОБЪЕКТ", "ПОДРАЗДЕЛЕНИЕ", "ПРИБОР", "ЗОНА", "КЛЮЧИ"}) EXPECT_EQ(Count(t), 0) << t;
}

TEST_F(LegacyImport, AFailurePartWayLeavesTheDataAsItWas) {
  CurrentData();
  OldData();
  // The last zone of the second site cannot be packed: output number 0.
  Put(legacy_, "ПЦН", "КОД_ПЦН, КОД_БЛОКА, КОД_РЕЖИМА, НОМЕР_ПЦН", {599, 21, 0, 0});
  // Zone 405 points at output 599, whose number is 0. Packing it must raise Overflow after the
  // first site is already written.
  Zone("ЗОНА_МЕРКАН", 405, 302, 2001, 1, 2, 599);
  vx::fixtures::ProgressRecord shown;
  vx::fixtures::RecordingProgress progress(shown);
  try {
    ImportLegacyDatabase(legacy_, front_, progress);
    // Reached only if the import returns. Any exception other than DbError escapes and fails the
    // test.
    ADD_FAILURE() << "the import went through";
  } catch (const vx::db::DbError& e) {
    EXPECT_EQ(e.Number(), vx::db::err::Overflow);
  }
  // The progress window starts and finishes once even on failure, and is stepped twice before the
  // throw.
  EXPECT_EQ(shown.starts, 1);
  EXPECT_EQ(shown.maximum, 3);
  EXPECT_EQ(shown.text, kImportProgressText);
  EXPECT_EQ(shown.steps.size(), 2u);
  EXPECT_EQ(shown.finishes, 1);
  // The whole import is one transaction, rolled back. Only the three rows CurrentData wrote may
  // remain, and all tables it did not touch stay empty.
  EXPECT_FALSE(front_.InTransaction());
  for (const char* t : {"ОБЪЕКТ", "ПРИБОР", "ДОЛЖНОСТЬ"}) EXPECT_EQ(Count(t), 1) << t;
  for (const char* t : {"ПОДРАЗДЕЛЕНИЕ", "ПЕРСОНАЛ", "БЛОК", "ВЫХОД", "РАЗДЕЛ", "ЗОНА", "КЛЮЧИ", "[Р-К]"})
    EXPECT_EQ(Count(t), 0) << t;
}

TEST_F(LegacyImport, FindOrAddPostMatchesByNameAndBindsIt) {
  // Case is ignored in the match, so "БУХГАЛТЕР" finds the row "Бухгалтер" added here.
  const std::int32_t a = FindOrAddPost(front_, "Бухгалтер");
  EXPECT_EQ(FindOrAddPost(front_, "БУХГАЛТЕР"), a);
  const std::string odd = "x'); DROP TABLE ДОЛЖНОСТЬ; --";
  // The quoted name is only ever a value. A second call finds it again and ДОЛЖНОСТЬ still exists,
  // holding exactly these two posts.
  const std::int32_t b = FindOrAddPost(front_, odd);
  EXPECT_NE(a, b);
  EXPECT_EQ(FindOrAddPost(front_, odd), b);
  EXPECT_EQ(Count("ДОЛЖНОСТЬ"), 2);
}

// The menu command and the start-up offer on files that are, or are not, a
// version-1.0.2 database.
class LegacyFiles : public LegacyImport {
 protected:
  // The Convert flag in PCNDB, which a finished import sets and the offer and the command read.
  bool Converted() {
    auto rs = front_.OpenRecordset("SELECT Convert FROM PCNDB");
    return rs[0].ToBool();
  }
  std::string Garbage() {
    // A text file named like an old database, in its own folder.
    const std::string path = dir_.filePath("garbage/Local.qdx").toStdString();
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "not a database at all";
    return path;
  }
  std::string WithVersion(const char* name, int ver) {
    const std::string path = dir_.filePath(name).toStdString();
    // An old file of version `ver` with one site. It is closed so the command or the offer opens
    // it afresh.
    Database db = testing::MakeLegacyFile(path, ver);
    Put(db, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, "x"});
    db.Close();
    return path;
  }
  // A version-1.0.2 file reached by `name`: a symbolic link to it, or a
  // second name of it (a hard link).
  std::string ReachedBy(const char* name, bool symbolic) {
    // The target of the link is a real 1.0.2 file. Any refusal therefore comes from how the name
    // reaches it, not from its content.
    const std::string file = WithVersion(symbolic ? "linked.qdx" : "named.qdx", 102);
    const std::string path = dir_.filePath(name).toStdString();
    fs::create_directories(fs::path(path).parent_path());
    if (symbolic)
      fs::create_symlink(file, path);
    else
      fs::create_hard_link(file, path);
    return path;
  }
  // A version-1.0.2 file whose only panel has a setting of 300.
  std::string OutOfRange() {
    // ЗВУК_СИРЕНА 300 cannot fit a parameter byte, so importing this file fails with the general
    // error text.
    const std::string path = dir_.filePath("range.qdx").toStdString();
    Database db = testing::MakeLegacyFile(path);
    Put(db, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, "x"});
    Put(db, "ПРИБОР", "КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА", {1, 1, 3, 1});
    Put(db, "ПРИБОР_МЕРКАН",
        "КОД_ПРИБОРА, ОПВ_ПЦН4, НЕИСП_ПЦН4, СИРЕНА_ВЫКЛ, ЗВУК_СИРЕНА, АВТОВОЗВРАТ, ВНИМАНИЕ, ЗВУК_ПОСТ_СНЯТ",
        {1, 0, 0, 0, 300, 0, 0, 0});
    db.Close();
    return path;
  }
  std::string WithoutMarker() {
    const std::string path = dir_.filePath("nomarker.qdx").toStdString();
    // A database with an ОБЪЕКТ table but no version marker table. Both callers treat it as no old
    // file at all and show nothing.
    Database db = Database::Create(path, vx::fixtures::ShippedConnect());
    db.Execute("CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА Long)");
    db.Close();
    return path;
  }
  // Runs the menu command on `path`.
  bool Command(const std::string& path, int* connects) {
    // `files` lives across the call, so the dialog returns `path`; the empty path is the "no file
    // chosen" case. The callback counts each time the command reconnects.
    ui::FileDialogScript files;
    files.Choose(QString::fromStdString(path));
    ui::FileDialog dialog;
    return ImportDataCommand(Shared(), dialog, vx::fixtures::ShippedConnect(), [connects] { ++*connects; });
  }
};

TEST_F(LegacyFiles, TheMenuCommandRefusesWhatItCannotImportAndChangesNothing) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<QString> shown;
  };
  // The two link cases show the failed-import text, a space, and the database's own error text for
  // that path.
  const QString error = QString::fromUtf8(kImportErrorText);
  const auto refused = [](int number, const std::string& path) {
    return QString::fromUtf8(kImportFailedText) + QStringLiteral(" ") +
           QString::fromStdString(vx::db::ErrorText(number, path));
  };
  // Built before the table because each path appears twice in its case: as the file and inside the
  // message.
  const std::string symbolic = ReachedBy("symbolic/Local.qdx", true);
  const std::string second = ReachedBy("second/Local.qdx", false);
  const std::vector<Case> cases = {
      {"not a database", Garbage(), {error}},
      {"a symbolic link to a 1.0.2 file", symbolic, {refused(vx::db::err::SymbolicLink, symbolic)}},
      {"a 1.0.2 file of two names", second, {refused(vx::db::err::SeveralNames, second)}},
      {"no marker table", WithoutMarker(), {}},
      {"version 101", WithVersion("v101.qdx", 101), {QString::fromUtf8(kWrongLegacyVersionText)}},
      {"a setting out of range", OutOfRange(), {error}},
      {"missing file", dir_.filePath("none/Local.qdx").toStdString(), {}},
      {"no file chosen", "", {}},
  };
  // Every refused file must leave the command false, show exactly its messages and never
  // reconnect. No site may be added and Convert stays false.
  for (const Case& c : cases) {
    ui::MessageBoxScript boxes;
    int connects = 0;
    EXPECT_FALSE(Command(c.path, &connects)) << c.name;
    EXPECT_EQ(boxes.Texts(), c.shown) << c.name;
    EXPECT_EQ(connects, 0) << c.name;
    EXPECT_EQ(Count("ОБЪЕКТ"), 0) << c.name;
    EXPECT_FALSE(Converted()) << c.name;
  }
}

TEST_F(LegacyFiles, TheMenuCommandImportsSetsConvertAndAsksBeforeASecondImport) {
  Put(legacy_, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, "Склад"});
  legacy_.Close();
  int connects = 0;
  {
    ui::MessageBoxScript boxes;
    // A first import asks nothing, sets Convert and reconnects once. The shared legacy handle must
    // be closed again afterwards.
    EXPECT_TRUE(Command(legacyPath_, &connects));
    EXPECT_TRUE(boxes.Texts().empty());
  }
  EXPECT_TRUE(Converted());
  EXPECT_EQ(connects, 1);
  EXPECT_FALSE(LegacyBase().IsOpen());
  {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbNo);
    // Once Convert is set the command asks first. No leaves the single site; Yes imports the same
    // site again and reconnects a second time.
    EXPECT_FALSE(Command(legacyPath_, &connects));
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromUtf8(kAlreadyConvertedQuestion)});
  }
  EXPECT_EQ(Count("ОБЪЕКТ"), 1);
  {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbYes);
    EXPECT_TRUE(Command(legacyPath_, &connects));
  }
  EXPECT_EQ(Count("ОБЪЕКТ"), 2);  // a second copy of every site
  EXPECT_EQ(connects, 2);
}

TEST_F(LegacyFiles, TheStartUpOffersAVersion102FileInTheDataFolderOnly) {
  struct Case {
    const char* name;
    std::string file;  // copied to DL/Local.qdx ("" for none)
    int answer;        // 0: no question expected
    bool imported;
    int link = 0;  // DL/Local.qdx made a symbolic link (3055) or a second name (3050) of the file instead
  };
  Put(legacy_, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, "Склад"});
  legacy_.Close();
  // The cases run in order on one front end: "accepted" sets Convert, so "already converted" gets
  // no question and imports nothing.
  const std::vector<Case> cases = {
      {"no file", "", 0, false},
      {"not a database", Garbage(), 0, false},
      {"no marker table", WithoutMarker(), 0, false},
      {"version 101", WithVersion("v101.qdx", 101), 0, false},
      {"a symbolic link to a 1.0.2 file", legacyPath_, 0, false, vx::db::err::SymbolicLink},
      {"a 1.0.2 file of two names", legacyPath_, 0, false, vx::db::err::SeveralNames},
      {"declined", legacyPath_, ui::vbNo, false},
      {"accepted", legacyPath_, ui::vbYes, true},
      {"already converted", legacyPath_, 0, false},
  };
  const std::string target = dl_ + "/Local.qdx";
  // Reads a whole file as bytes, to prove the link cases never wrote through the link.
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string legacyBytes = bytes(legacyPath_);
  for (const Case& c : cases) {
    // Each case starts with no open legacy handle and no DL/Local.qdx; removing a missing file is
    // not an error.
    LegacyBase().Close();
    fs::remove(target);
    // The error numbers of the two refusals double as the selector of how DL/Local.qdx is made.
    if (c.link == vx::db::err::SymbolicLink)
      fs::create_symlink(c.file, target);
    else if (c.link == vx::db::err::SeveralNames)
      fs::create_hard_link(c.file, target);
    else if (!c.file.empty())
      fs::copy_file(c.file, target);
    ui::MessageBoxScript boxes;
    if (c.answer) boxes.Answer(c.answer);
    // Only a 1.0.2 file reached by its own single name is offered. Every other case returns false
    // without a question.
    EXPECT_EQ(OfferLegacyImport(Shared(), vx::fixtures::ShippedConnect()), c.imported) << c.name;
    // A name refused is said, once, with what the user can do; the file is
    // not read further.
    std::vector<QString> expected;
    if (c.answer) expected.push_back(QString::fromUtf8(kLegacyFoundQuestion));
    if (c.link)
      expected.push_back(QString::fromUtf8(kImportFailedText) + QStringLiteral(" ") +
                         QString::fromStdString(vx::db::ErrorText(c.link, target)));
    EXPECT_EQ(boxes.Texts(), expected) << c.name;
    // A refused name must not be opened: the old file keeps its bytes and no lock file appears
    // beside DL/Local.qdx.
    if (c.link) {
      EXPECT_TRUE(bytes(legacyPath_) == legacyBytes) << c.name;
      EXPECT_FALSE(fs::exists(vx::db::LockFilePath(target))) << c.name;
    }
  }
  // Only "accepted" imported its one site, and Convert stays set after it.
  EXPECT_EQ(Count("ОБЪЕКТ"), 1);
  EXPECT_TRUE(Converted());
}

TEST_F(LegacyFiles, AFailedImportAtStartUpIsReportedAndChangesNothing) {
  Put(legacy_, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, "Склад"});
  // Panel type 2 without its family row makes the import fail after the user has said yes.
  Put(legacy_, "ПРИБОР", "КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА", {5, 1, 2, 1});  // no family row
  legacy_.Close();
  fs::copy_file(legacyPath_, dl_ + "/Local.qdx");
  ui::RegisterForm("FSplash", testing::MakeSplashStandIn);
  ui::MessageBoxScript boxes;
  boxes.Answer(ui::vbYes);
  EXPECT_FALSE(OfferLegacyImport(Shared(), vx::fixtures::ShippedConnect()));
  EXPECT_FALSE(ui::IsFormLoaded("FSplash")) << "the progress window goes, and with it the lock of the main window";
  // The question, then the error text. The rollback leaves no site and Convert false.
  EXPECT_EQ(boxes.Texts(),
            (std::vector<QString>{QString::fromUtf8(kLegacyFoundQuestion), QString::fromUtf8(kImportErrorText)}));
  EXPECT_EQ(Count("ОБЪЕКТ"), 0);
  EXPECT_FALSE(Converted());
}

// The old file is only read: not a byte of it changes, nothing is left
// beside it (no log, no lock file), and nothing holds it once the offer or
// the command is done, whether it imports, is declined or fails. An old
// release left its file without a log (rollback-journal mode); a file that
// a later program wrote may have one.
TEST_F(LegacyFiles, TheOldFileIsReadAsItStandsAndLetGo) {
  Put(legacy_, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, "Склад"});
  legacy_.Close();
  // Three sources: an importable file, one that fails, and one of another version.
  const std::string failing = OutOfRange();
  const std::string other = WithVersion("v101.qdx", 101);
  for (const bool logMode : {false, true}) {
    SCOPED_TRACE(logMode ? "a file in log mode" : "a file as the old release left it");
    for (const std::string& path : {legacyPath_, failing, other})
      testing::RawExec(path, logMode ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
    // Each case copies its source to DL/Local.qdx for the offer. The command cases open the source
    // itself.
    struct Case {
      const char* name;
      std::function<void()> run;
      std::string file;
    };
    const std::string offered = dl_ + "/Local.qdx";
    const auto offer = [](int answer) {
      return [answer] {
        ui::MessageBoxScript boxes;
        boxes.Answer(answer);
        OfferLegacyImport(Shared(), vx::fixtures::ShippedConnect());
      };
    };
    const auto command = [this](const std::string& path, int answer) {
      return [this, path, answer] {
        ui::MessageBoxScript boxes;
        boxes.Answer(answer);
        int connects = 0;
        Command(path, &connects);
      };
    };
    const std::vector<Case> cases = {
        {"the start-up's offer declined", offer(ui::vbNo), legacyPath_},
        {"the start-up's offer taken", offer(ui::vbYes), legacyPath_},
        {"the start-up's offer of a failing import", offer(ui::vbYes), failing},
        {"the start-up's offer of another version", offer(ui::vbYes), other},
        {"the menu command", command(legacyPath_, ui::vbYes), legacyPath_},
        {"the menu command's failing import", command(failing, ui::vbYes), failing},
        {"the menu command on another version", command(other, ui::vbYes), other},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // A taken offer sets Convert, and later offers would then not ask, so each case starts with
      // it cleared.
      front_.Execute("UPDATE PCNDB SET Convert=False");
      fs::remove(offered);
      fs::copy_file(c.file, offered);
      const std::string before = testing::FileBytes(c.file);
      // The source must start with no log or lock file, or one left after the run could not be
      // told apart.
      ASSERT_EQ(testing::SideFiles(c.file), std::vector<std::string>{});
      c.run();
      EXPECT_FALSE(LegacyBase().IsOpen()) << "the old file is still held";
      // Both the source and its copy are checked: the offer reads the copy, the command the
      // source.
      for (const std::string& path : {c.file, offered}) {
        EXPECT_TRUE(testing::FileBytes(path) == before) << path << " changed";
        EXPECT_EQ(testing::SideFiles(path), std::vector<std::string>{});
      }
    }
  }
  // At least one import in these runs went through.
  EXPECT_GT(Count("ОБЪЕКТ"), 0);
}

// The whole start: the offer of the import, then the start-up copy of the
// imported data.
class StartUpImport : public testing::ProgramFolder {};

TEST_F(StartUpImport, ImportsBeforeTheStartUpCopy) {
  vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
  // The data file is made at version 210, so the start-up has no upgrade to run before the offer.
  vx::fixtures::MakeDataFile(DataPath(), 210);
  {
    // The old file is written straight into DL/Local.qdx; the block ends `old` before the start-up
    // opens it.
    Database old = testing::MakeLegacyFile(Dl() + "/Local.qdx");
    Put(old, "ОБЪЕКТ", "КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ", {1, "Склад"});
  }
  StartupHooks hooks;
  // The offer connects through the program's own connect for the data folder, as a real start
  // does. The backup hook produces Reserv/Integrity.qdx.
  hooks.offerLegacyImport = [] { OfferLegacyImport(Shared(), ProgramConnect(Shared().DataFolder)); };
  hooks.silentBackup = [] { SilentStartupBackup(); };
  Startup startup(Shared(), folder_, hooks);
  startup.SetInstanceLockPath(folder_ + "/instance.lock");
  ui::MessageBoxScript boxes;
  boxes.Answer(ui::vbYes);
  // Main must run the offer before the start-up copy. The copy read below must already hold the
  // imported site.
  ASSERT_TRUE(startup.Main());
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromUtf8(kLegacyFoundQuestion)});
  EXPECT_EQ(Sites(Shared().LocalBase), 1);
  EXPECT_TRUE(Shared().LocalBase.OpenRecordset("SELECT Convert FROM PCNDB")[0].ToBool());
  Database copy = Database::Open(Dl() + "/Reserv/Integrity.qdx", false, true, vx::fixtures::ShippedConnect());
  EXPECT_EQ(Sites(copy), 1);
  copy.Close();
  // This fixture has no LegacyImport TearDown, so the shared legacy handle is closed here.
  LegacyBase().Close();
}

}  // namespace
}  // namespace vx::core
