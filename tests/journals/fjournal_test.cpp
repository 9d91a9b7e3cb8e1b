// The journal window over the tree fixture's configuration: journal rows
// written by the journal writer, the conditions built as the user builds
// them, the report run, the component choice tree, the openers, and the
// window giving the main tree back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "core/command_registry.h"
#include "journals/choice_tree.h"
#include "journals/fjournal.h"
#include "journals/journal_fixture.h"
#include "journals/report_request.h"
#include "library/display_names.h"
#include "library/journal.h"
#include "library/list_export.h"
#include "platform/db/ole_date.h"
#include "platform/text/cp1251.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/redraw.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"

namespace vx::journals {
namespace {

namespace cls = model::cls;
// Sixteen blanks indent each condition line under its heading in LVCondition, as every expected
// condition text shows.
const std::string kPad(16, ' ');

// Only the first column of each item, which holds the headings and indented lines of the condition
// list.
std::vector<std::string> Texts(const ui::ListView& list) {
  std::vector<std::string> out;
  for (const ui::ListItem* i : list.Items()) out.push_back(i->Text().toStdString());
  return out;
}

// Every column from 0 up to ColumnCount, so rows[i][4] is the comment column of the results.
std::vector<std::vector<std::string>> Rows(const ui::ListView& list) {
  std::vector<std::vector<std::string>> out;
  for (const ui::ListItem* i : list.Items()) {
    std::vector<std::string> row;
    for (int j = 0; j < list.ColumnCount(); ++j) row.push_back(i->SubItem(j).toStdString());
    out.push_back(row);
  }
  return out;
}

// With VX_SCREENSHOT_DIR set (a run under Xvfb), the window as it stands
// is saved there as <name>.png for looking at.
void Shot(QWidget* window, const char* name) {
  // Without the variable, or with it empty, nothing is shown or saved, so ordinary runs leave no
  // files.
  const char* dir = std::getenv("VX_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  // The window's frame is shown and pending events processed before the grab, so the picture is
  // taken of a shown window.
  QWidget* frame = ui::WindowFrame(window);
  frame->show();
  QCoreApplication::processEvents();
  window->grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
}

// Depth-first, parents before children, returning the first node whose key starts with prefix and
// ends with suffix. For example, "B2" and "0000001" match a panel node whose key ends in code 1.
ui::TreeNode* FindNode(ui::KeyedTreeView& tree, const std::string& prefix, const std::string& suffix) {
  std::function<ui::TreeNode*(ui::TreeNode*)> walk = [&](ui::TreeNode* n) -> ui::TreeNode* {
    const std::string k = n->Key().toStdString();
    // The size check comes first because compare with a start past the key's end would throw.
    if (k.rfind(prefix, 0) == 0 && k.size() >= suffix.size() &&
        k.compare(k.size() - suffix.size(), suffix.size(), suffix) == 0)
      return n;
    for (ui::TreeNode* c : n->ChildNodes())
      if (ui::TreeNode* f = walk(c)) return f;
    return nullptr;
  };
  // Roots are tried in order, so the first match in tree order wins.
  for (ui::TreeNode* r : tree.RootNodes())
    if (ui::TreeNode* f = walk(r)) return f;
  return nullptr;
}

class JournalWindowTest : public testing::JournalDbTest {
 protected:
  // Journal rows as the cards and commands write them.
  void WriteJournal() {
    // Five rows: panel 1 created (operation 1, "Добавить") and changed with a comment, then
    // changes to panel 2, site 1 and zone 1 (operation 3, "Редактировать"). Picking operation 1
    // later lists exactly one row.
    library::AddJournalRecord(library::JournalOperation::Created, 1, cls::Panel, "");
    library::AddJournalRecord(library::JournalOperation::Changed, 1, cls::Panel, "новый номер");
    library::AddJournalRecord(library::JournalOperation::Changed, 2, cls::Panel, "");
    library::AddJournalRecord(library::JournalOperation::Changed, 1, cls::Site, "");
    library::AddJournalRecord(library::JournalOperation::Changed, 1, cls::Zone, "");
    // The class is cleared after writing; tests that need a current class set it themselves.
    core::Shared().CurrentClassId = 0;
  }

  // Null when OpenAdminJournal registered no FJournal, which each test asserts against.
  FJournal* Open() {
    OpenAdminJournal();
    return ui::FindForm<FJournal>();
  }

  // Day with dots, as the condition list shows it.
  std::string Today() const { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString(); }
  // Month, day and year without leading zeros, as inside the #...# literals of the report query.
  std::string TodayLiteral() const {
    const QDate d = QDate::currentDate();
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year()).toStdString();
  }
};

TEST_F(JournalWindowTest, PeriodOperationAndAPickedPanelListExactlyTheirRows) {
  WriteJournal();
  // The main tree's state is set before opening so the end of the test can check that closing
  // restores it.
  core::Shared().CurrentClassId = cls::Site;
  core::Shared().CurrentTreeIndex = 1;
  core::Shared().CurrentSelection(0, cls::Site) = 2;
  FJournal* j = Open();
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->windowTitle(), QStringLiteral("Журнал администратора"));
  EXPECT_EQ(ReportRequest()[0], 8);
  EXPECT_EQ(ReportRequest()[1], 4);
  EXPECT_TRUE(j->OptPeriod->isEnabled());
  EXPECT_TRUE(j->FrameExtention->isVisibleTo(j));
  EXPECT_FALSE(j->Children->isEnabled());
  EXPECT_FALSE(j->bSave->isVisibleTo(j));

