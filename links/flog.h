#pragma once
// FLog "Журнал событий": the events read from a panel's log, one row each,
// oldest first. "Обновить" empties the list and reads the selected panel's
// log again (the main window's command "Журнал событий"), once the exchange
// under way, if any, is over: a reading under way is ended for it as its
// cancel ends it, the window kept; while another exchange runs it is
// refused and the list stays as shown; "Печать" prints the list and
// "Сохранить" saves it to a file (actions a test may replace; disabled while
// the list is empty); "Закрыть" closes the window, and ends a reading under
// way as its cancel does.
#include <QWidget>

#include "links/log_events.h"
#include "platform/ui/window_registry.h"

class QPushButton;

namespace vx::ui {
class ListView;
}

namespace vx::links {

class PanelLink;

class FLog : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FLog";
  FLog();

  ui::ListView* LV;
  QPushButton* bRefresh;
  QPushButton* bPrint;
  QPushButton* bExport;
  QPushButton* bClose;

  // The link whose reading the window shows (unset: the program's link).
  void SetLink(PanelLink* link) { link_ = link; }

  void FormLoad() override;
  void FormUnload() override;
  // Enables "Печать" and "Сохранить" when the list has rows (and their
  // actions are installed).
  void SetCommandButton();
  // Sets the columns' headers and widths for a panel type.
  void SetColumns(int panelType);
  void AddRow(const LogRow& row);
  void bRefresh_Click();
  void bPrint_Click();
  void bExport_Click();
  void bClose_Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceControls();
  PanelLink* link_ = nullptr;
};

// The log window, loaded (and shown) when it is not.
FLog* LogWindow();

}  // namespace vx::links
