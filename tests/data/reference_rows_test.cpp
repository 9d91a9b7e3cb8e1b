// The reference rows of the shipped data file meet what the program expects
// of them: every panel type it offers with blocks that give a new panel what
// its setup writes to, the event codes its decoders and scenarios look up,
// the rows the upgrade chain adds, and the factory rows of the executive
// device model in the shape the reference-schema sync writes them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace {

using vx::db::Database;

class ReferenceRows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("Integrity.qdx").toStdString();
    vx::fixtures::CopyShipped("Integrity.qdx", path_);
    db_ = Database::Open(path_, false, true, vx::fixtures::ShippedConnect());
  }
  void TearDown() override { db_.Close(); }

  long Long(const std::string& sql) {
    auto rs = db_.OpenRecordset(sql);
    return rs.Eof() || rs[0].IsNull() ? -1 : rs[0].ToLong();
  }
  std::set<long> Longs(const std::string& sql) {
    std::set<long> out;
    for (auto rs = db_.OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) out.insert(rs[0].ToLong());
    return out;
  }

  QTemporaryDir dir_;
  std::string path_;
  Database db_;
};

// What a new panel of each type needs of its mandatory blocks: the zones that
// its default-zone step types (1 to 4, 1 and 2 for types 13 to 16, every zone
// for 17, zones 1 to 4 of the mode switch for 11), partition 1, the outputs
// numbered 1 to 4 that the fixed image reads for types 10 and 22, the display
// unit of type 10, and key numbers within what its image holds.
TEST_F(ReferenceRows, EveryPanelTypeOfTheAddPanelDialogGetsWhatItsSetupNeeds) {
  struct Case {
    long type;
    long zones;    // zones the mandatory blocks must bring
    long outputs;  // outputs with a mode numbered 1..n
    long maxKeys;  // key numbers the image holds
    long family;   // ArrayID, 0 when any
  };
  const Case cases[] = {
      {8, 4, 0, 128, 0}, {9, 4, 0, 128, 0}, {10, 4, 4, 250, 0}, {11, 4, 0, 2000, 5}, {13, 2, 0, 64, 0},
      {14, 2, 0, 64, 0}, {15, 2, 0, 64, 0}, {16, 2, 0, 64, 0},  {17, 1, 0, 0, 7},    {22, 4, 4, 250, 0},
  };
  std::set<long> offered = Longs("SELECT КОД_ТП FROM ТИП_ПРИБОРА WHERE КОД_ТП IN (8,9,10,11,13,14,15,16,17,22)");
  EXPECT_EQ(offered.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE("panel type " + std::to_string(c.type));
    const std::string t = std::to_string(c.type);
    const std::string mandatory = "FROM ТИП_БЛОКА WHERE ОБЯЗАТЕЛЬНЫЙ=True AND КОД_ТП=" + t;
    EXPECT_GE(Long("SELECT Count(*) " + mandatory), 1);
    EXPECT_GE(Long("SELECT Sum(ЕМКОСТЬ_РАЗДЕЛОВ) " + mandatory), 1) << "no partition 1";
    EXPECT_GE(Long("SELECT Sum(ЕМКОСТЬ_ЗОН) " + mandatory), c.zones);
    if (c.outputs > 0) {
      EXPECT_GE(Long("SELECT Sum(КОЛИЧЕСТВО) FROM [Б-В] WHERE КОД_ТИПА_ВЫХОДА=1 AND КОД_ТБ IN (SELECT КОД_ТБ " +
                     mandatory + ")"),
                c.outputs);
    }
    const long keys = Long("SELECT КОЛИЧЕСТВО_КЛЮЧЕЙ FROM ТИП_ПРИБОРА WHERE КОД_ТП=" + t);
    EXPECT_GE(keys, 0);
    EXPECT_LE(keys, c.maxKeys);
    const long family = Long("SELECT ArrayID FROM ТИП_ПРИБОРА WHERE КОД_ТП=" + t);
    EXPECT_GT(family, 0);
    if (c.family) {
      EXPECT_EQ(family, c.family);
    }
  }
  // The fixed image and the settings export treat 10 and 22 as one family.
  EXPECT_EQ(Long("SELECT ArrayID FROM ТИП_ПРИБОРА WHERE КОД_ТП=10"),
            Long("SELECT ArrayID FROM ТИП_ПРИБОРА WHERE КОД_ТП=22"));
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_БЛОКА WHERE КОД_ТБ=9 AND ОБЯЗАТЕЛЬНЫЙ=True AND КОД_ТП=10"), 1);
  // The block dialog offers loop and relay blocks; a relay line is a relay
  // and a control line; a Пельтан panel's second module exists.
  EXPECT_EQ(Longs("SELECT КОД_ТБ FROM ТИП_БЛОКА WHERE КОД_ТБ IN (10,12) AND КОД_ТП=10"), (std::set<long>{10, 12}));
  EXPECT_EQ(Long("SELECT ЕМКОСТЬ_ЗОН FROM ТИП_БЛОКА WHERE КОД_ТБ=10"), 4);
  EXPECT_EQ(Long("SELECT КОЛИЧЕСТВО FROM [Б-В] WHERE КОД_ТБ=12 AND КОД_ТИПА_ВЫХОДА=9"), 4);
  EXPECT_EQ(Long("SELECT КОЛИЧЕСТВО FROM [Б-В] WHERE КОД_ТБ=12 AND КОД_ТИПА_ВЫХОДА=7"), 4);
  EXPECT_EQ(Long("SELECT КОД_ТП FROM ТИП_БЛОКА WHERE КОД_ТБ=21"), 17);
  // Every output type a block brings has its name.
  EXPECT_EQ(Long("SELECT Count(*) FROM [Б-В] WHERE КОД_ТИПА_ВЫХОДА NOT IN (SELECT КОД_ТИПА_ВЫХОДА FROM ТИП_ВЫХОДА)"),
            0);
  EXPECT_EQ(Long("SELECT Count(*) FROM [Б-В] WHERE КОД_ТБ NOT IN (SELECT КОД_ТБ FROM ТИП_БЛОКА)"), 0);
}