  // Period, operation 3 and the panel class are picked as a user picks them.
  j->OptPeriod->setChecked(true);
  j->OptPeriod_Click();
  ASSERT_TRUE(j->SelectEventItem(j->CBEvent->findData(3)));
  ASSERT_TRUE(j->SelectObjectClass(cls::Panel));
  // The class choice only opens the choice tree.
  EXPECT_EQ(j->TreeLoad, -1);
  EXPECT_TRUE(j->FrameTree->isVisibleTo(j));
  EXPECT_FALSE(j->FrameSelect->isVisibleTo(j));
  // While the choice tree is open it takes tree query slot 1; closing puts kTree1Name back.
  EXPECT_EQ(tree::State().TreeQueries[1], kChoiceQueryName);
  ui::TreeNode* panel = FindNode(*j->TV, "B2", "0000001");
  ASSERT_NE(panel, nullptr) << ::testing::PrintToString(tree::testing::Dump(*j->TV));
  // The node is shown, selected and clicked as a user would, which enables bApply.
  panel->EnsureVisible();
  j->TV->SetSelectedNode(panel);
  j->TV_Click();
  Shot(j, "journal-choice-tree");
  EXPECT_TRUE(j->bApply->isEnabled());
  j->bApply_Click();
  j->bApply_Click();  // the same panel again adds nothing
  EXPECT_EQ(core::Shared().PickedRecordId, 0);
  // Children was disabled before a component was applied.
  EXPECT_TRUE(j->Children->isEnabled());
  // Cancel leaves the choice tree: FrameSelect comes back and TreeLoad returns to 0.
  j->bCancel_Click();
  Shot(j, "journal-filter");
  EXPECT_TRUE(j->FrameSelect->isVisibleTo(j));
  EXPECT_EQ(j->TreeLoad, 0);

  const std::string day = Today();
  // Each heading is followed by its padded condition lines; the panel line uses the same
  // description call the window uses.
  EXPECT_EQ(Texts(*j->LVCondition),
            (std::vector<std::string>{"Период", kPad + "Интервал:   " + day + " 00:00:00   -   " + day + " 23:59:59",
                                      "Операция", kPad + "Редактировать:   3", "Компонент",
                                      kPad + "Прибор:   " + library::GetRecordDescription(1, cls::Panel, false)}));

