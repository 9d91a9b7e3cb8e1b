// The condition language of the tree metadata, the level queries, node keys,
// colours and placeholders, as tables of texts and truth values.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/jet_sql.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {
namespace {

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Shared and tree state are reset both before and after each test, so selection cells and
    // level recordsets from one test never reach the next.
    core::Shared().Reset();
    ResetState();
    // Each test gets a new database file. The Родитель rows give a top record 5, its child 6, and
    // record 7 with a Null parent, for the nesting cases.
    core::Shared().LocalBase = db::Database::Create(dir_.filePath("LocalBase.qdx").toStdString());
    db().Execute("CREATE TABLE Родитель (Код Long, Родитель Long)");
    db().Execute("INSERT INTO Родитель (Код, Родитель) VALUES (5, 0)");
    db().Execute("INSERT INTO Родитель (Код, Родитель) VALUES (6, 5)");
    db().Execute("INSERT INTO Родитель (Код, Родитель) VALUES (7, Null)");
  }
  void TearDown() override {
    ResetState();
    core::Shared().LocalBase.Close();
    core::Shared().Reset();
  }
  db::Database& db() { return core::Shared().LocalBase; }
  db::Recordset Open(const std::string& sql) { return db().OpenRecordset(sql); }

  // A class-node row: the columns the engine reads, ClassID first.
  db::Recordset ClassRow(int classId, const std::string& id, const std::string& condition, const std::string& sorted,
                         const std::string& grouping = "True", const std::string& nesting = "'0'") {
    // Every argument is pasted into the SQL as an expression, so text values must arrive quoted
    // and Null stays a real Null.
    return Open("SELECT " + std::to_string(classId) + " AS ClassID, 'ЗОНА' AS [Table], 'КОД_ЗОНЫ' AS TableId, '" + id +
                "' AS ID, " + condition + " AS Condition, 'Описание' AS Description, 'Цвет' AS ChoiseColor, " + sorted +
                " AS Sorted, " + grouping + " AS Grouping, " + nesting + " AS Nesting, 'Имя' AS Name");
  }

  QTemporaryDir dir_;
};

// Returns the number of a thrown DbError, or 0 when the body finishes; any other exception passes
// through to the test.
int ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const db::DbError& e) {
    return e.Number();
  }
  return 0;
}

std::string Quoted(const std::string& s) { return db::QuoteText(s); }

TEST_F(LanguageTest, SplitPartListCutsAtEveryPercentUpToElevenParts) {
  struct Case {
    std::string text;
    int last;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"", 0, {""}},
      {"SELECT 1", 0, {"SELECT 1"}},
      {"a%b%c", 2, {"a", "b", "c"}},
      {"a%", 1, {"a", ""}},
      {"0%1%2%3%4%5%6%7%8%9%10", 10, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const Case& c : cases) {
    // The return value is the index of the last part, not the count: one part gives 0, and a
    // trailing percent sign adds an empty part.
    ASSERT_EQ(SplitPartList(c.text), c.last) << c.text;
    for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(State().PartListItems[i], c.parts[i]) << c.text;
  }
  // Eleven parts fill indexes 0 to 10; a twelfth raises error 9.
  EXPECT_EQ(ErrorOf([] { SplitPartList("0%1%2%3%4%5%6%7%8%9%10%11"); }), 9);
}

