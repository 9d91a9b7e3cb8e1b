#include "reports/recordset_table.h"

#include <QCoreApplication>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "platform/print/printer_surface.h"
#include "reports/cell_lines.h"
#include "reports/line_grid.h"
#include "reports/table_pages.h"

namespace vx::reports {

namespace {

// A line index past the table's last line.
[[noreturn]] void OutOfRange() { throw std::out_of_range("Индекс выходит за пределы допустимого диапазона"); }

// The nearest whole twip, a half going to the even neighbour.
double Whole(double x) { return std::nearbyint(x); }

QString CellText(const db::Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }

}  // namespace

std::vector<QString> SplitCellText(QString text, double columnWidth,
                                   const std::function<double(const QString&)>& width) {
  std::vector<QString> lines;
  CellLines cut(columnWidth, width);
  // Each line of the text begins a line of the column.
  for (QString rest : print::TextLines(text)) {
    for (;;) {
      const CellLine line = cut.Next(rest);
      if (line.whole) {
        lines.push_back(rest);
        break;
      }
      if (line.length == 0) OutOfRange();  // not one character fits: no cut ever ends
      lines.push_back(rest.left(line.length));
      rest = rest.mid(line.length);
    }
  }
  return lines;
}

void PrintRecordsetTable(const QString& title, db::Recordset& records, std::span<const std::uint8_t> widths) {
  print::PrinterSurface& p = print::Printer();
  const double left = p.ScaleLeft(), top = p.ScaleTop(), width = p.ScaleWidth(), height = p.ScaleHeight();
  const int fields = records.FieldCount();
  // Column widths in single precision, as wide as their share of W.
  auto column = [&](int i) -> double {
    if (static_cast<std::size_t>(i) >= widths.size()) OutOfRange();
    return static_cast<float>(width * widths[static_cast<std::size_t>(i)] / 100.0);
  };
  auto rule = [&](double y) { p.Line(left, y, left + width, y); };
  const auto measure = [&p](const QString& s) { return p.TextWidth(s); };

  // The records into lines; nothing is drawn yet. A failure here is passed
  // on once the title and the top rule stand.
  p.SetFontSize(9);
  p.SetFontBold(true);
  LineGrid grid(static_cast<std::size_t>(fields));
  int last = 0;
  bool anyRecord = false;
  std::exception_ptr failed;
  try {
    while (!records.Eof()) {
      const int first = last + 1;
      last = first;
      for (int i = 0; i < fields; ++i) {
        const double c = column(i);
        const std::vector<QString> pieces = SplitCellText(CellText(records[i]), c, measure);
        for (std::size_t k = 0; k < pieces.size(); ++k)
          grid.Put(static_cast<std::size_t>(i), first + static_cast<int>(k), pieces[k]);
        last = std::max(last, first + static_cast<int>(pieces.size()) - 1);
      }
      grid.Mark(last, '1');
      anyRecord = true;
      records.MoveNext();
    }
    grid.Mark(anyRecord ? last : 0, '2');
  } catch (const std::exception&) {
    failed = std::current_exception();
  }
  p.SetFontBold(false);
  const double lineHeight = p.TextHeight();

  // The title. It goes to a new page with the header and the first record
  // when they would not fit under it (table_pages.h), so that it never
  // stands alone at a page's foot; a title at a page's top stays.
  const double lastTop = top + height - 250;
  p.SetFontBold(true);
  p.SetFontSize(12);
  const double titleTop = p.CurrentY, titleHeight = p.TextHeight() * (title.isEmpty() ? 1 : 3);
  const auto headerGoesOver = [&](double headerTop) {
    return headerTop > top + height - 750 ||
           (anyRecord && !RowFits(headerTop + lineHeight, grid.RowEnd(1), lineHeight, lastTop));
  };
  if (!failed && titleTop > 250 && headerGoesOver(titleTop + titleHeight)) {
    p.NewPage();
    p.CurrentY = 250;
  }
  p.Print(QStringLiteral(" "));
  if (!title.isEmpty()) {
    p.CurrentX = width / 2 - p.TextWidth(QStringLiteral("-") + title + QStringLiteral("-")) / 2;
    p.Print(QStringLiteral(" - ") + title + QStringLiteral(" - "));
    p.Print(QStringLiteral(" "));
  }
  double tableTop = p.CurrentY;
  double x = Whole(left);
  p.CurrentX = x;
  p.SetFontSize(9);
  p.SetFontBold(true);
  rule(tableTop);
  if (failed) std::rethrow_exception(failed);

  // The header, under its title.
  const std::vector<db::FieldInfo>& info = records.Fields();
  for (int i = 0; i < fields; ++i) {
    p.CurrentX = x;
    p.CurrentY = tableTop;
    p.Print(QStringLiteral("|") + QString::fromStdString(info[static_cast<std::size_t>(i)].name));
    x = Whole(x + column(i));
  }
  rule(p.CurrentY);
  p.SetFontBold(false);
  p.CurrentY = tableTop;
  if (QCoreApplication::instance()) QCoreApplication::processEvents();

  // The body. Line 0 is the header's own line: its empty cells go on
  // from where the header ended, and its closing bar closes the header. A
  // record that would not fit in the room left begins a new page
  // (table_pages.h). The last line carries the table's end mark.
  double rowTop = tableTop;
  bool pageHoldsRecord = false;
  for (int n = 0; n < grid.Lines(); ++n) {
    const bool recordStarts = n == 1 || (n > 1 && grid.MarkOf(n - 1) == '1');
    if (rowTop > lastTop ||
        (recordStarts && RowBeginsNewPage(rowTop, grid.RowEnd(n) - n + 1, lineHeight, lastTop, pageHoldsRecord))) {
      rule(p.CurrentY);
      p.NewPage();
      rowTop = 250;
      p.CurrentY = 250;
      rule(250);
      pageHoldsRecord = false;
    }
    for (int i = 0; i < fields; ++i) {
      p.CurrentX = x;
      p.CurrentY = rowTop;
      p.Print(QStringLiteral("|") + grid.Cell(static_cast<std::size_t>(i), n));
      x = Whole(x + column(i));
    }
    p.CurrentY = rowTop;
    p.CurrentX = width - 100;
    p.Print(QStringLiteral("|"));
    const char mark = grid.MarkOf(n);
    if (mark == '1' || mark == '2') rule(p.CurrentY);
    if (mark == '2') return;
    if (n > 0) pageHoldsRecord = true;
    x = Whole(left);
    rowTop = p.CurrentY;
  }
}

}  // namespace vx::reports
