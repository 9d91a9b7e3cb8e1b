/*
 * Builds the weekly editor: a chooser of seven templates (item data 1..7) and the interval list
 * LV, which shows a template's 21 rows. Choosing a template sets CurrentScheduleRecord, relists
 * its rows and selects the row number selected before. That row's interval is then shown in the
 * fields, which are centred in FrameType.
 */
#include "schedules/fschedule_week.h"

#include <QGroupBox>
#include <algorithm>

#include "platform/ui/list_view.h"
#include "platform/ui/twips.h"

namespace vx::schedules {

FScheduleWeek::FScheduleWeek()
    : ScheduleEditor(ScheduleSectionKind::Weekly, QStringLiteral("Недельное расписание"), kWidth, kHeight) {
  setObjectName(QString::fromUtf8(kFormName));
  Label2 = new QLabel(QStringLiteral("Номер шаблона расписания"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(ui::TwipsToRect(180, 165, 2700, 300));
  CBNumber = new QComboBox(this);
  CBNumber->setObjectName(QStringLiteral("CBNumber"));
  CBNumber->setGeometry(ui::TwipsToRect(2940, 120, 1000, 330));
  for (int t = 1; t <= 7; ++t) CBNumber->addItem(QString::number(t), t);
  // Nothing is chosen until Open picks template 1.
  CBNumber->setCurrentIndex(-1);
  connect(CBNumber, &QComboBox::activated, this, [this] { CBNumber_Click(); });

  FrameExtention =
      ScheduleFrame(this, "FrameExtention", QStringLiteral("Разрешенные интервалы"), 120, 540, 7185, 4260, true);
  LV->setParent(FrameExtention);
  LV->setGeometry(ui::TwipsToRect(120, 300, 6945, 3840));
  FrameType = ScheduleFrame(this, "FrameType", QString(), 120, 4860, 7185, 720, false);
  FrameType->setEnabled(false);
  PlaceIntervalFields(FrameType, 7185 / 2.0, 180);
  PlaceButtons(5700);
}

void FScheduleWeek::Open() {
  CBNumber->setCurrentIndex(0);
  // FormLoad has reset SelectedIntervalRow to 0, so both this call and SelectFirstInterval land on
  // row 1.
  CBNumber_Click();
  SelectFirstInterval();
}

void FScheduleWeek::CBNumber_Click() {
  if (CBNumber->currentIndex() < 0) return;
  // The template number is the index plus one.
  CurrentScheduleRecord = CBNumber->currentIndex() + 1;
  FillIntervalRows();
  // The same row of the template now chosen is selected and shown: edits go
  // into this template's row, with its own interval in the fields.
  if (ui::ListItem* row = LV->Item(std::max(SelectedIntervalRow, 1) - 1)) {
    LV->SetSelectedItem(row);
    LV_Click();
  }
}

void FScheduleWeek::FillIntervalRows() {
  LV->ClearItems();
  LV->ClearColumns();
  LV->AddColumn(QStringLiteral("№"), 15);
  LV->AddColumn(QStringLiteral("День"), 35);
  LV->AddColumn(QStringLiteral("Действие"), 0);
  LV->AddColumn(QStringLiteral("Начало"), 24);
  LV->AddColumn(QStringLiteral("Конец"), 24);
  LV->AddColumn(QString(), 0);
  // Row r reads bytes 4r−3..4r. Row 21 starts at byte 81, the third interval of day 7.
  for (int row = 1; row <= 21; ++row) {
    ui::ListItem* item = LV->AddItem(QString::number(row));
    item->SetSubItem(1, DayOfWeekTitle(WeeklyRowDay(row)));
    SetIntervalCells(row, RowFirstByte(row));
  }
}

}  // namespace vx::schedules