  j->SetTab(1);
  EXPECT_EQ(j->SSTab1->currentIndex(), 1);
  const std::string lit = TodayLiteral();
  // The SELECT part the report always has, then the selection.
  const std::string order = " ORDER BY Journal.A";
  // The empty-criteria query ends in the ORDER BY text, so cutting its length off leaves the
  // SELECT head shared with the filtered query.
  const std::string select = ParseReportContainer(BuildReportQuery(JournalCriteria{}, "Journal", 8, false)).Sql;
  const std::string head = select.substr(0, select.size() - order.size());
  // Conditions follow the head, each wrapped and joined by "\r\n AND": the day as a BETWEEN of two
  // literals, operation 3, then the picked panel as class and code.
  EXPECT_EQ(j->LastQuery(), "{" + head + "\r\n WHERE ((Journal.E BETWEEN #" + lit + " 0:0:0# AND #" + lit +
                                " 23:59:59#))\r\n AND ((Journal.B=3))\r\n AND ((Journal.D=2 AND Journal.C=1))" + order +
                                "}11;15;8;15;20;0;0");
  ASSERT_EQ(j->LVw->ColumnCount(), 5);
  EXPECT_EQ(j->LVw->ColumnText(0), QStringLiteral("ДатаВремя"));
  EXPECT_EQ(j->LVw->ColumnText(4), QStringLiteral("Комментарии"));
  EXPECT_DOUBLE_EQ(j->LVw->ColumnWidthPercent(2), 8);
  // Of the five rows, operation 3 drops panel 1's creation and the component drops panel 2, site 1
  // and zone 1, leaving only "новый номер".
  auto rows = Rows(*j->LVw);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "Редактировать");
  EXPECT_EQ(rows[0][2], "Прибор");
  EXPECT_EQ(rows[0][4], "новый номер");
  EXPECT_TRUE(j->bSave->isVisibleTo(j));
  EXPECT_TRUE(j->bPrint->isVisibleTo(j));
  EXPECT_TRUE(j->bPrint->isEnabled()) << "the journal printer prints the results";
  Shot(j, "journal-results");

  // With the children the zone of the panel comes too.
  j->SetTab(0);
  // Back on tab 0 the result list is hidden; the next switch to tab 1 runs the report again.
  EXPECT_FALSE(j->LVw->isVisibleTo(j));
  j->Children->setChecked(true);
  j->SetTab(1);
  rows = Rows(*j->LVw);
  // Zone 1 of the fixture sits under panel 1, so its changed row joins once children are included.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][2], "Зона");

  // Closing gives the main tree back its query, tree and selection.
  ASSERT_TRUE(ui::UnloadForm(j));
  // Unloading restores the tree query, the current tree and all three selection values set at the
  // start.
  EXPECT_EQ(tree::State().TreeQueries[1], tree::kTree1Name);
  EXPECT_EQ(tree::State().CurrentTree, &tree());
  EXPECT_EQ(core::Shared().CurrentClassId, cls::Site);
  EXPECT_EQ(core::Shared().CurrentTreeIndex, 1);
  EXPECT_EQ(core::Shared().CurrentSelection(0, cls::Site), 2);
}

