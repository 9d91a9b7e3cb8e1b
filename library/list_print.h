#pragma once
// Printing and saving a list view from any window. The printers live in
// reports/ and the journal's condition list in journals/; the windows that
// print (the journal, the panel's event log, the event-log file viewer)
// reach them through the entries here, which those folders fill in when the
// program starts (reports::RegisterPrintCommands, journals::RegisterJournalForm).
//
// A list is handed over as a ListTable: its column captions and widths and
// its rows' texts, taken from the list at the moment of the call, so a
// printer never holds on to a window.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace vx::ui {
class ListView;
}  // namespace vx::ui

namespace vx::library {

struct ListColumn {
  QString caption;
  double width = 0;  // in the units of ListTable::width
};

struct ListTable {
  QString face;        // the list's font family
  double width = 100;  // the list's own width; the columns are measured in the same units
  std::vector<ListColumn> columns;
  // One row per item: its text, then its sub-item texts (as many as the
  // list has columns).
  std::vector<std::vector<QString>> rows;
};

// The list as it stands: every column with its width in per cent of the
// list's inner width (width 100), every row with a text per column.
ListTable ListTableOf(const ui::ListView& list);

// A row of the journal's condition list: its key (the item's tag), its text
// and its sub-item texts 1, 2 … (as many as it has).
struct ConditionRow {
  QString key;
  QString text;
  std::vector<QString> subItems;
};

// The entries the printing and journal folders fill in.
struct ListPrinting {
  // Prints a titled list as one document: the readiness test, the list,
  // then the end of the document (also after a failure the printer showed).
  std::function<void(const ListTable&, const QString& title)> printDocument;
  // Prints a list as the journal's landscape document.
  std::function<void(const ListTable&)> printJournal;
};
void SetListPrinting(ListPrinting printing);
// The journal window's condition rows; the source loads that window when
// it is not open.
void SetJournalConditionSource(std::function<std::vector<ConditionRow>()> source);

// Prints `list` under `title` (the event-log window's Печать). Does nothing
// when no printer is registered.
void PrintListDocument(const ui::ListView& list, const QString& title);
// Prints `list` as the journal does (the journal's and the event-log file
// viewer's Печать).
void PrintJournalList(const ui::ListView& list);
// The rows of the journal window's condition list (none without a source).
std::vector<ConditionRow> JournalConditionRows();

// Saves `list` under `title` through ExportListView, without conditions, in
// the main window's file dialog (or one of its own owned by `owner`) with
// the progress window (the event-log window's Сохранить). True when a file
// was written.
bool SaveListDocument(const ui::ListView& list, const QString& title, QWidget* owner);

}  // namespace vx::library
