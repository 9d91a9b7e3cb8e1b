#pragma once
// FScheduleHolyday, "Праздничное расписание": the holiday record of a
// panel's schedule image: three intervals that hold on each of up to 28
// holiday dates.
#include <QComboBox>
#include <QGroupBox>

#include "schedules/schedule_editor.h"

namespace vx::schedules {

class FScheduleHolyday : public ScheduleEditor {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FScheduleHolyday";
  static constexpr double kWidth = 7560;
  static constexpr double kHeight = 8100;

  FScheduleHolyday();

  QGroupBox* FrameDates;
  ui::ListView* LVDate;
  QComboBox* CBD;
  QComboBox* CBM;
  QComboBox* CBY;

  // A holiday date row chosen (CurrentScheduleRecord is its number).
  void LVDate_Click();
  void DateList_Click(QComboBox* list);

  // "Дата" of holiday date n (1..28).
  QString HolidayDateText(int date) const;

 protected:
  void Open() override;
  int IntervalRecord() const override { return 1; }
  void FillIntervalRows() override;

 private:
  void FillDateLists();
};

}  // namespace vx::schedules