TEST_F(JournalWindowTest, ConditionsAddOnceClearWithAllAndCanBeDeleted) {
  WriteJournal();
  FJournal* j = Open();
  ASSERT_NE(j, nullptr);
  // Item indexes of operations 3 and 1 in CBEvent.
  const int edit = j->CBEvent->findData(3), add = j->CBEvent->findData(1);
  j->SelectEventItem(edit);
  // Picking the same operation again adds no second line.
  j->SelectEventItem(edit);
  j->SelectEventItem(add);
  EXPECT_EQ(j->Criteria()[2].ConditionCount, 2);
  EXPECT_EQ(Texts(*j->LVCondition),
            (std::vector<std::string>{"Операция", kPad + "Редактировать:   3", kPad + "Добавить:   1"}));
  // The last line is selected: deleting it keeps its slot.
  EXPECT_TRUE(j->bDeleteCondition->isEnabled());
  // The deleted line keeps its slot: ConditionCount stays 2 while ActiveCount drops to 1.
  j->bDeleteCondition_Click();
  EXPECT_EQ(j->Criteria()[2].ConditionCount, 2);
  EXPECT_EQ(j->Criteria()[2].ActiveCount, 1);
  j->SelectEventItem(add);  // after its deletion it comes back in a new slot
  EXPECT_EQ(j->Criteria()[2].ConditionCount, 3);
  j->SetTab(1);
  // Operations 3 and 1 between them cover all five rows written.
  EXPECT_EQ(Rows(*j->LVw).size(), 5u);
  j->SetTab(0);
  // Index 0 is "ВСЕ", which clears every operation condition.
  j->SelectEventItem(0);  // "ВСЕ"
  EXPECT_EQ(j->Criteria()[2].ConditionCount, 0);
  EXPECT_TRUE(Texts(*j->LVCondition).empty());
  // "За дату" adds today's whole day as an interval.
  j->OptDate->setChecked(true);
  j->OptDate_Click();
  const std::string day = Today();
  EXPECT_EQ(Texts(*j->LVCondition),
            (std::vector<std::string>{"Период", kPad + "Интервал:   " + day + " 00:00:00   -   " + day + " 23:59:59"}));
  // A deleted period comes back with the next choice of an option.
  j->bDeleteCondition_Click();
  EXPECT_EQ(Texts(*j->LVCondition), (std::vector<std::string>{"Период"}));
  j->OptDate_Click();
  EXPECT_EQ(Texts(*j->LVCondition).size(), 2u);
  // "All" removes the period condition entirely.
  j->OptAll->setChecked(true);
  j->OptAll_Click();
  EXPECT_TRUE(Texts(*j->LVCondition).empty());
}

TEST_F(JournalWindowTest, APeriodEndingBeforeItsStartRunsAndListsNoRow) {
  WriteJournal();
  FJournal* j = Open();
  ASSERT_NE(j, nullptr);
  j->OptPeriod->setChecked(true);
  j->OptPeriod_Click();
  // The start is moved three days past today, so the period ends before it begins.
  j->DTP2->setDate(QDate::currentDate().addDays(3));
  // The script records message boxes; none may appear for an empty period.
  ui::MessageBoxScript boxes;
  j->SetTab(1);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(j->SSTab1->currentIndex(), 1);
  EXPECT_TRUE(j->SSTab1->isEnabled());
  EXPECT_NE(j->LastQuery().find(" BETWEEN "), std::string::npos);
  EXPECT_EQ(j->LVw->ColumnCount(), 5);
  EXPECT_EQ(j->LVw->Count(), 0);
  EXPECT_TRUE(j->bSave->isVisibleTo(j));
}

TEST_F(JournalWindowTest, AFailingQueryIsShownAndGivesEverythingBack) {
  WriteJournal();
  // An FMain form is registered and loaded so the test can check that the main window is enabled
  // again after the failure.
  ui::RegisterForm(QStringLiteral("FMain"), [] { return new QWidget; });
  QWidget* main = ui::LoadForm(QStringLiteral("FMain"));
  ASSERT_NE(main, nullptr);
  FJournal* j = Open();
  ASSERT_NE(j, nullptr);
  // Without the Operation table the report query fails when the results tab is opened.
  Exec("DROP TABLE Operation");
  ui::MessageBoxScript boxes;
  j->SetTab(1);
  // The failure shows exactly one box, returns to tab 0, unlocks every window and keeps the save
  // button hidden.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(j->SSTab1->currentIndex(), 0);
  EXPECT_TRUE(j->SSTab1->isEnabled());
  EXPECT_TRUE(ui::WindowEnabled(main));
  EXPECT_EQ(ui::LockedWindow(), nullptr);
  EXPECT_FALSE(j->bSave->isVisibleTo(j));
}

