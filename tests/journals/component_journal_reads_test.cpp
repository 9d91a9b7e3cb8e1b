// The journal of one component opened from the context menu reads that
// component's rows by its class and code: as many SQLite steps beside 400
// other panels (each with its own journal rows, 11,600 in all) as beside
// five; the window lists the component's rows, in the journal's order.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fixtures/other_panels.h"
#include "journals/fjournal.h"
#include "journals/journal_fixture.h"
#include "journals/report_request.h"
#include "library/journal.h"
#include "platform/ui/list_view.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"

namespace vx::journals {
namespace {

namespace cls = model::cls;

class ComponentJournalReads : public testing::JournalDbTest {
 protected:
  // The journal of panel 2 as the context menu opens it: the statements it
  // ran and their steps, and the descriptions of the rows it lists.
  std::map<std::string, long long> Open(std::vector<std::string>* listed = nullptr) {
    core::Shared().CurrentClassId = cls::Panel;
    core::Shared().CurrentSelection(0, cls::Site) = 1;
    core::Shared().CurrentSelection(0, cls::Panel) = 2;
    std::map<std::string, long long> steps = fixtures::StepsOf(db(), [] { OpenComponentJournal(); });
    FJournal* j = ui::FindForm<FJournal>();
    EXPECT_NE(j, nullptr);
    if (j && listed)
      for (const ui::ListItem* i : j->LVw->Items()) listed->push_back(i->SubItem(4).toStdString());
    ui::UnloadAllForms();
    return steps;
  }
};

TEST_F(ComponentJournalReads, APanelsJournalCostsWhatThePanelsRowsHold) {
  library::AddJournalRecord(library::JournalOperation::Changed, 2, cls::Panel, "первая");
  library::AddJournalRecord(library::JournalOperation::Changed, 1, cls::Panel, "чужая");
  library::AddJournalRecord(library::JournalOperation::Changed, 2, cls::Site, "другого класса");
  fixtures::FillOtherPanels(db(), 0, 5);
  fixtures::FillOtherPanelsExtras(db(), 0, 5);
  library::AddJournalRecord(library::JournalOperation::Changed, 2, cls::Panel, "вторая");
  Open();  // the statements prepared, the tables' descriptions read
  std::vector<std::string> listed;
  const std::map<std::string, long long> few = Open(&listed);
  EXPECT_EQ(listed, (std::vector<std::string>{"первая", "вторая"}));
  fixtures::FillOtherPanels(db(), 5, 395);
  fixtures::FillOtherPanelsExtras(db(), 5, 395);
  listed.clear();
  const std::map<std::string, long long> many = Open(&listed);
  EXPECT_EQ(listed, (std::vector<std::string>{"первая", "вторая"}));
  const std::vector<std::string> changes = fixtures::StepChanges(few, many);
  EXPECT_TRUE(changes.empty()) << changes.front();
}

}  // namespace
}  // namespace vx::journals
