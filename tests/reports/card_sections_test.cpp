// The sections of the cards: each section's query on a small configuration,
// and the keys section's scratch table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

#include "fixtures/other_panels.h"
#include "reports/card_sections.h"
#include "reports_fixture.h"
#include "support/failing_vfs.h"

namespace vx::reports {
namespace {

class CardSectionsTest : public testing::ReportsTest {};

TEST_F(CardSectionsTest, EachSectionSelectsItsRowsInItsOrder) {
  struct Case {
    int id;
    std::int32_t code;
    std::string header;
    std::vector<std::string> rows;
  } cases[] = {
      // Zones of type 3 and without a type are left out; a zone without a
      // partition keeps the six blanks; descriptions are trimmed.
      {section::PanelZones,
       1,
       "№|Тип|Режим|Раздел|Характеристика",
       {"1|Охранная| |      1|", "2|Пожарная|Круглосуточная|      1|Склад ГСМ", "5|Охранная| |      |Тамбур"}},
      {section::PanelZones, 3, "№|Тип|Режим|Раздел|Характеристика", {}},
      {section::PanelKeys,
       1,
       "Ключ|Прибор|КОД_КЛЮЧА|Владелец",
       {"0001 Охранный|0001 Велорит-16|1|Иванов И. И.", "0002 Охранный|0001 Велорит-16|2| . ."}},
      // Only an output of type 1 shows its mode; one without a number a blank.
      {section::PanelOutputs, 1, "Тип|№|Режим", {"ПЦН|2|Тревога", "Реле| |"}},
      {section::PanelOutputs, 2, "Тип|№|Режим", {"Реле|1|"}},
      {section::PanelPartitions,
       1,
       "№|Наименование|Объект|КоличествоЗон|КоличествоКлючей",
       {"1|Периметр|0010 Склад|4|1", "3|Офис|0010 Склад|0|1", "12|Склад|0010 Склад|0|1"}},
      // Security partitions and access points (types 1 and 2), by panel.
      {section::SiteEquipment,
       1,
       "Прибор|Раздел|КоличествоЗон|КоличествоКлючей",
       {"0001 Велорит-16|0001 Периметр|4|1", "0001 Велорит-16|0003 Офис|0|1", "0001 Велорит-16|0012 Склад|0|1",
        "0002 Меркан-Л|0001 |0|0", "0002 Меркан-Л|0001 Проходная|0|1"}},
      {section::SitePersonnel,
       1,
       "ФИО|Должность|Подразделение|КоличествоКлючей",
       {"Иванов Иван Иванович|Охранник|Смена А|1"}},
      {section::SitePersonnel, 2, "ФИО|Должность|Подразделение|КоличествоКлючей", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    db::Recordset rs = db().OpenRecordset(SectionQuery(c.id), {c.code});
    std::string header;
    for (const db::FieldInfo& f : rs.Fields()) header += (header.empty() ? "" : "|") + f.name;
    EXPECT_EQ(header, c.header);
    EXPECT_EQ(Rows(SectionQuery(c.id), {c.code}), c.rows);
  }
}

// The sections that join partitions, zone types, output modes or panels to
// the records they list, read with the joined tables leading a right join
// as the sections once read them: what the sections must still list.
std::string ReadWithTheJoinedTablesLeading(int id) {
  switch (id) {
    case section::PanelZones:
      return "SELECT  ЗОНА.НОМЕР_ЗОНЫ AS №,  ТИП_ЗОНЫ.НАИМЕНОВАНИЕ AS Тип,  "
             "IIf(ЗОНА.КРУГЛОСУТОЧНАЯ=True,'Круглосуточная',"
             "' ') AS Режим,  '      ' & (Format(РАЗДЕЛ.НОМЕР_РАЗДЕЛА,'<')) AS Раздел,  Trim(ЗОНА.Характеристика) As "
             "Характеристика  FROM РАЗДЕЛ RIGHT JOIN (ТИП_ЗОНЫ RIGHT JOIN ЗОНА ON ТИП_ЗОНЫ.КОД_ТЗ = ЗОНА.КОД_ТЗ) ON "
             "РАЗДЕЛ.КОД_РАЗДЕЛА = ЗОНА.КОД_РАЗДЕЛА  Where ЗОНА.КОД_ПРИБОРА = ? AND ЗОНА.КОД_ТЗ<>3  ORDER BY "
             "ЗОНА.НОМЕР_ЗОНЫ";
    case section::PanelOutputs:
      return "SELECT  ТИП_ВЫХОДА.НАИМЕНОВАНИЕ as Тип,  IIF(IsNull(ВЫХОД.НОМЕР_ВЫХОДА)=True,' ',ВЫХОД.НОМЕР_ВЫХОДА) as "
             "№,  "
             "IIF(ВЫХОД.КОД_ТИПА_ВЫХОДА=1,ТИП_РЕЖИМА.НАИМЕНОВАНИЕ,'') as Режим  FROM (ТИП_РЕЖИМА RIGHT JOIN ВЫХОД ON "
             "ТИП_РЕЖИМА.КОД_РЕЖИМА = ВЫХОД.КОД_РЕЖИМА) LEFT JOIN ТИП_ВЫХОДА ON "
             "ВЫХОД.КОД_ТИПА_ВЫХОДА=ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА Where ВЫХОД.КОД_ПРИБОРА =? ORDER BY "
             "ВЫХОД.КОД_ТИПА_ВЫХОДА,ВЫХОД.НОМЕР_ВЫХОДА";
    case section::SiteEquipment:
      return " SELECT Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' ' &  ТИП_ПРИБОРА.НАИМЕНОВАНИЕ as Прибор,  "
             "Format(РАЗДЕЛ.НОМЕР_РАЗДЕЛА,'0000') & ' ' & РАЗДЕЛ.НАИМЕНОВАНИЕ as Раздел,  (SELECT Count(*) FROM ЗОНА "
             "WHERE КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА]) as КоличествоЗон, (SELECT Count(*) FROM КЛЮЧИ WHERE КОД_КЛЮЧА "
             "IN (SELECT КОД_КЛЮЧА FROM [Р-К] WHERE КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА])) as КоличествоКлючей  FROM "
             "(ПРИБОР LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП = ТИП_ПРИБОРА.КОД_ТП)  RIGHT JOIN РАЗДЕЛ ON "
             "ПРИБОР.КОД_ПРИБОРА = РАЗДЕЛ.КОД_ПРИБОРА WHERE РАЗДЕЛ.КОД_ТИПА_РАЗДЕЛА<3 AND РАЗДЕЛ.КОД_ОБЪЕКТА=?  ORDER "
             "BY ПРИБОР.НОМЕР_ПРИБОРА,РАЗДЕЛ.НОМЕР_РАЗДЕЛА";
    default: return {};
  }
}

TEST_F(CardSectionsTest, TheJoinedSectionsListWhatTheyAlwaysListed) {
  // Besides the fixture's: zones with no partition code, naming a partition
  // that does not exist, of a partition without a number, of a type the
  // reference lacks; outputs without a mode, of a mode the reference lacks,
  // without a type; partitions of no panel, of a panel that does not exist,
  // of a panel of a type the reference lacks, and one without zones.
  Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (9, 1, 99, 7)");
  const char* const partitions[] = {"(20, 1, Null, 1, 4, 'Без прибора')", "(21, 1, 77, 2, 5, 'Чужой')",
                                    "(22, 1, 9, 1, 6, 'Прибор без типа')", "(23, 1, 1, 1, Null, 'Без номера')",
                                    "(24, 2, 3, 1, 2, 'Пустой')"};
  for (const char* p : partitions)
    Exec(std::string("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
                     "НАИМЕНОВАНИЕ) VALUES ") +
         p);
  const char* const zones[] = {"(20, 1, 1, Null, 1, 6, ' Без раздела ')", "(21, 1, 1, 99, 2, 7, Null)",
                               "(22, 1, 1, 23, 1, 8, 'x')", "(23, 1, 1, 20, 9, 9, Null)", "(24, 1, 9, 22, 1, 1, Null)"};
  for (const char* z : zones)
    Exec(std::string("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, "
                     "ХАРАКТЕРИСТИКА) VALUES ") +
         z);
  const char* const outputs[] = {"(20, 1, 1, 1, 3, Null)", "(21, 1, 1, 1, 4, 42)", "(22, 1, 1, Null, 5, 1)",
                                 "(23, 1, 9, 1, 1, 2)"};
  for (const char* o : outputs)
    Exec(std::string("INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
                     "КОД_РЕЖИМА) VALUES ") +
         o);
  struct Case {
    int id;
    std::int32_t code;
    std::size_t rows;  // so that no case passes on two empty lists
  };
  for (const Case& c :
       {Case{section::PanelZones, 1, 7}, Case{section::PanelZones, 9, 1}, Case{section::PanelZones, 3, 0},
        Case{section::PanelOutputs, 1, 5}, Case{section::PanelOutputs, 9, 1}, Case{section::SiteEquipment, 1, 9},
        Case{section::SiteEquipment, 2, 1}}) {
    SCOPED_TRACE(std::to_string(c.id) + " of " + std::to_string(c.code));
    const std::vector<std::string> rows = Rows(SectionQuery(c.id), {c.code});
    EXPECT_EQ(rows, Rows(ReadWithTheJoinedTablesLeading(c.id), {c.code}));
    EXPECT_EQ(rows.size(), c.rows);
    const auto header = [&](const std::string& sql) {
      const db::Recordset rs = db().OpenRecordset(sql, {c.code});
      std::string names;
      for (const db::FieldInfo& f : rs.Fields()) names += (names.empty() ? "" : "|") + f.name;
      return names;
    };
    EXPECT_EQ(header(SectionQuery(c.id)), header(ReadWithTheJoinedTablesLeading(c.id)));
  }
}

// A panel's or a site's section reads that panel's or site's records alone:
// it takes as many steps beside 400 other panels on other sites, each with
// its partitions, zones, outputs and keys, as beside five of them.
TEST_F(CardSectionsTest, ASectionCostsWhatItsPanelOrSiteHolds) {
  const int sections[] = {section::PanelZones,    section::PanelKeys, section::PanelOutputs, section::PanelPartitions,
                          section::SiteEquipment, section::SiteKeys,  section::SitePersonnel};
  const auto steps = [&](int id) { return fixtures::StepsOf(db(), [&] { Rows(SectionQuery(id), {1}); }); };
  fixtures::FillOtherPanels(db(), 0, 5);
  for (int id : sections) steps(id);  // the statements prepared, the tables' descriptions read
  std::map<int, std::map<std::string, long long>> few;
  for (int id : sections) few[id] = steps(id);
  fixtures::FillOtherPanels(db(), 5, 395);
  for (int id : sections) {
    SCOPED_TRACE(SectionTitle(id).toStdString());
    const std::vector<std::string> changes = fixtures::StepChanges(few[id], steps(id));
    EXPECT_TRUE(changes.empty()) << changes.front();
  }
}

TEST_F(CardSectionsTest, SiteKeysNameOnePartitionAndTheOwnersPost) {
  const std::vector<std::string> rows = Rows(SectionQuery(section::SiteKeys), {1});
  ASSERT_EQ(rows.size(), 3u);
  // Key 1 is on partitions 1, 12 and 3: one of them, in four digits.
  EXPECT_TRUE(rows[0] == "0001 Охранный|0001 Велорит-16|0001 Периметр|Иванов И. И. - Охранник" ||
              rows[0] == "0001 Охранный|0001 Велорит-16|0012 Склад|Иванов И. И. - Охранник" ||
              rows[0] == "0001 Охранный|0001 Велорит-16|0003 Офис|Иванов И. И. - Охранник")
      << rows[0];
  EXPECT_EQ(rows[1], "0002 Охранный|0001 Велорит-16|| . . - ");
  EXPECT_EQ(rows[2], "0001 Доступа|0002 Меркан-Л|0001 Проходная| . . - ");
  // A key without a panel belongs to no site's list.
  Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (9, 1, 0, 2, 9)");
  EXPECT_EQ(Rows(SectionQuery(section::SiteKeys), {1}).size(), 3u);
}

// An employee without a post (none chosen: code 0, or none stored) is the
// "Сотрудник" the employee card shows him as, in the site's keys and
// personnel; a key without an owner keeps the bare separators, and a post
// code that names no post (the card shows none) prints none.
TEST_F(CardSectionsTest, AnEmployeeWithoutAPostIsPrintedAsTheEmployeeCardShowsHim) {
  struct Case {
    const char* name;
    const char* post;  // ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ
    std::string shown;
  } cases[] = {
      {"no post chosen", "0", "Сотрудник"},
      {"no post stored", "Null", "Сотрудник"},
      {"a post of the list", "1", "Охранник"},
      {"a post that is gone", "77", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(std::string("UPDATE ПЕРСОНАЛ SET КОД_ДОЛЖНОСТИ=") + c.post + " WHERE КОД_ПЕРСОНАЛА=1");
    const std::vector<std::string> keys = Rows(SectionQuery(section::SiteKeys), {1});
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].substr(keys[0].rfind('|') + 1), "Иванов И. И. - " + c.shown);
    EXPECT_EQ(keys[1], "0002 Охранный|0001 Велорит-16|| . . - ");
    EXPECT_EQ(Rows(SectionQuery(section::SitePersonnel), {1}),
              (std::vector<std::string>{"Иванов Иван Иванович|" + c.shown + "|Смена А|1"}));
  }
}

TEST_F(CardSectionsTest, TheKeysSectionListsEveryPartitionInNumberOrderAndLeavesTmpREmpty) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  Select(model::cls::Panel, 1, 8);
  PrintCardSection(section::PanelKeys);
  const std::vector<QString> texts = Texts();
  // The header's own line 0 prints its three empty cells beyond the header
  // and closes with its bar.
  const std::vector<QString> expected = {
      " ", " - Ключи прибора - ", " ",         "|Ключ",         "|Раздел", "|Владелец",      "|", "|",     "|",
      "|", "|0001 Охранный",      "|1, 3, 12", "|Иванов И. И.", "|",       "|0002 Охранный", "|", "| . .", "|"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(Rows("SELECT Count(*) FROM TmpR"), std::vector<std::string>{"0"});
  EXPECT_EQ((std::vector<std::uint8_t>(ColumnWidths().begin(), ColumnWidths().end())),
            (std::vector<std::uint8_t>{33, 33, 33, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CardSectionsTest, AKeyOnManyPartitionsListsThemAll) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  Select(model::cls::Panel, 1, 8);
  std::string expected = "1, 3, 12";
  for (int n = 100; n < 200; ++n) {
    const std::string code = std::to_string(n);
    Exec("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (" + code +
         ", 1, 1, 1, " + code + ")");
    Exec("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (" + code + ", 1)");
    expected += ", " + code;
  }
  ui::MessageBoxScript boxes;
  PrintCardSection(section::PanelKeys);
  EXPECT_TRUE(boxes.Shown().empty());
  // The cell wraps over several lines (four texts a line: three cells and
  // the closing bar); put back together it is the whole list.
  const std::vector<QString> texts = Texts();
  const auto first = std::find(texts.begin(), texts.end(), QString("|0001 Охранный"));
  const auto next = std::find(texts.begin(), texts.end(), QString("|0002 Охранный"));
  ASSERT_TRUE(first < next && next != texts.end());
  ASSERT_EQ((next - first) % 4, 0);
  EXPECT_GT(next - first, 4);
  QString cell;
  for (auto t = first + 1; t < next; t += 4) cell += t->mid(1);
  EXPECT_EQ(cell.toStdString(), expected);
}

TEST_F(CardSectionsTest, AFailureFillingTmpRReachesTheCallerAndTmpRIsEmptiedAnyway) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  Select(model::cls::Panel, 1, 8);
  // The second key's owner does not fit a narrower TmpR; the first key's
  // row is already in.
  Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=0 WHERE КОД_КЛЮЧА=1");
  Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1 WHERE КОД_КЛЮЧА=2");
  Exec("DROP TABLE TmpR");
  Exec("CREATE TABLE TmpR (Ключ Text(255), ПРИБОР Text(255), Раздел Memo, Владелец Text(5))");
  try {
    PrintCardSection(section::PanelKeys);
    ADD_FAILURE() << "the section went on";
  } catch (const db::DbError& e) {
    EXPECT_EQ(e.Number(), db::err::ValueTooLong);
  }
  EXPECT_EQ(Rows("SELECT Count(*) FROM TmpR"), std::vector<std::string>{"0"});
  EXPECT_FALSE(Drew(" - Ключи прибора - "));
  EXPECT_THROW(PrintCardSection(42), std::invalid_argument);
}

// A panel of many keys: the keys section fills TmpR in one transaction,
// committed once however many keys there are, and prints every key.
class ManyKeysTest : public CardSectionsTest {
 protected:
  static constexpr int kKeys = 300;
  void SetUp() override {
    CardSectionsTest::SetUp();
    if (HasFatalFailure()) return;
    db().BeginTrans();
    for (int k = 0; k < kKeys; ++k)
      Exec("INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (" +
           std::to_string(1000 + k) + ", 1, 1, 2, " + std::to_string(100 + k) + ")");
    db().CommitTrans();
    Select(model::cls::Panel, 1, 8);
  }
  // The commits the connection makes while `work` runs.
  int CommitsOf(const std::function<void()>& work) {
    int commits = 0;
    sqlite3_commit_hook(
        db().Handle(),
        [](void* count) {
          ++*static_cast<int*>(count);
          return 0;
        },
        &commits);
    work();
    sqlite3_commit_hook(db().Handle(), nullptr, nullptr);
    return commits;
  }
  // SQLite's check of the front end (and the data file it attaches).
  std::string IntegrityCheck() {
    std::string answer;
    sqlite3_exec(
        db().Handle(), "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "<null>";
          return 0;
        },
        &answer, nullptr);
    return answer;
  }
  int KeysPrinted() {
    int keys = 0;
    for (const QString& t : Texts())
      if (t.endsWith(QStringLiteral(" Охранный"))) ++keys;
    return keys;
  }
};

TEST_F(ManyKeysTest, TheKeysSectionCommitsOnceHoweverManyKeys) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  EXPECT_EQ(CommitsOf([] { PrintCardSection(section::PanelKeys); }), 1);
  EXPECT_EQ(KeysPrinted(), kKeys + 2);
  EXPECT_EQ(Rows("SELECT Count(*) FROM TmpR"), std::vector<std::string>{"0"});
}

// The disk refuses the section's writes from the Nth on, for every N until
// it meets no refusal: each refused run reaches the caller, leaves TmpR
// empty and the front end whole, and prints nothing of the table.
TEST_F(ManyKeysTest, ADiskThatFillsLeavesTmpREmptyAndTheFileWhole) {
  print::ScopedPrintTarget target(print::LogOnlyTarget());
  int refused = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    print::Printer().Discard();
    print::Printer().ClearLog();
    bool failed = false;
    vx::testing::FailWritesFrom(n);
    try {
      PrintCardSection(section::PanelKeys);
    } catch (const db::DbError&) {
      failed = true;
    }
    const bool met = vx::testing::WriteFailed();
    vx::testing::StopFailingWrites();
    EXPECT_EQ(failed, met);
    EXPECT_EQ(Rows("SELECT Count(*) FROM TmpR"), std::vector<std::string>{"0"});
    EXPECT_EQ(IntegrityCheck(), "ok");
    if (!met) {
      EXPECT_EQ(KeysPrinted(), kKeys + 2);
      break;
    }
    ++refused;
    EXPECT_FALSE(Drew(" - Ключи прибора - ")) << "a table of a section that failed";
    ASSERT_LT(n, 5000) << "the section never ran without a refusal";
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vx::reports