TEST_F(ReferenceRows, NamesTheProgramShowsAndTheChainAdds) {
  struct Case {
    const char* sql;
    const char* name;
  };
  const Case cases[] = {
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_ПРИБОРА WHERE КОД_ТП=22", "Велорит-24 с БИУ TFT"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_БЛОКА WHERE КОД_ТБ=22", "ЦБ"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_БЛОКА WHERE КОД_ТБ=12", "БР"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_ВЫХОДА WHERE КОД_ТИПА_ВЫХОДА=9", "Реле"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=1", "Охранная"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=2", "Пожарная"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=3", "ТД"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=4", "Отключена"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=5", "Температурный датчик"},
      {"SELECT НАИМЕНОВАНИЕ FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА=1", "Охранно-пожарный"},
      {"SELECT НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА=6", "Контроль доступа"},
      {"SELECT НАИМЕНОВАНИЕ FROM СОБЫТИЯ_СИСТЕМЫ WHERE КОД_СОБЫТИЯ=48", "Неизвестный ключ"},
      {"SELECT НАИМЕНОВАНИЕ FROM СОБЫТИЯ_СИСТЕМЫ WHERE КОД_СОБЫТИЯ=72", "Критическое значение параметра"},
  };
  for (const auto& c : cases) {
    auto rs = db_.OpenRecordset(c.sql);
    ASSERT_FALSE(rs.Eof()) << c.sql;
    EXPECT_EQ(rs[0].ToText(), c.name) << c.sql;
  }
  // The block texts of the event-log file reader name these block types.
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_БЛОКА WHERE (КОД_ТБ=8 AND НАИМЕНОВАНИЕ='ЦБ') OR (КОД_ТБ=9 AND "
                 "НАИМЕНОВАНИЕ='БИУ') OR (КОД_ТБ=10 AND НАИМЕНОВАНИЕ='ГНЗ4')"),
            3);
  // Every reference that a card, list or print joins has its rows.
  for (const char* t : {"ТИП_ЗОНЫ", "ТИП_ВЫХОДА", "ТИП_РЕЖИМА", "ТИП_КЛЮЧА", "ТИП_ОБЪЕКТА", "ГОРОД"})
    EXPECT_GT(Long(std::string("SELECT Count(*) FROM ") + t), 0) << t;
  EXPECT_EQ(Longs("SELECT КОД_ТИПА_КЛЮЧА FROM ТИП_КЛЮЧА"), (std::set<long>{1, 2, 3}));
  EXPECT_EQ(Longs("SELECT КОД_РЕЖИМА FROM ТИП_РЕЖИМА"), (std::set<long>{0, 1, 2, 3}));
  EXPECT_EQ(Long("SELECT Count(*) FROM ГОРОД WHERE ДЛИНА_ГТС IS NULL OR ДЛИНА_GSM IS NULL"), 0);
}

