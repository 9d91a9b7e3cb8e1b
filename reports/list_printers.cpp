#include "reports/list_printers.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/print/printer_surface.h"
#include "reports/cell_lines.h"
#include "reports/line_grid.h"
#include "reports/print_failures.h"
#include "reports/table_pages.h"

namespace vx::reports {

namespace {

// The nearest whole twip, a half going to the even neighbour.
double Whole(double x) { return std::nearbyint(x); }

void BlankLine(print::PrinterSurface& p) { p.Print(QStringLiteral(" ")); }

void Rule(print::PrinterSurface& p, double y) { p.Line(p.ScaleLeft(), y, p.ScaleLeft() + p.ScaleWidth(), y); }

// The scale from the list's units to twips.
double Scale(const library::ListTable& list, double printable) {
  if (!(list.width > 0)) throw std::domain_error("Деление на ноль");
  return printable / list.width;
}

// The columns of PrintListView as printed: where each starts (whole twips,
// the list's widths scaled to the printable width) and how wide a text may
// be in it, from after its "| " to a blank short of the next printed
// column's bar (the last one's: the closing bar at W - 100). A column the
// list hides (no width) is not printed.
struct ListColumns {
  std::vector<double> starts;
  std::vector<double> rooms;
  std::vector<bool> shown;
};

// The width of `text` in the current font, bold or not as `bold` says; the
// font is left as it was.
double WidthIn(print::PrinterSurface& p, const QString& text, bool bold) {
  const bool was = p.FontBold();
  p.SetFontBold(bold);
  const double width = p.TextWidth(text);
  p.SetFontBold(was);
  return width;
}

ListColumns LayOutColumns(print::PrinterSurface& p, const library::ListTable& list, double scale, bool bold) {
  ListColumns out;
  double x = Whole(p.ScaleLeft());
  for (const library::ListColumn& column : list.columns) {
    out.starts.push_back(x);
    out.shown.push_back(column.width > 0);
    x = Whole(x + scale * column.width);
  }
  const double bar = WidthIn(p, QStringLiteral("| "), bold), blank = WidthIn(p, QStringLiteral(" "), bold);
  double end = p.ScaleWidth() - 100 + blank;  // the closing bar's "|"
  out.rooms.assign(list.columns.size(), 0);
  for (std::size_t c = list.columns.size(); c-- > 0;) {
    if (!out.shown[c]) continue;
    out.rooms[c] = end - blank - out.starts[c] - bar;
    end = out.starts[c];
  }
  return out;
}

// The texts of a list row (or of the header) cut into the lines of their
// columns: at their line breaks, and where wider than their column at
// blanks (WrapJournalCell), measured in the font in force; the row is as
// tall as its column of most lines. A row whose first two texts are empty
// has no bar at its left edge, on any of its lines.
struct ListRowLines {
  std::vector<std::vector<QString>> columns;
  bool leftBar = true;
  int height = 1;
};

ListRowLines ListRow(print::PrinterSurface& p, const std::vector<QString>& row, const ListColumns& layout, bool bold) {
  const auto cell = [&row](std::size_t c) { return c < row.size() ? row[c] : QString(); };
  const auto measure = [&p, bold](const QString& s) { return WidthIn(p, s, bold); };
  ListRowLines lines;
  lines.leftBar = !cell(0).isEmpty() || !cell(1).isEmpty();
  const std::size_t columns = layout.starts.size();
  for (std::size_t c = 0; c < std::max<std::size_t>(columns, 1); ++c) {
    if (c < columns && !layout.shown[c]) {
      lines.columns.emplace_back();
      continue;
    }
    lines.columns.push_back(c < columns ? WrapJournalCell(cell(c), layout.rooms[c], measure)
                                        : print::TextLines(cell(c)));
    lines.height = std::max(lines.height, static_cast<int>(lines.columns.back().size()));
  }
  return lines;
}

// Line `k` of a row at `rowTop`: "| " and the column's line (nothing but
// the bar where the column's text has fewer lines) at each printed column's
// start, then the closing bar at W - 100.
void PrintListLine(print::PrinterSurface& p, const ListColumns& layout, const ListRowLines& lines, int k,
                   double rowTop) {
  const auto piece = [&](std::size_t c) {
    const std::vector<QString>& column = lines.columns[c];
    return static_cast<std::size_t>(k) < column.size() ? column[static_cast<std::size_t>(k)] : QString();
  };
  for (std::size_t c = 0; c < layout.starts.size(); ++c) {
    if (!layout.shown[c] || (c == 0 && !lines.leftBar)) continue;
    p.CurrentX = layout.starts[c];
    p.CurrentY = rowTop;
    p.Print(QStringLiteral("| ") + piece(c));
  }
  p.CurrentX = p.ScaleWidth() - 100;
  p.CurrentY = rowTop;
  p.Print(QStringLiteral(" |"));
}

// The header of PrintListView in the current font, its captions cut as
// the rows' texts are, from the row at `rowTop` down; every line of it ends
// with the closing bar.
void ListHeader(print::PrinterSurface& p, const library::ListTable& list, double scale, double rowTop) {
  std::vector<QString> captions;
  for (const library::ListColumn& column : list.columns) captions.push_back(column.caption);
  const ListColumns layout = LayOutColumns(p, list, scale, p.FontBold());
  ListRowLines header = ListRow(p, captions, layout, p.FontBold());
  header.leftBar = true;
  for (int k = 0; k < header.height; ++k) {
    PrintListLine(p, layout, header, k, rowTop);
    rowTop = p.CurrentY;
  }
}

// The height of a line in the current font with bold off; the bold state
// is left as it was.
double RegularLineHeight(print::PrinterSurface& p) {
  const bool bold = p.FontBold();
  p.SetFontBold(false);
  const double height = p.TextHeight();
  p.SetFontBold(bold);
  return height;
}

void LetEventsRun() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

void PrintListView(const library::ListTable& list, const QString& title) {
  print::PrinterSurface& p = print::Printer();
  const double width = p.ScaleWidth();
  // The title.
  p.SetFontBold(true);
  p.SetFontSize(14);
  BlankLine(p);
  p.CurrentX = width / 2 - p.TextWidth(QStringLiteral("-") + title + QStringLiteral("-")) / 2;
  p.Print(QStringLiteral(" - ") + title + QStringLiteral(" - "));
  BlankLine(p);

  // The header.
  const double scale = Scale(list, width);
  double x = Whole(p.ScaleLeft());
  p.CurrentX = x;
  p.SetFontSize(11);
  p.SetFontName(list.face);
  double rowTop = p.CurrentY;
  Rule(p, rowTop);
  ListHeader(p, list, scale, rowTop);
  rowTop = p.CurrentY;
  Rule(p, rowTop);

  // The rows. A row is as tall as its text of most lines (a line break
  // prints as one) and every line of it carries its column bars. Besides
  // the page check, a row whose lines would pass the bottom begins a new
  // page first, so that it prints whole under the page's number and header
  // (table_pages.h: a row taller than a page goes on over the next ones).
  const double unprintable = p.PaperHeight() - p.ScaleHeight();
  const double bottom = p.ScaleTop() + p.ScaleHeight();
  bool pageHoldsRow = false;
  const auto newPage = [&] {
    p.NewPage();
    const QString number = QStringLiteral("-%1-").arg(p.Page());
    p.CurrentX = width / 2 - p.TextWidth(number) / 2;
    p.Print(number);
    BlankLine(p);
    Rule(p, p.CurrentY);
    rowTop = p.CurrentY;
    p.SetFontBold(true);
    ListHeader(p, list, scale, rowTop);
    Rule(p, p.CurrentY);
    p.SetFontName(list.face);
    p.SetFontBold(false);
    rowTop = p.CurrentY;
    pageHoldsRow = false;
  };
  const ListColumns layout = LayOutColumns(p, list, scale, false);
  for (const std::vector<QString>& row : list.rows) {
    const ListRowLines lines = ListRow(p, row, layout, false);
    const double lineHeight = RegularLineHeight(p);
    if (rowTop + unprintable > p.ScaleHeight() ||
        RowBeginsNewPage(rowTop, lines.height, lineHeight, bottom - lineHeight, pageHoldsRow))
      newPage();
    p.SetFontBold(false);
    for (int k = 0; k < lines.height; ++k) {
      if (k > 0 && !RowFits(rowTop, 1, lineHeight, bottom - lineHeight)) {
        // A row taller than a page: the page closes under its last line.
        Rule(p, rowTop);
        newPage();
      }
      PrintListLine(p, layout, lines, k, rowTop);
      rowTop = p.CurrentY;
    }
    Rule(p, rowTop);
    pageHoldsRow = true;
    p.CurrentX = Whole(p.ScaleLeft());
  }
}

void PrintListDocument(const library::ListTable& list, const QString& title) {
  PrintDocument([&](print::PrinterSurface&) { PrintListView(list, title); });
}

std::vector<QString> WrapJournalCell(QString text, double columnWidth,
                                     const std::function<double(const QString&)>& width) {
  std::vector<QString> lines;
  CellLines cut(columnWidth, width);
  // Each line of the text begins a line of the column; a line too wide for
  // the column goes on in the lines after it.
  for (QString rest : print::TextLines(text)) {
    bool clipped = false;
    for (;;) {
      const CellLine line = cut.Next(rest);
      if (line.whole) {
        lines.push_back(rest);
        break;
      }
      if (line.length == 0) {  // not one character fits: the rest of the cell is clipped
        clipped = true;
        break;
      }
      lines.push_back(rest.left(line.length));
      rest = rest.mid(line.length);
    }
    if (clipped) break;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

namespace {

// The journal's document, drawn on `p`; every failure is passed on.
void DrawJournal(print::PrinterSurface& p, const library::ListTable& list,
                 const std::vector<library::ConditionRow>& conditions) {
  const QString title = QStringLiteral("Журнал администратора");
  const std::size_t n = list.columns.size();
  double left = 0, top = 0, width = 0, height = 0;

  // Page set-up and title.
  p.SetDrawWidth(2);
  p.SetPaperSize(print::kPaperA4);
  p.SetOrientation(print::kLandscape);
  left = p.ScaleLeft();
  top = p.ScaleTop();
  width = p.ScaleWidth();
  height = p.ScaleHeight();
  p.CurrentX = width / 2 - p.TextWidth(title) / 2;
  p.SetFontBold(true);
  const double size = p.FontSize();
  p.SetFontSize(18);
  p.Print(title);
  p.SetFontSize(size);
  BlankLine(p);
  p.SetFontBold(false);
  Rule(p, p.CurrentY);
  p.CurrentX = left;
  BlankLine(p);
  p.SetFontBold(true);
  p.SetFontSize(8);
  double rowTop = p.CurrentY;

  // The conditions area: a row prints what its key's length calls for; a
  // sub-item the row lacks prints nothing.
  for (const library::ConditionRow& row : conditions) {
    const auto sub = [&row](std::size_t i) -> const QString* {
      return i >= 1 && i <= row.subItems.size() ? &row.subItems[i - 1] : nullptr;
    };
    const qsizetype keyLength = row.key.size();
    if (keyLength == 1) {
      rowTop = p.CurrentY;
      p.CurrentX = width * 0.005;
      p.SetFontBold(true);
      if (row.key != QStringLiteral("X")) p.Print(row.text + QStringLiteral(" :"));
      p.SetFontBold(false);
      p.CurrentY = rowTop;
      p.CurrentX = width * 0.2;
      if (const QString* s = sub(1)) p.Print(*s);
    } else if (keyLength == 4 && sub(3) && *sub(3) == QStringLiteral("1")) {
      p.CurrentY = rowTop;
      p.CurrentX = width * 0.2;
      if (const QString* s = sub(1)) p.Print(*s);
      rowTop = p.CurrentY;
    } else if (keyLength > 4) {
      p.CurrentY = rowTop;
      p.CurrentX = width * 0.2;
      if (const QString* s = sub(2)) p.Print(*s);
      rowTop = p.CurrentY;
    }
  }
  Rule(p, p.CurrentY);
  LetEventsRun();

  // The rows into the lines of the grid, every row of the list; nothing is
  // drawn yet.
  std::vector<double> columnWidth(n);
  for (std::size_t j = 0; j < n; ++j) columnWidth[j] = list.width > 0 ? list.columns[j].width / list.width * width : 0;
  LineGrid grid(n);
  const auto measure = [&p](const QString& s) { return p.TextWidth(s); };
  int last = 0;  // the highest line reached so far
  for (const std::vector<QString>& row : list.rows) {
    const int first = last + 1;
    last = first;
    for (std::size_t j = 0; j < n; ++j) {
      const QString text = j < row.size() ? row[j] : QString();
      const std::vector<QString> pieces = WrapJournalCell(text, columnWidth[j], measure);
      for (std::size_t k = 0; k < pieces.size(); ++k) grid.Put(j, first + static_cast<int>(k), pieces[k]);
      last = std::max(last, first + static_cast<int>(pieces.size()) - 1);
    }
    grid.Mark(last, '1');
  }
  grid.Mark(last, '2');

  // The header row; it goes to a new page with its first row when that row
  // would not fit under it (table_pages.h).
  const double lastTop = top + height - 250;
  const double lineHeight = RegularLineHeight(p);
  const auto rowEnd = [&grid](int first) { return grid.RowEnd(first); };
  const bool anyRow = grid.MarkOf(0) == '\0';
  double x = 0;
  if (rowTop > top + height - 750 ||
      (anyRow && rowTop > 250 && !RowFits(rowTop + lineHeight, rowEnd(1), lineHeight, lastTop))) {
    p.NewPage();
    rowTop = 250;
    p.CurrentY = 250;
  }
  for (std::size_t j = 0; j < n; ++j) {
    p.CurrentX = x;
    p.CurrentY = rowTop;
    p.Print(list.columns[j].caption + QStringLiteral("|"));
    x = Whole(x + columnWidth[j]);
  }
  Rule(p, p.CurrentY);
  p.SetFontBold(false);
  p.CurrentY = rowTop;
  LetEventsRun();

  // The lines. Line 0 shares the header's row and closes it. A row that
  // would not fit in the room left begins a new page (table_pages.h). The
  // last line carries the table's end mark.
  bool pageHoldsRow = false;
  for (int i = 0; i < grid.Lines(); ++i) {
    const bool rowStarts = i == 1 || (i > 1 && grid.MarkOf(i - 1) == '1');
    if (rowTop > lastTop ||
        (rowStarts && RowBeginsNewPage(rowTop, rowEnd(i) - i + 1, lineHeight, lastTop, pageHoldsRow))) {
      Rule(p, p.CurrentY);
      p.NewPage();
      rowTop = 250;
      p.CurrentY = 250;
      Rule(p, 250);
      pageHoldsRow = false;
    }
    for (std::size_t j = 0; j < n; ++j) {
      p.CurrentX = x;
      p.CurrentY = rowTop;
      const QString piece = grid.Cell(j, i);
      p.Print(piece + QStringLiteral("|"));
      x = Whole(x + columnWidth[j]);
    }
    p.CurrentY = rowTop;
    p.CurrentX = width - 100;
    p.Print(QStringLiteral("|"));
    const char mark = grid.MarkOf(i);
    if (mark == '1' || mark == '2') Rule(p, p.CurrentY);
    if (mark == '2') break;
    if (i > 0) pageHoldsRow = true;
    x = Whole(left);
    rowTop = p.CurrentY;
  }
}

}  // namespace

void PrintJournal(const library::ListTable& list, const std::vector<library::ConditionRow>& conditions) {
  PrintDocument([&](print::PrinterSurface& p) { DrawJournal(p, list, conditions); }, true);
}

void PrintJournal(const library::ListTable& list) {
  // Reading the conditions opens the journal window when it is not open; the
  // window that printed stays in front of it.
  PrintingWindow printing;
  PrintJournal(list, library::JournalConditionRows());
}

void RegisterListPrinters() {
  library::SetListPrinting(
      {.printDocument = [](const library::ListTable& list, const QString& title) { PrintListDocument(list, title); },
       .printJournal = [](const library::ListTable& list) { PrintJournal(list); }});
}

}  // namespace vx::reports