TEST_F(JournalWindowTest, TheSaveButtonWritesTheListWithItsConditions) {
  WriteJournal();
  FJournal* j = Open();
  ASSERT_NE(j, nullptr);
  // Operation 1 lists only panel 1's creation row.
  j->SelectEventItem(j->CBEvent->findData(1));
  j->SetTab(1);
  ASSERT_EQ(j->LVw->Count(), 1);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("journal.csv"));
  ui::FileDialogScript files;
  files.Choose(path, 1);
  j->bSave_Click();
  // The file is read as raw bytes, since its expected content is CP1251, not UTF-8.
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The file matches the CSV export of the list with its title and conditions, converted to
  // CP1251.
  EXPECT_EQ(bytes.str(), text::Utf8ToCp1251(
                             library::ListExportCsv(*j->LVw, QStringLiteral("Журнал администратора"), j->LVCondition)));
  // The conditions lead the file with CRLF endings and a blank line, and the title follows them.
  EXPECT_EQ(bytes.str().rfind(text::Utf8ToCp1251("Операция\r\n" + kPad + "Добавить:   1\r\n\r\nЖурнал"), 0), 0u);
}

// The pickers show what their design gives them: "За дату" the day with
// dashes and a time, the period's two ends the day with dots and a time;
// only the day counts, as the label beside "За дату" says.
TEST_F(JournalWindowTest, ThePeriodPickersShowTheirDesignedForms) {
  WriteJournal();
  FJournal* j = Open();
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->DTP1->displayFormat(), QStringLiteral("dd-MM-yyyy     HH:mm"));
  EXPECT_EQ(j->DTP2->displayFormat(), QStringLiteral("dd.MM.yyyy   HH:mm"));
  EXPECT_EQ(j->DTP3->displayFormat(), QStringLiteral("dd.MM.yyyy   HH:mm"));
  EXPECT_EQ(j->Label2->text(), QStringLiteral("От 00:00 до 23:59"));
  // A late time shows that the condition takes only the day: the interval still runs from 00:00:00
  // to 23:59:59.
  const QDateTime moment(QDate(2026, 12, 13), QTime(23, 13));
  for (QDateTimeEdit* picker : {j->DTP1, j->DTP2, j->DTP3}) picker->setDateTime(moment);
  EXPECT_EQ(j->DTP1->text(), QStringLiteral("13-12-2026     23:13"));
  EXPECT_EQ(j->DTP2->text(), QStringLiteral("13.12.2026   23:13"));
  j->OptDate->setChecked(true);
  j->OptDate_Click();
  EXPECT_EQ(Texts(*j->LVCondition).back(), kPad + "Интервал:   13.12.2026 00:00:00   -   13.12.2026 23:59:59");
  Shot(j, "fjournal-period");
}

TEST_F(JournalWindowTest, AJournalWithoutRowsOffersOnlyAll) {
  // With no journal rows the date options are disabled and "All" stays checked.
  FJournal* j = Open();
  ASSERT_NE(j, nullptr);
  EXPECT_FALSE(j->OptDate->isEnabled());
  EXPECT_FALSE(j->OptPeriod->isEnabled());
  EXPECT_TRUE(j->OptAll->isChecked());
  j->SetTab(1);
  // The run still sets up the five columns, though no row comes.
  EXPECT_EQ(j->LVw->ColumnCount(), 5);
  EXPECT_EQ(j->LVw->Count(), 0);
}

