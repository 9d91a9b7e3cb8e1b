#pragma once
// The two printers of a list shown on screen.
//
// PrintListView: the list under a title line as a ruled table, columns as
// wide as on screen scaled to the printable width; a column the list hides
// (no width) is not printed. Each text (the header's captions too) is cut
// at its line breaks and, where wider than its column, at blanks
// (WrapJournalCell), so that it ends a blank short of the next column's
// bar; a row is as tall as its column of most lines and every line of it
// carries its column bars. Every later page starts with "-n-" and the
// header again. A row that would
// not fit in the room left on its page begins the next page
// (table_pages.h). It neither begins nor ends the document and sets no
// page; the header and the rows are printed in the list's face (the
// surface's own where the system lacks it), and the font is left at 11
// points, regular, in that face. A failure ends the table where it stands
// and is passed on.
//
// PrintJournal: the landscape document "Журнал администратора": the title,
// the condition rows of the journal window, then the list's rows in 8-point
// cells that wrap at blanks and line breaks inside their columns, every row
// of the list however many lines they take. A row
// that would not fit in the room left on its page goes whole to the next
// page, the header with the first row (table_pages.h); a later page
// repeats no header. It is one printout (PrintDocument): the readiness
// test first, so that a printer that is not ready is told before any row is
// laid out; the hourglass while it prints; the first failure ends it, its
// document discarded and the failure shown once.
#include <QString>
#include <functional>
#include <vector>

#include "library/list_print.h"

namespace vx::reports {

void PrintListView(const library::ListTable& list, const QString& title);

// PrintListView as one printout (PrintDocument): the readiness test, the
// list, the end of the document; the first failure ends it, its document
// discarded and the failure shown once.
void PrintListDocument(const library::ListTable& list, const QString& title);

void PrintJournal(const library::ListTable& list, const std::vector<library::ConditionRow>& conditions);
// The same with the journal window's condition rows (which loads that
// window when it is not open: the window that printed stays in front of it,
// PrintingWindow).
void PrintJournal(const library::ListTable& list);

// How a journal cell is cut into the lines of its column: each line of the
// text (print::TextLines: a line break prints as one) begins a line of the
// column, and a line is cut into the longest start narrower than the
// column, cut back after its last blank, until the rest is no wider than
// the column. A rest whose first character is already wider than the
// column (a column dragged to zero width) is clipped: it is dropped, and
// the pieces before it stay.
std::vector<QString> WrapJournalCell(QString text, double columnWidth,
                                     const std::function<double(const QString&)>& width);

// Offers both printers to the windows (library::SetListPrinting).
void RegisterListPrinters();

}  // namespace vx::reports
