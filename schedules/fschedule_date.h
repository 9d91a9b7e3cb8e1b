#pragma once
// FScheduleDate, "Расписание на дату": the 31 dated records of a panel's
// schedule image, each three intervals and a date whose year, month and day
// may each be "any". The record chooser shows each record as
// "№2  -  8 Марта 2016".
#include <QComboBox>
#include <QGroupBox>

#include "schedules/schedule_editor.h"

namespace vx::schedules {

// The chooser's text of dated record n.
QString DatedRecordCaption(const ScheduleSection& section, int record);

class FScheduleDate : public ScheduleEditor {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FScheduleDate";
  static constexpr double kWidth = 7560;
  static constexpr double kHeight = 5265;

  FScheduleDate();

  QGroupBox* FrameNumber;
  QComboBox* CBNumber;
  QGroupBox* FrameData;
  QComboBox* CBD;
  QComboBox* CBM;
  QComboBox* CBY;

  void CBNumber_Click();
  // A day, month or year chosen for the current record.
  void DateList_Click(QComboBox* list);

 protected:
  void Open() override;
  void FillIntervalRows() override;
  void AfterIntervalApplied() override;

 private:
  void FillDateLists();
};

}  // namespace vx::schedules