TEST_F(JournalWindowTest, WithoutAReportRequestTheWindowServesTheAdministratorJournal) {
  // An empty request makes the window fall back to report 8, the administrator journal.
  ReportRequest() = {0, 0};
  OpenJournalWindow();
  FJournal* j = ui::FindForm<FJournal>();
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->Report(), 8);
  EXPECT_EQ(j->CBEvent->count(), 7);  // ВСЕ and the six operations
  EXPECT_EQ(j->CBObject->count(), 10);
  // Each opening is a fresh window with fresh criteria.
  j->SelectEventItem(1);
  EXPECT_EQ(j->Criteria()[2].ConditionCount, 1);
  OpenAdminJournal();
  // Deferred deletions run first, so the form found is the one the second opening made, with no
  // conditions.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FJournal* again = ui::FindForm<FJournal>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Criteria()[2].ConditionCount, 0);
}

TEST_F(JournalWindowTest, TheMenuCommandIsRegistered) {
  core::CommandRegistry commands;
  RegisterJournalCommands(commands);
  // The AdminJournal handler opens the window and sets the request to report 8, as opening from
  // the menu does.
  const core::CommandRegistry::Handler* h = commands.Find(model::command::AdminJournal);
  ASSERT_NE(h, nullptr);
  (*h)();
  EXPECT_NE(ui::FindForm<FJournal>(), nullptr);
  EXPECT_EQ(ReportRequest()[0], 8);
}

TEST_F(JournalWindowTest, TheContextCommandOpensTheJournalOfOnePanel) {
  WriteJournal();
  core::Shared().CurrentClassId = cls::Panel;
  core::Shared().CurrentSelection(0, cls::Site) = 1;
  core::Shared().CurrentSelection(0, cls::Panel) = 2;
  OpenComponentJournal();
  FJournal* j = ui::FindForm<FJournal>();
  ASSERT_NE(j, nullptr);
  // The context command skips the condition tab and opens straight on the results, with the choice
  // tree hidden.
  EXPECT_EQ(j->SSTab1->currentIndex(), 1);
  EXPECT_EQ(j->TreeLoad, 0);
  EXPECT_FALSE(j->FrameSelect->isHidden());
  EXPECT_TRUE(j->FrameTree->isHidden());
  EXPECT_EQ(Texts(*j->LVCondition).back(), kPad + "Прибор:   " + library::GetRecordDescription(2, cls::Panel, false));
  const auto rows = Rows(*j->LVw);
  // Only panel 2's changed row matches; PickedRecordId stays 0 afterwards.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "Редактировать");
  EXPECT_EQ(core::Shared().PickedRecordId, 0);
  Shot(j, "journal-command-16");
}

TEST_F(JournalWindowTest, AComponentDeletedSinceItsRowsStillFindsThem) {
  library::AddJournalRecord(library::JournalOperation::Changed, 3, cls::Panel, "до удаления");
  // The panel row is deleted after its journal row is written; the condition line still starts
  // with "Прибор:", and the window still lists that row.
  Exec("DELETE FROM ПРИБОР WHERE КОД_ПРИБОРА=3");
  core::Shared().CurrentClassId = cls::Panel;
  core::Shared().CurrentSelection(0, cls::Panel) = 3;
  OpenComponentJournal();
  FJournal* j = ui::FindForm<FJournal>();
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(Texts(*j->LVCondition).back().rfind(kPad + "Прибор:   ", 0), 0u);
  const auto rows = Rows(*j->LVw);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][4], "до удаления");
}