TEST_F(LanguageTest, InitialConditionsNeedEveryRequiredPartAndOnePartThatYieldsOne) {
  core::Shared().CurrentSelection(0, 2) = 12;
  struct Case {
    std::string text;
    bool result;
  };
  // Traced through these rows: each part without & must yield exactly 1, parts marked & may yield
  // 0, and at least one part overall must yield 1. SELECT 2 and Null count as failures, and the
  // first failing unmarked part ends the run.
  const Case cases[] = {
      {"SELECT 1", true},
      {"SELECT 0", false},
      {"SELECT Null", false},
      {"SELECT 2", false},
      {"SELECT 1%&SELECT 0", true},
      {"&SELECT 0%&SELECT 0", false},
      {"&SELECT 0%&SELECT 1", true},
      {"SELECT 1%&SELECT 0%SELECT 0", false},
      {"SELECT 0%SELECT НетТакогоПоля FROM НетТаблицы", false},  // the second part is not run
      {"SELECT IIf(?0200=12,1,0)", true},
      {"SELECT IIf(?0200=13,1,0)", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(EvaluateInitialCondition(text), c.result) << c.text;
  }
  // A query that returns no row is an error, not a false result.
  std::string missing = "SELECT 1 FROM Родитель WHERE Код=99";
  EXPECT_EQ(ErrorOf([&] { EvaluateInitialCondition(missing); }), db::err::NoCurrentRecord);
}

TEST_F(LanguageTest, HeaderTextsComeFromNameOrFromTheFirstBracedQuery) {
  // Level 1's class row supplies the Name column, Имя, which is used when no braced query gives
  // the header.
  LevelClass(1) = ClassRow(4, "D", "'0'", "Null");
  core::Shared().CurrentSelection(0, 2) = 3;
  struct Case {
    std::string header;
    std::string text;
    bool bold;
    std::string left;  // the caller's text afterwards
  };
  const std::string far(260, 'x');
  // From the rows: a header starting with 0, or without braces, gives the name; otherwise the
  // first braced query among the %-parts gives the text. A leading # sets bold and is cut from the
  // caller's string. A failing query, Null, no row, or a brace after 260 characters gives empty
  // text.
  const Case cases[] = {
      {"0", "Имя", false, "0"},
      {"0{SELECT 'нет'}", "Имя", false, "0{SELECT 'нет'}"},
      {"Без скобок", "Имя", false, "Без скобок"},
      {"{SELECT 'Зоны (' & ?0200 & ')'}", "Зоны (3)", false, "{SELECT 'Зоны (' & ?0200 & ')'}"},
      {"#{SELECT 'Жирный'}", "Жирный", true, "{SELECT 'Жирный'}"},
      {"#просто", "Имя", true, "просто"},
      {"текст%{SELECT 'второй'}%{SELECT 'третий'}", "второй", false, "текст%{SELECT 'второй'}%{SELECT 'третий'}"},
      {"{SELECT x FROM НетТаблицы}", "", false, "{SELECT x FROM НетТаблицы}"},
      {"{SELECT Null}", "", false, "{SELECT Null}"},
      {"{SELECT 1 FROM Родитель WHERE Код=0}", "", false, "{SELECT 1 FROM Родитель WHERE Код=0}"},
      {far + "{SELECT 'далеко'}", "", false, far + "{SELECT 'далеко'}"},
  };
  for (const Case& c : cases) {
    std::string text = c.header;
    // Bold is preset to the opposite of the expected value, so each case proves the flag is
    // written rather than left over.
    State().HeaderBold = !c.bold;
    EXPECT_EQ(GetHeaderText(text, 1), c.text) << c.header;
    EXPECT_EQ(State().HeaderBold, c.bold) << c.header;
    EXPECT_EQ(text, c.left) << c.header;
  }
}

TEST_F(LanguageTest, PlaceholdersAreReplacedAndAQuestionMarkThatStartsNoneStays) {
  auto& selection = core::Shared().CurrentSelection;
  selection(0, 19) = 12;
  selection(1, 2) = 10;
  selection(0, 1) = 3;
  struct Case {
    std::string text, expanded;
  };
  const Case cases[] = {
      {" WHERE ЗОНА.КОД_БЛОКА=?1900}30;30;30", " WHERE ЗОНА.КОД_БЛОКА=12}30;30;30"},
      {"?0201=10 AND ?0100<>0", "10=10 AND 3<>0"},
      {"?0102?0100", "03"},
      {"?2000", "0"},
      {"без знаков", "без знаков"},
      {"?", "?"},
      {"x=?01", "x=?01"},
      {"?01a0", "?01a0"},
      {"?0103", "?0103"},  // slot 3 does not exist
      {"?9900", "?9900"},  // class above the selection
      {"?Parametr061", "?Parametr061"},
      {"??0100", "?3"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandContextPlaceholders(c.text), c.expanded) << c.text;
  selection(0, 19) = 0;
  EXPECT_EQ(ExpandContextPlaceholders(" WHERE ЗОНА.КОД_БЛОКА=?1900}"), " WHERE ЗОНА.КОД_БЛОКА=0}");
}

TEST_F(LanguageTest, PlaceholdersComparedByEqualsOutsideQuotesAreBoundTheRestWritten) {
  auto& selection = core::Shared().CurrentSelection;
  selection(0, 2) = 7;
  selection(0, 7) = 123;
  struct Case {
    std::string text, expanded;
    std::vector<std::int64_t> bound;
  };
  // Only a placeholder right after = or <=, spaces allowed, outside quotes and brackets, becomes a
  // bare ? with its value appended to bound; elsewhere it is written inline. An unknown slot is
  // neither bound nor replaced.
  const Case cases[] = {
      {"SELECT 1 FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200", "SELECT 1 FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {7}},
      {"WHERE A= ?0200 AND B<=?0700", "WHERE A= ? AND B<=?", {7, 123}},
      {"WHERE F='x=?0200' AND G=?0700", "WHERE F='x=7' AND G=?", {123}},
      {"WHERE [a=?0200]=?0700", "WHERE [a=7]=?", {123}},
      {"SELECT ?0200 FROM T WHERE A IN (?0700)", "SELECT 7 FROM T WHERE A IN (123)", {}},
      {"WHERE A=?0103", "WHERE A=?0103", {}},  // no such slot: left for the layer to refuse
      {"WHERE A=?0103 ?0200", "WHERE A=?0103 7", {}},
      {"WHERE A= ?0200 ?0700", "WHERE A= ? 123", {7}},
      {"без знаков", "без знаков", {}},
  };
  for (const Case& c : cases) {
    std::vector<db::Value> bound;
    EXPECT_EQ(ExpandContextPlaceholders(c.text, bound), c.expanded) << c.text;
    std::vector<std::int64_t> values;
    for (const db::Value& v : bound) values.push_back(v.ToInt64());
    EXPECT_EQ(values, c.bound) << c.text;
  }
  selection(0, 2) = 0;
  selection(0, 7) = 0;
}

TEST_F(LanguageTest, PlaceholdersFoundOnceExpandForTheSelectionOfTheMoment) {
  auto& selection = core::Shared().CurrentSelection;
  // The text is scanned once at construction, while each Expand reads the selection anew. Two
  // codes are checked here against the string functions, so no value is fixed at scan time.
  const ContextPlaceholders text("SELECT ?0200 FROM T WHERE 'a=?0700'=B AND A=?0700 AND C IN (?0103)");
  for (const int code : {7, 8}) {
    selection(0, 2) = code;
    selection(0, 7) = code * 10;
    std::vector<db::Value> bound;
    std::vector<db::Value> expected;
    EXPECT_EQ(text.Expand(bound), ExpandContextPlaceholders(text.Text(), expected));
    EXPECT_EQ(bound, expected);
    EXPECT_EQ(text.Expand(), ExpandContextPlaceholders(text.Text()));
  }
  EXPECT_TRUE(ContextPlaceholders("без знаков ?01").Empty());
  selection(0, 2) = 0;
  selection(0, 7) = 0;
}

TEST_F(LanguageTest, LevelQueriesFollowTheConditionForms) {
  core::Shared().CurrentSelection(0, 2) = 7;
  // The parent level 2 has TableId КОД_ПРИБОРА and record code 12; level 0 gives the code '0' used
  // above level 1.
  LevelClass(2) = Open("SELECT 2 AS ClassID, 'КОД_ПРИБОРА' AS TableId, 'B' AS ID");
  LevelRecord(2) = Open("SELECT '3', 12");
  LevelClass(0) = Open("SELECT 0 AS ClassID, 'Z' AS ID");
  LevelRecord(0) = Open("SELECT '0', '0'");
  const std::string S = "КОД_ЗОНЫ,Описание,Цвет FROM ЗОНА";
  struct Case {
    bool first;
    int level, start, record;
    std::string condition, sorted, sql;
  };
  // Traced through the rows: when not first, the query links to the parent by its TableId and code
  // 12. When first, it filters its own КОД_ЗОНЫ by the record, or not at all when the record is 0.
  // Condition 0 adds nothing. # replaces the parent link, and the first column becomes 7, the
  // value of selection(0,2), instead of '12'. @ is dropped and the rest is joined by AND, as is
  // any other text after placeholder expansion. A Sorted field adds ORDER BY … ASC, but
  // 'Alphabetical' adds none.
  const Case cases[] = {
      {false, 3, 1, 0, "0", "Null", "SELECT '12', " + S + " WHERE КОД_ПРИБОРА=12"},
      {true, 3, 3, 5, "0", "Null", "SELECT '12', " + S + " WHERE КОД_ЗОНЫ=5"},
      {true, 3, 3, 0, "0", "Null", "SELECT '12', " + S},
      {true, 1, 1, 0, "0", "Null", "SELECT '0', " + S},
      {true, 1, 1, 9, "0", "Null", "SELECT '0', " + S + " WHERE КОД_ЗОНЫ=9"},
      {false, 3, 1, 0, "#КОД_ТЗ=2", "Null", "SELECT 7, " + S + " WHERE КОД_ТЗ=2"},
      {true, 3, 3, 5, "#КОД_ТЗ=2", "Null", "SELECT 7, " + S + " WHERE КОД_ТЗ=2"},
      {false, 3, 1, 0, "@0=0", "Null", "SELECT '12', " + S + " WHERE КОД_ПРИБОРА=12 AND  0=0"},
      {false, 3, 1, 0, "@#1=1", "Null", "SELECT '12', " + S + " WHERE КОД_ПРИБОРА=12 AND  #1=1"},
      {false, 3, 1, 0, " КОД_ТЗ=1", "Null", "SELECT '12', " + S + " WHERE КОД_ПРИБОРА=12 AND   КОД_ТЗ=1"},
      {true, 3, 3, 0, " КОД_ТЗ=1", "Null", "SELECT '12', " + S + " WHERE   КОД_ТЗ=1"},
      {true, 3, 3, 5, "КОД_ПРИБОРА=?0200", "Null", "SELECT '12', " + S + " WHERE КОД_ЗОНЫ=5 AND  КОД_ПРИБОРА=7"},
      {false, 3, 1, 0, "0", "'НОМЕР_ЗОНЫ'", "SELECT '12', " + S + " WHERE КОД_ПРИБОРА=12 ORDER BY НОМЕР_ЗОНЫ ASC "},
      {false, 3, 1, 0, "0", "'Alphabetical'", "SELECT '12', " + S + " WHERE КОД_ПРИБОРА=12"},
  };
  for (const Case& c : cases) {
    LevelClass(c.level) = ClassRow(4, "D", Quoted(c.condition), c.sorted);
    EXPECT_EQ(BuildLevelQuery(c.first, c.level, c.start, c.record), c.sql) << c.condition << " " << c.level;
  }
  LevelClass(3) = ClassRow(4, "D", "Null", "Null");
  // A Null condition raises InvalidUseOfNull instead of being read as no condition.
  EXPECT_EQ(ErrorOf([] { BuildLevelQuery(false, 3, 1, 0); }), db::err::InvalidUseOfNull);
}

TEST_F(LanguageTest, NodeKeysCarryOneSevenDigitGroupPerLevel) {
  auto& t = State();
  LevelClass(0) = Open("SELECT 0 AS ClassID, 'Z' AS ID");
  LevelClass(1) = ClassRow(1, "A", "'0'", "Null");
  LevelClass(2) = ClassRow(2, "B", "'0'", "Null");
  // Site code 3 at level 1 and panel code 12 at level 2 form the leading groups of every key
  // below.
  LevelRecord(1) = Open("SELECT '0', 3");
  LevelRecord(2) = Open("SELECT '3', 12");
  struct Case {
    int kind;
    std::string grouping, nesting;
    int code;
    std::string key, parent;
  };
  // Kind 1 gives the group key, whose parent is the panel's record key. Kind 2 adds the record's
  // own group and hangs under that group, unless Grouping is False, which puts it under the panel;
  // Null Grouping and Nesting act as True and '0'. With Nesting naming a table, 6 goes under 5's
  // record, while 5 (parent 0) and 7 (Null) go straight to the panel.
  const Case cases[] = {
      {1, "True", "'0'", 45, "D100000030000012", "B200000030000012"},
      {2, "True", "'0'", 45, "D2000000300000120000045", "D100000030000012"},
      {2, "Null", "Null", 45, "D2000000300000120000045", "D100000030000012"},
      {2, "False", "'0'", 45, "D2000000300000120000045", "B200000030000012"},
      {2, "True", "'Родитель'", 5, "D2000000300000120000005", "B200000030000012"},
      {2, "True", "'Родитель'", 6, "D2000000300000120000006", "D2000000300000120000005"},
      {2, "True", "'Родитель'", 7, "D2000000300000120000007", "B200000030000012"},  // a Null parent: the top
      {2, "True", "'0'", 9999999, "D2000000300000129999999", "D100000030000012"},
  };
  for (const Case& c : cases) {
    LevelClass(3) = db().OpenRecordset("SELECT 4 AS ClassID, 'D' AS ID, 'Родитель' AS [Table], 'Код' AS TableId, " +
                                       c.grouping + " AS Grouping, " + c.nesting + " AS Nesting");
    LevelRecord(3) = Open("SELECT '12', " + std::to_string(c.code));
    t.CurrentLevel = 3;
    t.KeyKind = c.kind;
    EXPECT_EQ(BuildNodeKey(), c.key) << c.code;
    EXPECT_EQ(t.BuiltNodeKey, c.key);
    EXPECT_EQ(t.BuiltParentKey, c.parent) << c.code << " " << c.nesting;
  }
  // The top group at level 1 and a site's record node.
  t.CurrentLevel = 1;
  t.KeyKind = 1;
  EXPECT_EQ(BuildNodeKey(), "A1");
  t.KeyKind = 2;
  EXPECT_EQ(BuildNodeKey(), "A20000003");
  EXPECT_EQ(t.BuiltParentKey, "A1");
  // An eight-digit code makes no key.
  LevelRecord(1) = Open("SELECT '0', 12345678");
  // Seven digits per group limit codes to 9999999; eight digits raise Overflow instead of widening
  // the key.
  EXPECT_EQ(ErrorOf([] { BuildNodeKey(); }), db::err::Overflow);
}

TEST_F(LanguageTest, ColoursOfNodes) {
  struct Case {
    std::string text;
    QColor color;
  };
  const Case good[] = {
      {"255000000", QColor(255, 0, 0)},
      {"000255000", QColor(0, 255, 0)},
      {"010020030", QColor(10, 20, 30)},
      {"0000000255", QColor(0, 0, 255)},  // the last three characters are blue
  };
  for (const Case& c : good) EXPECT_EQ(ParseNodeColor(c.text), c.color) << c.text;
  // Empty or short text, a part above 255, letters or a minus sign each raise a database error.
  for (const char* bad : {"", "1", "12345678", "256000000", "abc000000", "000-10000"})
    EXPECT_NE(ErrorOf([&] { ParseNodeColor(bad); }), 0) << bad;
}

}  // namespace
}  // namespace vx::tree
