// The change journal and the display names of records, over the shipped
// metadata and the tree fixture's configuration.
#include <gtest/gtest.h>

#include "core/shared_state.h"
#include "library/display_names.h"
#include "library/journal.h"
#include "tree/context_services.h"
#include "tree/tree_fixture.h"

namespace vx::library {
namespace {

// Each non-zero cell of row 0 gives C, its class in two digits and its key, e.g. panel 12 gives
// C0212; row 1 is left out, and the second argument caps the classes read.
TEST(JournalPath, ListsTheCurrentRecordsInClassOrder) {
  model::SelectionArray sel(27);
  EXPECT_EQ(JournalComponentPath(sel, 27), "");
  sel(0, model::cls::Site) = 5;
  sel(0, model::cls::Panel) = 12;
  sel(0, model::cls::Partition) = 40;
  sel(0, model::cls::Division) = 7;
  sel(1, model::cls::Zone) = 3;  // a type, not a record
  EXPECT_EQ(JournalComponentPath(sel, 27), "C015C0212C0340C187");
  EXPECT_EQ(JournalComponentPath(sel, 2), "C015C0212");
}

// "C02123" does not hold piece 2/12 because the digit 3 follows it, while in "C0212C02123" the C
// after 12 ends the piece.
TEST(JournalPath, APieceIsFoundOnlyWhereNoDigitFollowsIt) {
  const std::string path = "C015C02123C0340";
  EXPECT_TRUE(JournalPathHasPiece(path, 1, 5));
  EXPECT_TRUE(JournalPathHasPiece(path, 2, 123));
  EXPECT_FALSE(JournalPathHasPiece(path, 2, 12));
  EXPECT_TRUE(JournalPathHasPiece(path, 3, 40));
  EXPECT_FALSE(JournalPathHasPiece(path, 3, 4));
  EXPECT_TRUE(JournalPathHasPiece("C0212C02123", 2, 12));
}

// n percent signs give n + 1 parts; 255 is the most accepted, and 256 throws.
TEST(ViewTemplate, SplitsAtEveryPercent) {
  EXPECT_EQ(SplitViewTemplate("[A]"), (std::vector<std::string>{"[A]"}));
  EXPECT_EQ(SplitViewTemplate("Прибор %[N]%"), (std::vector<std::string>{"Прибор ", "[N]", ""}));
  EXPECT_EQ(SplitViewTemplate(std::string(255, '%')).size(), 256u);
  EXPECT_THROW(SplitViewTemplate(std::string(256, '%')), db::DbError);
}

class JournalTest : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
  }
  // Newest row first, so callers read the last row written.
  db::Recordset LastRow() { return db().OpenRecordset("SELECT * FROM Journal ORDER BY A DESC"); }
  void SetView(int classId, const std::string& view) {
    // A bound parameter lets templates with quotes and brackets reach the column unchanged.
    db().Execute("UPDATE Class SET View=? WHERE ClassID=" + std::to_string(classId), {db::Value(view)});
  }
};

TEST_F(JournalTest, DisplayTextsFollowTheTemplate) {
  struct Case {
    const char* view;
    int record;
    bool first;
    std::string expected;
  };
  // A value following a part is joined with ", " and the text ends with a blank; with first set,
  // only the first part is rendered.
  const Case cases[] = {
      {"[НОМЕР_ПРИБОРА]%{SELECT НАИМЕНОВАНИЕ FROM ТИП_ПРИБОРА WHERE КОД_ТП=[КОД_ТП]}", 2, false, "2, Меркан-Л "},
      {"Прибор %[НОМЕР_ПРИБОРА]", 2, false, "Прибор, 2 "},
      {"Прибор %[НОМЕР_ПРИБОРА]", 99, false, "Прибор "},  // no such record: the literal stays
      {"[НОМЕР_ПРИБОРА]%[ХАРАКТЕРИСТИКА]", 2, false, "2 "},
      // A blank column is a value: its blank and a separator (panel 3).
      {"[НОМЕР_ПРИБОРА]%[ХАРАКТЕРИСТИКА]", 3, false, "5,  "},
      {"[НОМЕР_ПРИБОРА]%{SELECT НАИМЕНОВАНИЕ FROM ТИП_ПРИБОРА WHERE КОД_ТП=[КОД_ТП]}", 2, true, "2 "},
  };
  db().Execute("UPDATE ПРИБОР SET ХАРАКТЕРИСТИКА='' WHERE КОД_ПРИБОРА=3");
  for (const Case& c : cases) {
    SetView(model::cls::Panel, c.view);
    EXPECT_EQ(BuildViewText(model::cls::Panel, c.record, c.first), c.expected) << c.view;
  }
}

