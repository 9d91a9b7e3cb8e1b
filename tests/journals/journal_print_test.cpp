// The journal window's print button and its condition rows as the journal
// printer reads them, with a recording printer in place of the real one.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "journals/fjournal.h"
#include "journals/journal_fixture.h"
#include "journals/report_request.h"
#include "library/journal.h"
#include "library/list_print.h"
#include "platform/ui/list_view.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"

namespace vx::journals {
namespace {

namespace cls = model::cls;

class JournalPrintTest : public testing::JournalDbTest {
 protected:
  void SetUp() override {
    JournalDbTest::SetUp();
    // The journal printer's callback records each list it is handed. While the printout is still
    // in progress, it also reads the condition rows and the print button's state, so the test can
    // see both as they were during printing. The document printer is left empty.
    library::SetListPrinting({.printDocument = {}, .printJournal = [this](const library::ListTable& list) {
                                printed_.push_back(list);
                                conditions_ = library::JournalConditionRows();
                                FJournal* j = ui::FindForm<FJournal>();
                                // With no journal window open, the button counts as disabled.
                                buttonEnabled_ = j && j->bPrint->isEnabled();
                              }});
  }
  void TearDown() override {
    // Resets list printing so that no later code calls a lambda that captured this fixture after
    // the fixture is gone.
    library::SetListPrinting({});
    JournalDbTest::TearDown();
  }
  std::vector<library::ListTable> printed_;
  std::vector<library::ConditionRow> conditions_;
  // Starts true, so the check that the button was disabled during printing can only pass if the
  // callback actually ran.
  bool buttonEnabled_ = true;
};

TEST_F(JournalPrintTest, PrintHandsTheResultsAndConditionsToTheJournalPrinter) {
  library::AddJournalRecord(library::JournalOperation::Created, 1, cls::Panel, "");
  // Of these two records, only one matches the event chosen below. The list therefore shows
  // exactly one row to compare with the printed one.
  library::AddJournalRecord(library::JournalOperation::Changed, 1, cls::Panel, "новый номер");
  core::Shared().CurrentClassId = 0;
  OpenAdminJournal();
  FJournal* j = ui::FindForm<FJournal>();
  ASSERT_NE(j, nullptr);
  j->SelectEventItem(j->CBEvent->findData(1));
  j->SetTab(1);
  ASSERT_EQ(j->LVw->Count(), 1);
  ASSERT_TRUE(j->bPrint->isEnabled());
  j->bPrint->click();
  ASSERT_EQ(printed_.size(), 1u);
  const library::ListTable& list = printed_[0];
  // The printed table must mirror the list view: the same column count and first caption, and the
  // same text in the first cell.
  ASSERT_EQ(list.columns.size(), static_cast<std::size_t>(j->LVw->ColumnCount()));
  EXPECT_EQ(list.columns[0].caption, j->LVw->ColumnText(0));
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_EQ(list.rows[0][0], j->LVw->Item(0)->Text());
  // The first value is the state captured inside the callback; the second is the state after the
  // click has returned.
  EXPECT_FALSE(buttonEnabled_) << "the button stays disabled while printing";
  EXPECT_TRUE(j->bPrint->isEnabled());
  // The condition list: a group header (four-character key) and its line
  // (seven), no sub-items.
  ASSERT_EQ(conditions_.size(), static_cast<std::size_t>(j->LVCondition->Count()));
  // At least two rows are needed so that indexes 0 and 1 exist: a group header followed by one of
  // its lines.
  ASSERT_GE(conditions_.size(), 2u);
  EXPECT_EQ(conditions_[0].key.size(), 4);
  EXPECT_EQ(conditions_[1].key.size(), 7);
  EXPECT_EQ(conditions_[1].text, j->LVCondition->Item(1)->Text());
  EXPECT_TRUE(conditions_[1].subItems.empty());
}

TEST_F(JournalPrintTest, ReadingTheConditionsLoadsTheJournalWhenItIsClosed) {
  // Precondition for this test: no journal window is open before the rows are read.
  ASSERT_EQ(ui::FindForm<FJournal>(), nullptr);
  const std::vector<library::ConditionRow> rows = library::JournalConditionRows();
  FJournal* j = ui::FindForm<FJournal>();
  ASSERT_NE(j, nullptr) << "the journal window was loaded and stays open";
  EXPECT_TRUE(ui::WindowFrame(j)->isVisible());
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(j->LVCondition->Count()));
  EXPECT_EQ(j->Report(), 8);
  // A second read finds the open window.
  library::JournalConditionRows();
  EXPECT_EQ(ui::FindForm<FJournal>(), j);
}

}  // namespace
}  // namespace vx::journals
