#pragma once
// FJournal: the administrator's journal. The user builds the conditions of
// a report (a period, operations, components picked in a choice tree) on
// the tab "Фильтр", sees them in the condition list, and reads the journal
// rows they select on the tab "Результаты", which runs the report each time
// it is entered; the rows can be saved to a CSV or HTML file.
//
// The window serves the report whose number stands in ReportRequest(0)
// (journals/report_request.h); 0 (no opener set it) serves report 8. While
// it is open it borrows the tree engine's current tree and tree query 1 for
// its choice tree; it gives them back, with the selection, the current
// class and tree number of before its load, when it unloads.
#include <QWidget>
#include <cstdint>
#include <string>

#include "journals/report_query.h"
#include "model/selection_array.h"
#include "platform/ui/window_registry.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vx::ui {
class KeyedTreeView;
class ListView;
class TreeNode;
}  // namespace vx::ui

namespace vx::journals {

class FJournal : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FJournal";
  static constexpr double kWidth = 15135, kHeight = 10200;  // twips, when there is no main window

  FJournal();

  QTabWidget* SSTab1;
  QWidget* FrameSelect;
  QGroupBox* FPeriod;
  QRadioButton* OptAll;
  QRadioButton* OptDate;
  QRadioButton* OptPeriod;
  QDateTimeEdit* DTP1;
  QDateTimeEdit* DTP2;
  QDateTimeEdit* DTP3;
  QLabel* Label1;
  QLabel* Label2;
  QGroupBox* FEvent;
  QComboBox* CBEvent;
  QGroupBox* FObject;
  QComboBox* CBObject;
  QGroupBox* FrameExtention;  // FrameExtention(8) "Дополнительно"
  QCheckBox* Children;
  QGroupBox* FrameTree;
  ui::KeyedTreeView* TV;
  QPushButton* bCancel;
  QPushButton* bApply;
  QGroupBox* FrameCondition;
  ui::ListView* LVCondition;
  QPushButton* bDeleteCondition;
  ui::ListView* LVw;
  QPushButton* bSave;
  QPushButton* bPrint;
  QPushButton* bClose;

  // -1 while the choice tree counts as built, else 0.
  int TreeLoad = 0;

  // Adds the choice of the active combo to its group (a component: opens
  // the choice tree first, then adds PickedRecordId of CurrentClassId).
  void AddItemCondition();
  // Runs the SQL of a container and fills LVw.
  void LoadListView(const std::string& container);
  // The container of the report's query from the conditions.
  std::string BuildReportQuery() const;

  // The clicks of the combos and the options as the user gives them.
  void CBEvent_Click();
  void CBObject_Click();
  // Selects the combo item of that number and raises its click; false when
  // there is none (the combo keeps its selection).
  bool SelectEventItem(int index);
  bool SelectObjectClass(int classId);
  void OptAll_Click();
  void OptDate_Click();
  void OptPeriod_Click();
  void DTP1_Change();
  void DTP2_Change();
  void DTP3_Change();
  void LVCondition_Click();
  void bDeleteCondition_Click();
  // The tab switch, with the tab that was left.
  void SSTab1_Click(int previousTab);
  // Goes to a tab as the user would (entering "Результаты" runs the report).
  void SetTab(int tab);
  void TV_Click();
  void TV_MouseUp();
  void TV_DblClick();
  void bApply_Click();
  void bCancel_Click();
  void bSave_Click();
  // Prints the results through the journal printer (library::PrintJournalList).
  void bPrint_Click();
  void bClose_Click();

  const JournalCriteria& Criteria() const { return criteria_; }
  std::int32_t Report() const { return report_; }
  // The query the last run built.
  const std::string& LastQuery() const { return lastQuery_; }

  void FormLoad() override;
  void FormUnload() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SelectPeriodCriterion();
  void LoadReportDefinition();
  void ReadCriterionRow();
  void RefreshConditionList();
  void ApplyChildrenRule();
  void FillCombo(QComboBox* combo, const std::string& query);
  void NewSlot(int group);
  void PlaceControls();
  CriterionCondition& Current();

  JournalCriteria criteria_;
  std::string reportTableName_;
  std::int32_t report_ = 0;
  QComboBox* activeCombo_ = nullptr;
  int currentType_ = 0, currentCondition_ = 0, currentValue_ = 0;
  int currentTab_ = 0;
  bool running_ = false;
  model::SelectionArray savedSelection_;
  std::string lastQuery_;
};

}  // namespace vx::journals