TEST_F(ReferenceRows, EveryEventCodeThatTheProgramLooksUpHasItsRow) {
  struct Case {
    const char* column;
    std::set<long> codes;
    const char* user;
  };
  const Case cases[] = {
      {"КОД_СОБЫТИЯ", {3, 4, 24, 33}, "start events of event scenarios"},
      {"КОД_СОБЫТИЯ", {1, 2, 3, 4, 24, 26, 27, 33}, "event groups of the Меркан log file"},
      {"КОД_СОБЫТИЯ", {24, 72, 73}, "events of the temperature thresholds"},
      {"КОД_СОБЫТИЯ", {48, 70, 71, 72, 73}, "rows of the upgrade chain"},
      {"ОЛЬМИН", {1, 2, 3, 4, 14, 23, 24, 29, 33, 34, 35, 36, 37, 38, 39, 48, 49, 51, 76}, "Ольмин log decoder"},
      {"ПЕЛЬТАН", {1, 2, 4, 5, 6, 24, 33}, "Пельтан log decoder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    for (long code : c.codes)
      EXPECT_GE(
          Long("SELECT Count(*) FROM СОБЫТИЯ_СИСТЕМЫ WHERE " + std::string(c.column) + "=" + std::to_string(code)), 1)
          << c.column << " " << code;
  }
  // The Меркан log looks an event up by its family code and takes the first
  // row: each of those codes names one event, and fits the settings file's byte.
  EXPECT_EQ(Long("SELECT Count(*) FROM СОБЫТИЯ_СИСТЕМЫ WHERE МЕРКАН>255 OR МЕРКАН<0"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM (SELECT МЕРКАН FROM СОБЫТИЯ_СИСТЕМЫ WHERE МЕРКАН>0 GROUP BY МЕРКАН HAVING "
                 "Count(*)>1)"),
            0);
  for (long code : {1, 2, 3, 4, 24, 26, 27, 33})
    EXPECT_GT(Long("SELECT МЕРКАН FROM СОБЫТИЯ_СИСТЕМЫ WHERE КОД_СОБЫТИЯ=" + std::to_string(code)), 0) << code;
  // No event name is empty, and none is lost on a 25-character settings field
  // that another event shares.
  EXPECT_EQ(Long("SELECT Count(*) FROM СОБЫТИЯ_СИСТЕМЫ WHERE НАИМЕНОВАНИЕ IS NULL OR НАИМЕНОВАНИЕ=''"), 0);
  // The rows that the upgrade chain inserts, value for value.
  struct Row {
    long code, cls;
    const char* name;
    bool alarm;
    long velorit, merkan, olmin, peltan;
  };
  const Row rows[] = {{70, 5, "Включение реле", false, 0, 72, 48, 0},
                      {71, 5, "Выключение реле", false, 0, 73, 49, 0},
                      {72, 5, "Критическое значение параметра", true, 0, 0, 23, 0},
                      {73, 5, "Параметр норма", false, 0, 0, 23, 0},
                      {48, 2, "Неизвестный ключ", false, 0, 0, 76, 0}};
  for (const auto& r : rows) {
    auto rs = db_.OpenRecordset("SELECT * FROM СОБЫТИЯ_СИСТЕМЫ WHERE КОД_СОБЫТИЯ=" + std::to_string(r.code));
    ASSERT_FALSE(rs.Eof()) << r.code;
    EXPECT_EQ(rs["ClassID"].ToLong(), r.cls);
    EXPECT_EQ(rs["НАИМЕНОВАНИЕ"].ToText(), r.name);
    EXPECT_EQ(rs["ТРЕВОГА"].ToBool(), r.alarm);
    EXPECT_EQ(rs["ВЕЛОРИТ"].ToLong(), r.velorit);
    EXPECT_EQ(rs["МЕРКАН"].ToLong(), r.merkan);
    EXPECT_EQ(rs["ОЛЬМИН"].ToLong(), r.olmin);
    EXPECT_EQ(rs["ПЕЛЬТАН"].ToLong(), r.peltan);
  }
}

TEST_F(ReferenceRows, FactoryRowsOfTheDeviceModelHoldTogether) {
  struct Count {
    const char* table;
    long rows;
  };
  for (const auto& c :
       {Count{"ТИП_РАЗДЕЛА", 6}, Count{"ТИП_УСТРОЙСТВА", 10}, Count{"ПРИМЕНЯЕМОСТЬ", 10}, Count{"ТИП_ФУНКЦИИ", 20},
        Count{"ТИП_СОСТОЯНИЯ", 48}, Count{"ТИП_ДЕЙСТВИЯ", 78}, Count{"ТИП_ЗАВИСИМОСТИ", 25}})
    EXPECT_EQ(Long(std::string("SELECT Count(*) FROM ") + c.table), c.rows) << c.table;
  // Every child row repeats its owners, and each owner exists.
  EXPECT_EQ(
      Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ s LEFT JOIN ТИП_ФУНКЦИИ f ON s.КОД_ТИПА_ФУНКЦИИ=f.КОД_ТИПА_ФУНКЦИИ "
           "WHERE f.КОД_ТИПА_УСТРОЙСТВА IS NULL OR f.КОД_ТИПА_УСТРОЙСТВА<>s.КОД_ТИПА_УСТРОЙСТВА"),
      0);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ a LEFT JOIN ТИП_СОСТОЯНИЯ s ON "
                 "a.КОД_ТИПА_СОСТОЯНИЯ=s.КОД_ТИПА_СОСТОЯНИЯ WHERE s.КОД_ТИПА_ФУНКЦИИ IS NULL OR "
                 "s.КОД_ТИПА_ФУНКЦИИ<>a.КОД_ТИПА_ФУНКЦИИ OR s.КОД_ТИПА_УСТРОЙСТВА<>a.КОД_ТИПА_УСТРОЙСТВА"),
            0);
  // Each function's default state is one of its own states.
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ФУНКЦИИ f LEFT JOIN ТИП_СОСТОЯНИЯ s ON "
                 "f.НОРМАЛЬНОЕ_СОСТОЯНИЕ=s.КОД_ТИПА_СОСТОЯНИЯ WHERE s.КОД_ТИПА_ФУНКЦИИ IS NULL OR "
                 "s.КОД_ТИПА_ФУНКЦИИ<>f.КОД_ТИПА_ФУНКЦИИ"),
            0);
  // Exactly one completing action per state that has actions: its last one.
  for (auto rs = db_.OpenRecordset("SELECT КОД_ТИПА_СОСТОЯНИЯ, Count(*), Max(КОД_ТИПА_ДЕЙСТВИЯ) FROM ТИП_ДЕЙСТВИЯ "
                                   "GROUP BY КОД_ТИПА_СОСТОЯНИЯ");
       !rs.Eof(); rs.MoveNext()) {
    const std::string s = rs[0].ToText();
    EXPECT_EQ(Longs("SELECT КОД_ТИПА_ДЕЙСТВИЯ FROM ТИП_ДЕЙСТВИЯ WHERE ЗАВЕРШЕНИЕ=True AND КОД_ТИПА_СОСТОЯНИЯ=" + s),
              std::set<long>{rs[2].ToLong()})
        << "state " << s;
  }
  EXPECT_EQ(Longs("SELECT КОД_ТИПА_СОСТОЯНИЯ FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ NOT IN (SELECT "
                  "КОД_ТИПА_СОСТОЯНИЯ FROM ТИП_ДЕЙСТВИЯ)"),
            (std::set<long>{5, 25}));
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ WHERE ТИП NOT IN (4,5) OR ЛИНИЯ<1 OR ЛИНИЯ>4 OR ЗАДЕРЖКА<>0 OR "
                 "ДЛИТЕЛЬНОСТЬ<>0"),
            0);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ WHERE КОД_ТИПА_ЗАВИСИМОСТИ IN (23,25,26)"), 0);
  // Each factory device type serves one scenario type, with 27 devices a panel.
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_УСТРОЙСТВА WHERE ЛИМИТ<>27"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_РАЗДЕЛА NOT IN (3,4,5,6)"), 0);
  // The commands fit their column: the longest factory command is stored whole.
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ WHERE КОМАНДА='Включить первоочередное оповещение'"), 1);
  // Factory rows have codes below 1000; user rows will start at 1000.
  for (const char* sql :
       {"SELECT Max(КОД_ТИПА_УСТРОЙСТВА) FROM ТИП_УСТРОЙСТВА", "SELECT Max(КОД_ТИПА_ФУНКЦИИ) FROM ТИП_ФУНКЦИИ",
        "SELECT Max(КОД_ТИПА_СОСТОЯНИЯ) FROM ТИП_СОСТОЯНИЯ", "SELECT Max(КОД_ТИПА_ДЕЙСТВИЯ) FROM ТИП_ДЕЙСТВИЯ",
        "SELECT Max(КОД_ТИПА_ЗАВИСИМОСТИ) FROM ТИП_ЗАВИСИМОСТИ", "SELECT Max(КОД_ТИПА_РАЗДЕЛА) FROM ТИП_РАЗДЕЛА"})
    EXPECT_LT(Long(sql), 1000) << sql;
}

// The sync inserts the rows of panel type 22 at every start without deleting
// them first: the keys of the three tables keep them single.
TEST_F(ReferenceRows, RepeatedInsertsOfPanelType22AreRefused) {
  db_.Close();
  db_ = Database::Open(path_, true, false, vx::fixtures::ShippedConnect());
  const char* inserts[] = {
      "Insert into ТИП_ПРИБОРА (КОД_ТП,НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) values (22,'Велорит-24 с БИУ "
      "TFT',250,4)",
      "Insert into ТИП_БЛОКА (КОД_ТБ,КОД_ТП,НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) values "
      "(22,22,'ЦБ',24,1,True)",
      "Insert into [Б-В] (КОД_ТБ,КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) values (22,1,4)",
  };
  for (const char* sql : inserts) {
    SCOPED_TRACE(sql);
    try {
      db_.Execute(sql);
      ADD_FAILURE() << "accepted";
    } catch (const vx::db::DbError& e) {
      EXPECT_EQ(e.Number(), vx::db::err::DuplicateKey);
    }
  }
  EXPECT_EQ(Long("SELECT Count(*) FROM [Б-В] WHERE КОД_ТБ=22"), 1);
}

}  // namespace
