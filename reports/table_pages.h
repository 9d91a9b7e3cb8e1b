#pragma once
// Where a row of a printed table goes when it is taller than one line. The
// three table printers (the list, the journal and the recordset table) keep
// a row whole on one page: before a row's first line they measure its lines,
// and a row whose last line would pass the page's lowest line begins a new
// page first (with whatever the printer starts a page with). A page that
// holds no row of the table yet (the first row under a header, the first
// row of a page) keeps the row where it stands: a row taller than a whole
// page then begins at the top of a page and goes on over the next, line by
// line, every line with its column bars.
namespace vx::reports {

// Whether a row of `lines` printed lines, `lineHeight` apart, whose first
// line stands at `rowTop` keeps its last line no lower than `lastTop`, the
// lowest top a line may have on the page.
inline bool RowFits(double rowTop, int lines, double lineHeight, double lastTop) {
  return rowTop + (lines - 1) * lineHeight <= lastTop;
}

// Whether the row must begin a new page before its first line.
inline bool RowBeginsNewPage(double rowTop, int lines, double lineHeight, double lastTop, bool pageHoldsRow) {
  return pageHoldsRow && !RowFits(rowTop, lines, lineHeight, lastTop);
}

}  // namespace vx::reports
