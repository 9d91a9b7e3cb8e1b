#pragma once
// FDiapason "Диапазон выборки": the period of a panel's log to read. The
// reading presets the two pickers with the dates of the oldest and the
// newest event; "Прочитать" starts the search for the chosen period (its
// bar moves as the search goes). Its end, however it comes ("Отменить",
// Escape, the close of its window), ends the reading; the reading's end
// closes it. While loaded it keeps a share of the main window's lock.
#include <QWidget>

#include "library/window_lock.h"
#include "platform/ui/window_registry.h"

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vx::links {

class PanelLink;

class FDiapason : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FDiapason";
  FDiapason();

  QGroupBox* Frame1;
  QDateTimeEdit* DTPFirst;
  QDateTimeEdit* DTPLast;
  QLabel* Label1;
  QProgressBar* PB;
  QPushButton* bApply;
  QPushButton* bCancel;

  // The reading the window belongs to.
  void SetLink(PanelLink* link) { link_ = link; }
  // The pickers as OLE dates, and back (seconds dropped: the pickers show
  // minutes).
  void SetDates(double first, double last);
  double First() const;
  double Last() const;

  void FormLoad() override;
  void FormUnload() override;
  void bApply_Click();
  void bCancel_Click();

 private:
  PanelLink* link_ = nullptr;
  library::MainWindowHold lock_;
};

}  // namespace vx::links
