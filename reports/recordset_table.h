#pragma once
// The recordset table printer: the records of an open recordset as a ruled
// table on the printer surface, under a title line. Every field is a
// column headed by its name; every record is one row, its cell texts
// wrapped at blanks and line breaks to the width of their column, so that
// a record may take several printed lines. Rules run across the printable
// width above and below the header, under every record and at every page
// break; a page break repeats no header. A record that would not fit in the
// room left on its page goes whole to the next page, the title and the
// header with the first record (table_pages.h): a title is never left
// alone at a page's foot.
//
// The table starts at the surface's current position and ends with the
// current Y under its last rule, the font at 9 points, bold off. It neither
// begins nor ends the document.
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/db/recordset.h"

namespace vx::reports {

// Prints `records` from their current record to their end (left at the
// end, not closed) under `title` (empty: no title line). `widths` gives
// each field's column in per cent of the printable width. Every record is
// printed, however many lines the table takes. A failure (the printer's,
// fewer widths than fields, a column too narrow for a single character)
// ends the table where it stands and is passed on: the printout it is part
// of shows it (PrintDocument).
void PrintRecordsetTable(const QString& title, db::Recordset& records, std::span<const std::uint8_t> widths);

// How a cell text is cut into the lines of its column: each line of the
// text (print::TextLines: a line break prints as one) begins a line of the
// column; a line (or rest) no wider than the column stays whole; otherwise
// the piece is the longest start strictly narrower than the column, cut
// back after its last blank when it holds one (the blank stays at the end
// of the piece; the rest is not trimmed). A rest whose first character is
// already wider than the column (a column of no width) cannot be cut:
// std::out_of_range, "Индекс выходит за пределы допустимого диапазона".
std::vector<QString> SplitCellText(QString text, double columnWidth,
                                   const std::function<double(const QString&)>& width);

}  // namespace vx::reports
