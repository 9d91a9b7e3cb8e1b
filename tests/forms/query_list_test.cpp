// Card lists: the ListQuery text, the link filter, and a link list in edit
// mode.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "forms/load.h"
#include "forms/query_list.h"

namespace vx::forms {
namespace {

// Each case splits the SQL inside the braces from the semicolon-separated widths after it. An
// empty width after a trailing ";" counts as a zero-width column, and so does a query with no
// widths at all. The largest width the cases accept is 255.
TEST(ListQuery, WidthsFollowTheBrace) {
  struct Case {
    const char* text;
    std::string sql;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"{SELECT a, b FROM t}25;74", "SELECT a, b FROM t", {25, 74}},
      {"{SELECT 1}30;30;30", "SELECT 1", {30, 30, 30}},
      {"{SELECT 1}6;22;", "SELECT 1", {6, 22, 0}},  // a trailing ";" is one more hidden column
      {"{SELECT 1}", "SELECT 1", {0}},
      {"{SELECT 1}255", "SELECT 1", {255}},
  };
  for (const Case& c : cases) {
    const ListQueryText q = ParseListQuery(c.text);
    EXPECT_EQ(q.sql, c.sql) << c.text;
    EXPECT_EQ(q.widths, c.widths) << c.text;
  }
}

// Each bad width raises db::DbError with its own number: 256, or a value too big for any integer,
// gives 6; a non-digit such as "x" or a minus sign gives 13; 22 widths give 9.
TEST(ListQuery, BadWidthsFailWithTheirErrorNumbers) {
  struct Case {
    std::string text;
    int error;
  };
  // 21 copies of "1;" and then a final "1" make 22 widths, one more than the parser allows.
  std::string many = "{SELECT 1}";
  for (int i = 0; i < 21; ++i) many += "1;";
  many += "1";  // 22 widths
  const Case cases[] = {
      {"{SELECT 1}256", 6}, {"{SELECT 1}1x", 13}, {"{SELECT 1}-1", 13}, {many, 9}, {"{SELECT 1}99999999999", 6}};
  for (const Case& c : cases) {
    try {
      ParseListQuery(c.text);
      // Reaching this line means ParseListQuery did not throw, so the case fails.
      ADD_FAILURE() << c.text;
    } catch (const db::DbError& e) {
      EXPECT_EQ(e.Number(), c.error) << c.text;
    }
  }
}

// " filter AND " goes straight after each upper-case WHERE, inside a subquery too, and the text
// that followed WHERE is kept. So "WHERE b=1" becomes "WHERE  T.k=5 AND  b=1", and "WHERE(b=1)"
// becomes "WHERE T.k=5 AND (b=1)". A lower-case "where", or a query with no WHERE, is left as it
// is.
TEST(ListQuery, TheLinkFilterGoesIntoEveryUpperCaseWhere) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"SELECT a FROM t WHERE b=1", "SELECT a FROM t WHERE  T.k=5 AND  b=1"},
      {"SELECT a FROM t where b=1", "SELECT a FROM t where b=1"},
      {"SELECT a FROM t", "SELECT a FROM t"},
      {"SELECT a FROM t WHERE b IN (SELECT b FROM u WHERE c=2)",
       "SELECT a FROM t WHERE  T.k=5 AND  b IN (SELECT b FROM u WHERE  T.k=5 AND  c=2)"},
      {"SELECT a FROM t WHERE(b=1)", "SELECT a FROM t WHERE T.k=5 AND (b=1)"},
      {"SELECT a FROM t WHERE", "SELECT a FROM t WHERE T.k=5 AND "},
  };
  for (const Case& c : cases) EXPECT_EQ(InsertLinkFilter(c.sql, "T.k=5"), c.expected) << c.sql;
}

using testing::EngineTest;
using testing::FixtureCard;

// The fixture selects record 2 in edit state before the card opens and class form 4 loads. The
// link list gets check boxes, and only the second row, whose code matches the selection, is
// ticked. Filling "LVLink" with index -1 returns a filter of the form table.column=code, with the
// selected code 2.
TEST_F(EngineTest, ALinkListInEditModeTicksTheRecordsRowsAndGivesBackTheDefaultFilter) {
  Select(2, model::EditStateKind::StateEdit);
  FixtureCard* card = Open();
  LoadClassForm(4);
  ASSERT_TRUE(card->LVLink->CheckBoxes());
  ASSERT_EQ(card->LVLink->Count(), 2);
  EXPECT_FALSE(card->LVLink->Item(0)->Checked());
  EXPECT_TRUE(card->LVLink->Item(1)->Checked());
  std::string filter;
  FillQueryList("{SELECT НОМЕР_ЗОНЫ AS [№], КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=1}50;0", "LVLink", -1, filter);
  EXPECT_EQ(filter, "ЗОНА.КОД_ЗОНЫ=2");
  // A new record (code 0) ticks nothing.
  core::Shared().CurrentSelection(0, model::cls::Zone) = 0;
  filter.clear();
  FillQueryList("{SELECT НОМЕР_ЗОНЫ AS [№], КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=1}50;0", "LVLink", -1, filter);
  EXPECT_TRUE(card->LVLink->CheckedItems().empty());
  // Sub-items lose their line breaks; a missing field fails.
  filter = "X=1";
  FillQueryList("{SELECT 'a' & Chr(13) & Chr(10) & 'b', 'c' & Chr(13) & Chr(10) & 'd' FROM PCNDB}50;50", "LV", 0,
                filter);
  ASSERT_EQ(card->LV->Count(), 1);
  EXPECT_EQ(card->LV->Item(0)->Text(), "a\r\nb");
  EXPECT_EQ(card->LV->Item(0)->SubItem(1), "cd");
  // SELECT 1 yields one field while the widths ask for two columns, so the fill throws.
  EXPECT_THROW(FillQueryList("{SELECT 1 FROM PCNDB}50;50", "LV", 0, filter), db::DbError);
}

}  // namespace
}  // namespace vx::forms