TEST_F(JournalTest, ABadTemplateFailsWithoutReadingPastItsText) {
  struct Case {
    std::string view;
    int error;
  };
  // Unclosed brackets, a stray close, a broken subquery and an overlong template must fail with
  // number 6; "[]" must only fail.
  const Case cases[] = {{"[НОМЕР_ПРИБОРА", 6},
                        {"]x[НОМЕР_ПРИБОРА", 6},
                        {"{SELECT 1 FROM PCNDB WHERE 1=", 6},
                        {std::string(300, ' ') + "[НОМЕР_ПРИБОРА]", 6},
                        {"[]", 3075}};
  for (const Case& c : cases) {
    SetView(model::cls::Panel, c.view);
    try {
      BuildViewText(model::cls::Panel, 2, false);
      ADD_FAILURE() << c.view;
    } catch (const db::DbError& e) {
      if (c.error == 6) {
        EXPECT_EQ(e.Number(), 6) << c.view;
      }
    }
  }
  // A Null template fails as well.
  db().Execute("UPDATE Class SET View=Null WHERE ClassID=2");
  EXPECT_THROW(BuildViewText(model::cls::Panel, 2, false), db::DbError);
}

TEST_F(JournalTest, TheChainNamesEachParentByTheFirstPartOfItsTemplate) {
  auto& s = core::Shared();
  s.CurrentSelection(0, model::cls::Site) = 1;
  s.CurrentSelection(0, model::cls::Panel) = 2;
  // Parents are joined with " * ", each named by the first part of its template.
  EXPECT_EQ(GetRecordDescription(0, model::cls::Zone, true), "Прибор 2  * Блок  * Раздел ");
  EXPECT_EQ(GetRecordDescription(1, model::cls::Site, true), "");
  EXPECT_EQ(GetRecordDescription(1, 99, false), "");
}

TEST_F(JournalTest, ARowCarriesTheRecordItsPathAndNamesAndTheSelectionStaysAsItWas) {
  auto& s = core::Shared();
  s.CurrentClassId = model::cls::Zone;
  s.CurrentSelection(0, model::cls::Key) = 9;  // not on the zone's chain
  s.CurrentCommand = model::cmd::Export;
  const model::SelectionArray before = s.CurrentSelection;
  // The note is trimmed and cut to 255 characters, as column J shows below.
  AddJournalRecord(JournalOperation::OfCurrentCommand, 2, 0, "  " + std::string(300, 'x') + "  ");
  db::Recordset row = LastRow();
  ASSERT_FALSE(row.Eof());
  EXPECT_EQ(row["B"].ToLong(), 10);
  EXPECT_EQ(row["C"].ToLong(), 2);
  EXPECT_EQ(row["D"].ToLong(), model::cls::Zone);
  // The path follows zone 2's chain; the key cell set above is left out.
  EXPECT_EQ(row["F"].ToText(), "C011C021C031C042C191");
  EXPECT_EQ(row["G"].ToText(), "2, Пожарная");
  EXPECT_TRUE(row["H"].IsNull());
  EXPECT_EQ(row["J"].ToText(), std::string(255, 'x'));
  EXPECT_FALSE(row["E"].IsNull());
  // The selection and the current class come back unchanged, while the zone's display name is
  // stored.
  EXPECT_EQ(s.CurrentSelection, before);
  EXPECT_EQ(s.CurrentClassId, model::cls::Zone);
  EXPECT_EQ(s.SelectionNames[model::cls::Zone], "2, Пожарная ");
  // Record 0: the current selection as it stands, foreign cells included.
  s.CurrentSelection(0, model::cls::Zone) = 1;
  // With record 0 the path is the current selection as it stands.
  AddJournalRecord(JournalOperation::Created, 0, 0, "");
  EXPECT_EQ(LastRow()["F"].ToText(), "C041C079");
}

TEST_F(JournalTest, AFailureAddsNoRowAndLeavesTheSelectionAsItWas) {
  auto& s = core::Shared();
  s.CurrentClassId = model::cls::Site;
  s.CurrentSelection(0, model::cls::Site) = 2;
  s.CurrentSelection(0, model::cls::Zone) = 1;
  const model::SelectionArray before = s.CurrentSelection;
  SetView(model::cls::Panel, "[НОМЕР_ПРИБОРА");
  // The broken panel template makes the name lookup throw before any row is written.
  EXPECT_THROW(AddJournalRecord(JournalOperation::Changed, 1, model::cls::Panel, ""), db::DbError);
  EXPECT_TRUE(LastRow().Eof());
  EXPECT_EQ(s.CurrentSelection, before);
  EXPECT_EQ(s.CurrentClassId, model::cls::Site);
}

}  // namespace
}  // namespace vx::library
