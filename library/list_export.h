#pragma once
// ExportListView: saves a list view (its column headers, rows and sub-items)
// as a semicolon-separated text or as an HTML page with one table, in
// CP1251 with CR LF after every line, for the journal window and the
// device's event-log window (it lives here so that every feature reaches it).
//
// The conditions, a second list whose row texts describe the selection that
// produced the list, are written ahead of the table when given.
//
// CSV: the condition texts, one per line, and an empty line; the title; the
// headers, each followed by ";"; one line per row, every cell followed by
// ";". HTML: <html>, a head that declares the code page (<meta
// charset="windows-1251">) and holds the title, … <table …>, the conditions (a bold row as
// "<b>text</b><br>", any other as "&nbsp&nbsp<i>text</i><br>"), the header
// row, one line per row (an empty cell as "&nbsp"), </table></body></html>.
// Texts are written as the list shows them, without quoting or escaping.
#include <QString>
#include <string>

#include "model/progress.h"

namespace vx::ui {
class FileDialog;
class ListView;
}  // namespace vx::ui

namespace vx::library {

// The file's text (UTF-8; CR LF line ends) of each form.
std::string ListExportCsv(const ui::ListView& list, const QString& title, const ui::ListView* conditions);
std::string ListExportHtml(const ui::ListView& list, const QString& title, const ui::ListView* conditions);

// The dialog's filter: entry 1 the CSV form, entry 2 the HTML form.
inline constexpr char kListExportFilter[] = "Текстовый файл с разделителями|*.csv|HTML (*.htm,*.html)|*.htm;*.html";
// The dialog's title.
inline constexpr char kListExportDialogTitle[] = "Сохранить в файл";

// Asks for the file in `dialog` (its title, the filter and an empty name; the form is
// the filter entry selected when it closes, whatever the name's extension),
// then writes it with `progress` showing "Пожалуйста, подождите. Идет запись
// в файл...". The file is written beside its place under another name,
// checked on the disk and renamed over it only when complete
// (app::SaveWholeFile), so a failure never leaves a half file in place of an
// earlier one; a failure is shown in a message box with its reason in
// Russian ("Недостаточно места на диске." …). Returns
// true when a file was written; false when the dialog was cancelled or the
// file could not be written.
bool ExportListView(const ui::ListView& list, const QString& title, const ui::ListView* conditions,
                    ui::FileDialog& dialog, model::Progress& progress);

}  // namespace vx::library
