/*
 * Turns a list view into the text of a CSV or HTML file and saves it. ListExportCsv and
 * ListExportHtml each build the whole file as UTF-8 from the list's headers, its item texts and
 * the optional condition list. ExportListView asks for the path in the given file dialog and picks
 * the form from the selected filter entry. It then converts the text to CP1251 in one piece and
 * hands it to app::SaveWholeFile, showing progress around the work.
 */
#include "library/list_export.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>

#include "platform/app/save_file.h"
#include "platform/text/cp1251.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"

namespace vx::library {

namespace {

constexpr char kCrLf[] = "\r\n";

// toStdString yields UTF-8; the conversion to the code page is done once, on the finished text.
std::string U8(const QString& s) { return s.toStdString(); }

// The texts of a row: column 0 and the sub-items up to the last column.
std::vector<std::string> Cells(const ui::ListView& list, const ui::ListItem& item) {
  std::vector<std::string> cells;
  // Each row has at least one cell, so a list with no columns still writes each item's own text,
  // even though its header line is then empty.
  const int columns = std::max(list.ColumnCount(), 1);
  for (int j = 0; j < columns; ++j) cells.push_back(U8(item.SubItem(j)));
  return cells;
}

}  // namespace

std::string ListExportCsv(const ui::ListView& list, const QString& title, const ui::ListView* conditions) {
  std::string out;
  if (conditions) {
    for (const ui::ListItem* c : conditions->Items()) out += U8(c->Text()) + kCrLf;
    out += kCrLf;
  }
  out += U8(title) + kCrLf;
  // The header line gets no line end here. Each row starts with one, and the last CR LF follows
  // the loop, so a list with no rows ends right after its header.
  for (int j = 0; j < list.ColumnCount(); ++j) out += U8(list.ColumnText(j)) + ";";
  for (const ui::ListItem* item : list.Items()) {
    out += kCrLf;
    for (const std::string& cell : Cells(list, *item)) out += cell + ";";
  }
  out += kCrLf;
  return out;
}

std::string ListExportHtml(const ui::ListView& list, const QString& title, const ui::ListView* conditions) {
  const std::string t = U8(title);
  std::string out;
  auto line = [&out](const std::string& text) { out += text + kCrLf; };
  line("<html>");
  line("<head>");
  // The file is in the Windows code page: a browser that is not told reads
  // it in its own default and garbles the Cyrillic.
  line("<meta charset=\"windows-1251\">");
  line("<title>" + t + "</title>");
  line("</head>");
  line("<body>");
  line("<h3 align=center>" + t + "</h3>");
  line("<table border=1 width=100% cellpadding=2 cellspacing=0 align=center>");
  if (conditions) {
    for (const ui::ListItem* c : conditions->Items()) {
      // Bold condition rows are written as headings; the others are indented by two non-breaking
      // spaces and set in italics.
      if (c->Bold())
        line("<b>" + U8(c->Text()) + "</b><br>");
      else
        line("&nbsp&nbsp<i>" + U8(c->Text()) + "</i><br>");
    }
  }
  std::string header = "<tr align=center>";
  for (int j = 0; j < list.ColumnCount(); ++j) header += "<td>" + U8(list.ColumnText(j)) + "</td>";
  line(header + "</tr>");
  for (const ui::ListItem* item : list.Items()) {
    std::string row = "<tr>";
    // An empty cell becomes a non-breaking space, so that no cell is written without content.
    for (const std::string& cell : Cells(list, *item)) row += "<td>" + (cell.empty() ? "&nbsp" : cell) + "</td>";
    line(row + "</tr>");
  }
  line("</table>");
  line("</body>");
  line("</html>");
  return out;
}

bool ExportListView(const ui::ListView& list, const QString& title, const ui::ListView* conditions,
                    ui::FileDialog& dialog, model::Progress& progress) {
  // The shared dialog keeps the title of whichever command used it last.
  dialog.SetDialogTitle(QString::fromUtf8(kListExportDialogTitle));
  dialog.SetFilter(QString::fromUtf8(kListExportFilter));
  dialog.SetFileName(QString());
  dialog.ShowSave();
  const QString path = dialog.FileName();
  // An empty name means the dialog was cancelled, so nothing is written and no message is shown.
  if (path.isEmpty()) return false;

  // The bar is given Count + 1 steps, while only Count steps are taken below; Finish then closes
  // it.
  progress.Start(list.Count() + 1, "Пожалуйста, подождите. Идет запись в файл...");
  // Lets the progress window draw before the text is built.
  QCoreApplication::processEvents();
  // Entry 2 of kListExportFilter is the HTML form; entry 1, or any other entry, gives CSV.
  const bool html = dialog.FilterIndex() == 2;
  std::string text;
  if (html) {
    text = ListExportHtml(list, title, conditions);
  } else {
    text = ListExportCsv(list, title, conditions);
  }
  // The steps are taken after the whole text has been built, not while each row is written.
  for (int i = 0; i < list.Count(); ++i) progress.Step();
  const std::string bytes = text::Utf8ToCp1251(text);

  QString why;
  const bool ok = app::SaveWholeFile(path.toStdString(), bytes, &why);
  progress.Finish();
  QCoreApplication::processEvents();
  if (!ok) {
    // The reason comes from SaveWholeFile, and the path is shown with the platform's own
    // separators.
    ui::MsgBox(QStringLiteral("Файл не сохранен: ") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n") + why,
               ui::vbExclamation);
  }
  return ok;
}

}  // namespace vx::library
