/*
 * Wires the journal window into the program. It registers the journal forms and menu commands, and
 * sets the shared report request that the journal window reads. It opens the window either plainly
 * or preset to the component selected in the tree. JournalWindowConditions lets the journal
 * printer read the window's condition list, and loads the window first when none is open.
 */
#include "journals/report_request.h"

#include <QGroupBox>

#include "core/shared_state.h"
#include "journals/fjournal.h"
#include "journals/fmerkanlog.h"
#include "library/list_print.h"
#include "library/window_lock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/list_view.h"
#include "platform/ui/window_registry.h"

namespace vx::journals {

// A function-local static, so every caller shares one pair that keeps its value between openings.
std::array<std::int32_t, 2>& ReportRequest() {
  static std::array<std::int32_t, 2> request{0, 0};
  return request;
}

// When loading fails the result is empty. Each row takes the item's tag, its text and the texts of
// columns 1 onward.
std::vector<library::ConditionRow> JournalWindowConditions() {
  FJournal* journal = ui::FindForm<FJournal>();
  if (!journal) {
    journal = ui::LoadForm<FJournal>();
    if (!journal) return {};
    ui::WindowFrame(journal)->show();
  }
  std::vector<library::ConditionRow> rows;
  const ui::ListView& list = *journal->LVCondition;
  for (int r = 0; r < list.Count(); ++r) {
    const ui::ListItem* item = list.Item(r);
    library::ConditionRow row{item->Tag(), item->Text(), {}};
    for (int c = 1; c < list.ColumnCount(); ++c) row.subItems.push_back(item->SubItem(c));
    rows.push_back(std::move(row));
  }
  return rows;
}

void RegisterJournalForm() {
  ui::RegisterForm(QString::fromLatin1(FJournal::kFormName), [] { return new FJournal; });
  ui::RegisterForm(QString::fromLatin1(FMerkanLog::kFormName), [] { return new FMerkanLog; });
  library::SetJournalConditionSource(&JournalWindowConditions);
}

void OpenJournalWindow() {
  library::CloseChildForms();
  if (QWidget* w = ui::LoadForm<FJournal>()) {
    ui::WindowFrame(w)->show();
    ui::WindowFrame(w)->raise();
  }
}

void OpenAdminJournal() {
  library::CloseChildForms();
  ReportRequest() = {kAdminJournalReport, 4};
  OpenJournalWindow();
}

// The hourglass covers only the loading and setup block and ends before the window is shown.
// TreeLoad stays -1 while the window is being preset and returns to 0 afterwards. PickedRecordId
// changes only when the selection holds a code for CurrentClassId; otherwise it keeps its earlier
// value.
void OpenComponentJournal() {
  core::SharedState& st = core::Shared();
  FJournal* journal = nullptr;
  {
    ui::HourglassCursor hourglass;
    library::CloseChildForms();
    ReportRequest() = {kAdminJournalReport, 4};
    journal = ui::LoadForm<FJournal>();
    if (!journal) return;
    journal->SelectEventItem(0);
    journal->TreeLoad = -1;
    journal->SelectObjectClass(st.CurrentClassId);
    if (st.CurrentSelection.Contains(model::sel::Code, st.CurrentClassId))
      st.PickedRecordId = st.CurrentSelection(model::sel::Code, st.CurrentClassId);
    journal->AddItemCondition();
    journal->SetTab(1);
    journal->FrameTree->hide();
    journal->FrameSelect->show();
    journal->TreeLoad = 0;
  }
  ui::WindowFrame(journal)->show();
  ui::WindowFrame(journal)->raise();
}

void RegisterJournalCommands(core::CommandRegistry& commands) {
  commands.Register(model::command::AdminJournal, [] { OpenAdminJournal(); });
  commands.Register(model::command::PanelLogFile, [] { OpenDeviceLogFile(); });
}

}  // namespace vx::journals