TEST_F(JournalWindowTest, ChoiceTreesStartAndFilterByClass) {
  // Class 2 builds a tree of classes 0 to 2 from tree 1, with only the chosen class selected and
  // its condition reset to '0'.
  EXPECT_EQ(ChoiceTreeSql(2, 1),
            "SELECT  Class.*,TreeID,NodeID,ID,Number,  IIF(2 IN(4,7),ClassesTree.CLevel-1,ClassesTree.CLevel) as "
            "CLevel,  Kin,Name,  '0' as InitialCondition,Switch(Class.ClassId=2,'0',Class.ClassId<>2,"
            "ClassesTree.Condition) as Condition,  Sorted,Description,Grouping,ChoiseHeader,ChoiseColor,"
            "IIF(Class.ClassId=2,True,False) as Selected   FROM Class INNER JOIN ClassesTree ON Class.ClassID = "
            "ClassesTree.ClassID  WHERE ClassesTree.TreeID =1 AND Class.ClassID  IN (0,1,2) AND ClassesTree.TreeID =1");
  // These classes have no choice tree, so the SQL is empty.
  for (int c : {6, 19, 23, 24, 27}) EXPECT_EQ(ChoiceTreeSql(c, 1), "") << c;

  ui::KeyedTreeView tv;
  // Keys: only panels that have keys (panel 3 has none); the tree starts at
  // the panels.
  ASSERT_TRUE(BuildChoiceTree(tv, cls::Key));
  EXPECT_EQ(core::Shared().CurrentTreeIndex, 1);
  std::set<std::string> panels;
  // The last seven characters of a "B2" key are the panel's code.
  for (const std::string& k : tree::testing::Keys(tv))
    if (k.rfind("B2", 0) == 0) panels.insert(k.substr(k.size() - 7));
  EXPECT_EQ(panels, (std::set<std::string>{"0000001", "0000002"}));
  EXPECT_EQ(tv.RootNodes().front()->Key().left(1), QStringLiteral("B"));
  // A key node "J2...0000001" can be chosen and yields record code 1, while its panel node cannot
  // be chosen for the key class.
  ui::TreeNode* key = FindNode(tv, "J2", "0000001");
  ASSERT_NE(key, nullptr) << ::testing::PrintToString(tree::testing::Dump(tv));
  EXPECT_TRUE(IsChoosable(*key, cls::Key));
  EXPECT_EQ(NodeRecordCode(*key), 1);
  EXPECT_FALSE(IsChoosable(*FindNode(tv, "B2", "0000001"), cls::Key));

  // Access points: only panels whose mode is not 0.
  Exec("UPDATE ПРИБОР SET РЕЖИМ=1 WHERE КОД_ПРИБОРА=2");
  ASSERT_TRUE(BuildChoiceTree(tv, cls::AccessPoint));
  panels.clear();
  for (const std::string& k : tree::testing::Keys(tv))
    if (k.rfind("B2", 0) == 0) panels.insert(k.substr(k.size() - 7));
  EXPECT_EQ(panels, (std::set<std::string>{"0000002"}));

  // A class the choice tree does not serve builds nothing.
  EXPECT_FALSE(BuildChoiceTree(tv, cls::Block));
  bool exists = false;
  for (const auto& q : db().QueryDefs()) exists = exists || q.name == kChoiceQueryName;
  EXPECT_FALSE(exists);
}

TEST_F(JournalWindowTest, TheShippedRowsOfferTheJournalOnlyForTheCriterionsClasses) {
  std::set<int> menu, criterion;
  // Classes whose context menu offers the journal, which is entry 16.
  for (db::Recordset rs = db().OpenRecordset("SELECT ClassID FROM ClassesMenu WHERE [Index]=16"); !rs.Eof();
       rs.MoveNext())
    menu.insert(rs[0].ToLong());
  // The criterion's own query text is read from the table and then run, so the shipped rows are
  // checked as the window would use them.
  db::Recordset q = db().OpenRecordset("SELECT Query FROM ReportCriterion WHERE ReportID=8 AND CriterionType=3");
  ASSERT_FALSE(q.Eof());
  for (db::Recordset rs = db().OpenRecordset(q[0].ToText()); !rs.Eof(); rs.MoveNext()) {
    criterion.insert(rs[0].ToLong());
    // Each criterion class must have choice-tree classes, or picking it would build nothing.
    EXPECT_NE(ChoiceTreeClasses(rs[0].ToLong()), "") << rs[0].ToLong();
  }
  EXPECT_EQ(menu, criterion);
  EXPECT_EQ(menu, (std::set<int>{1, 2, 3, 4, 5, 7, 9, 18, 20}));
}

}  // namespace
}  // namespace vx::journals
