#pragma once
// FFind: the search window of the main window's Поиск menu. For one class
// (site, panel, partition, employee, division, executive device) it lists
// every record across all sites; a click on a column header orders the list
// by that column (read again from the database), a click on a row opens the
// record's site in the main tree and selects the record's node there.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "core/command_registry.h"
#include "platform/ui/window_registry.h"

class QPushButton;

namespace vx::ui {
class ListView;
class ListItem;
}  // namespace vx::ui

namespace vx::tree {

class FFind : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FFind";

  FFind();

  ui::ListView* LV;
  QPushButton* bClose;
  // The class being searched, taken from CurrentClassId when it loads.
  int SearchClass = 0;
  // The sort column the list was last filled with (1-based).
  int SortColumn = 1;

  void FormLoad() override;
  // A header click (column numbered from 0, as the list numbers them).
  void LV_ColumnClick(int column);
  void LV_ItemClick(ui::ListItem* item);
  void bClose_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill(int sortColumn);
};

// Fills a list from a list query ("{" SQL "}" widths): one column per width
// headed by the query's field of that place, one row per record (text
// field 0, sub-items the further fields; Null empty; CR LF pairs taken
// out). The query runs on LocalBase as it stands.
void FillListFromQuery(ui::ListView& list, const std::string& listQuery);

// Expands the nodes that lead to a found record in the main tree and
// selects its node; every step that fails is skipped. The tree window is
// disabled meanwhile and FormLoading set; both are back afterwards.
void GoToSearchHit(int searchClass, std::int32_t recordId);

// The Поиск command of one class: closes the child windows, unloads a
// search window and a choice window that are open, sets CurrentClassId and
// loads and shows FFind. Errors are ignored.
void OpenSearchWindow(int searchClass);

// Registers the Поиск commands MFind(1, 2, 3, 9, 18, 24), each opening the
// search window of its class.
void RegisterSearchCommands(core::CommandRegistry& commands);

}  // namespace vx::tree
