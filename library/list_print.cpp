/*
 * Holds the printing and condition-list entries that other folders install, and turns a list view
 * into the ListTable handed to them. Each entry lives in a function-local static that stays empty
 * until its setter runs. Until then the print calls do nothing and JournalConditionRows returns no
 * rows. SaveListDocument reuses the main window's file dialog when it can find it.
 */
#include "library/list_print.h"

#include "core/progress_window.h"
#include "library/list_export.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/window_registry.h"

namespace vx::library {

namespace {

ListPrinting& Printing() {
  static ListPrinting printing;
  return printing;
}

std::function<std::vector<ConditionRow>()>& ConditionSource() {
  static std::function<std::vector<ConditionRow>()> source;
  return source;
}

}  // namespace

ListTable ListTableOf(const ui::ListView& list) {
  ListTable table;
  table.face = list.font().family();
  // The columns below are measured as per cent of the list, so the total width is stated as 100.
  table.width = 100;
  const int columns = list.ColumnCount();
  for (int c = 0; c < columns; ++c) table.columns.push_back({list.ColumnText(c), list.ColumnWidthPercent(c)});
  table.rows.reserve(static_cast<std::size_t>(list.Count()));
  for (int r = 0; r < list.Count(); ++r) {
    const ui::ListItem* item = list.Item(r);
    std::vector<QString> row;
    row.reserve(static_cast<std::size_t>(columns));
    // Every row gets exactly ColumnCount texts, so a list with no columns gives empty rows.
    for (int c = 0; c < columns; ++c) row.push_back(item->SubItem(c));
    table.rows.push_back(std::move(row));
  }
  return table;
}

void SetListPrinting(ListPrinting printing) { Printing() = std::move(printing); }

void SetJournalConditionSource(std::function<std::vector<ConditionRow>()> source) {
  ConditionSource() = std::move(source);
}

void PrintListDocument(const ui::ListView& list, const QString& title) {
  if (Printing().printDocument) Printing().printDocument(ListTableOf(list), title);
}

void PrintJournalList(const ui::ListView& list) {
  if (Printing().printJournal) Printing().printJournal(ListTableOf(list));
}

std::vector<ConditionRow> JournalConditionRows() {
  // Without a registered source, the result is an empty list instead of a call to an empty
  // function.
  return ConditionSource() ? ConditionSource()() : std::vector<ConditionRow>{};
}

bool SaveListDocument(const ui::ListView& list, const QString& title, QWidget* owner) {
  QWidget* main = ui::FindForm(QStringLiteral("FMain"));
  // The main window's CDialog is reused when it is found; otherwise the dialog owned by `owner`,
  // constructed just below, is used.
  ui::FileDialog* dialog = main ? main->findChild<ui::FileDialog*>(QStringLiteral("CDialog")) : nullptr;
  ui::FileDialog own(owner);
  core::ProgressWindow progress;
  return ExportListView(list, title, nullptr, dialog ? *dialog : own, progress);
}

}  // namespace vx::library
