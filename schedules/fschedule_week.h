#pragma once
// FScheduleWeek, "Недельное расписание": the seven weekly templates of a
// panel's schedule image, each three intervals for each day of the week,
// listed as 21 rows (row r: day (r - 1) div 3 + 1, interval (r - 1) mod 3 + 1).
#include <QComboBox>
#include <QLabel>

#include "schedules/schedule_editor.h"

namespace vx::schedules {

class FScheduleWeek : public ScheduleEditor {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FScheduleWeek";
  static constexpr double kWidth = 7545;
  static constexpr double kHeight = 6600;

  FScheduleWeek();

  QLabel* Label2;
  QComboBox* CBNumber;

  // A template chosen in CBNumber: its 21 rows are listed, and the row of
  // the same number is selected and shown in the fields.
  void CBNumber_Click();

 protected:
  void Open() override;
  void FillIntervalRows() override;
};

}  // namespace vx::schedules
