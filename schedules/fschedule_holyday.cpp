/*
 * Builds the holiday-schedule editor, whose section is one record: 28 date rows in LVDate, three
 * date lists below them, and the three intervals in LV. IntervalRecord is fixed at 1, so interval
 * edits land in record 1 and hold for every date. Choosing a date row sets CurrentScheduleRecord
 * to that date's number, which here is not a record number, and refills the date lists from its
 * three bytes. A date entry chosen writes its byte back into record 1 and renews that row's text.
 */
#include "schedules/fschedule_holyday.h"

#include "core/shared_state.h"
#include "platform/ui/list_view.h"
#include "platform/ui/twips.h"
#include "schedules/date_lists.h"

namespace vx::schedules {

// The interval fields sit inside FrameExtention below LV. No FrameType is made, so LV_Click has
// nothing to enable.
FScheduleHolyday::FScheduleHolyday()
    : ScheduleEditor(ScheduleSectionKind::Holiday, QStringLiteral("Праздничное расписание"), kWidth, kHeight) {
  setObjectName(QString::fromUtf8(kFormName));
  const QFont plain = PlainFont();
  FrameDates = ScheduleFrame(this, "FrameDates", QStringLiteral("Праздничные даты"), 120, 60, 7200, 4500, true);
  LVDate = new ui::ListView(FrameDates);
  LVDate->setObjectName(QStringLiteral("LVDate"));
  LVDate->setRootIsDecorated(false);
  LVDate->setGeometry(ui::TwipsToRect(120, 300, 6960, 3600));
  LVDate->setFont(plain);
  CBD = new QComboBox(FrameDates);
  CBD->setObjectName(QStringLiteral("CBD"));
  CBD->setGeometry(ui::TwipsToRect(120, 4020, 1200, 330));
  CBM = new QComboBox(FrameDates);
  CBM->setObjectName(QStringLiteral("CBM"));
  CBM->setGeometry(ui::TwipsToRect(1440, 4020, 2040, 330));
  CBY = new QComboBox(FrameDates);
  CBY->setObjectName(QStringLiteral("CBY"));
  CBY->setGeometry(ui::TwipsToRect(3600, 4020, 1200, 330));
  for (QComboBox* list : {CBD, CBM, CBY}) list->setFont(plain);

  FrameExtention =
      ScheduleFrame(this, "FrameExtention", QStringLiteral("Разрешенные интервалы"), 120, 4620, 7200, 2400, true);
  LV->setParent(FrameExtention);
  LV->setGeometry(ui::TwipsToRect(120, 300, 6960, 1380));
  PlaceIntervalFields(FrameExtention, 3600, 1830);
  PlaceButtons(7140);

  connect(LVDate, &ui::ListView::ItemClick, this, [this](ui::ListItem*) { LVDate_Click(); });
  for (QComboBox* list : {CBD, CBM, CBY})
    connect(list, &QComboBox::activated, this, [this, list] { DateList_Click(list); });
}

// The bytes of date n start at y = 3n + 10. Date 1 uses bytes 13..15 and date 28 uses bytes
// 94..96, all after the intervals' 12 bytes.
QString FScheduleHolyday::HolidayDateText(int date) const {
  const int y = HolidayYearByte(date);
  return ScheduleDateText(section_.Byte(1, y), section_.Byte(1, y + 1), section_.Byte(1, y + 2));
}

void FScheduleHolyday::Open() {
  LVDate->ClearItems();
  LVDate->ClearColumns();
  LVDate->AddColumn(QStringLiteral("Номер"), 20);
  LVDate->AddColumn(QStringLiteral("Дата"), 75);
  // Row n−1 holds date n; LVDate_Click and DateList_Click rely on that mapping.
  for (int date = 1; date <= kHolidayDates; ++date)
    LVDate->AddItem(QString::number(date))->SetSubItem(1, HolidayDateText(date));
  LVDate->SetSelectedItem(LVDate->Item(0));
  // LV has no rows yet, so the LV_Click inside LVDate_Click finds no selection and returns. The
  // intervals are listed and shown by the next two calls.
  LVDate_Click();
  FillIntervalRows();
  SelectFirstInterval();
}

void FScheduleHolyday::LVDate_Click() {
  ui::ListItem* item = LVDate->SelectedItem();
  if (core::Shared().FormLoading || !item) return;
  // Here CurrentScheduleRecord is the date number 1..28, not a section record.
  CurrentScheduleRecord = item->Index() + 1;
  FillDateLists();
  // The intervals are the record's whatever the date: the selected one is
  // shown again, anything half typed in its fields dropped.
  LV_Click();
}

void FScheduleHolyday::FillDateLists() {
  const int y = HolidayYearByte(CurrentScheduleRecord);
  FillDateListEntries({CBD, CBM, CBY}, section_.Byte(1, y), section_.Byte(1, y + 1), section_.Byte(1, y + 2));
  // Each entry the lists stand on counts as chosen (its byte written back,
  // the row's text renewed, OK and Apply enabled).
  for (QComboBox* list : {CBD, CBM, CBY})
    if (list->currentIndex() >= 0) DateList_Click(list);
}

void FScheduleHolyday::DateList_Click(QComboBox* list) {
  if (core::Shared().FormLoading || list->currentIndex() < 0 || CurrentScheduleRecord < 1) return;
  const int y = HolidayYearByte(CurrentScheduleRecord);
  // For date 2, y is 16: CBY writes byte 16, CBM 17 and CBD 18, all in record 1.
  const int byte = list == CBY ? y : list == CBM ? y + 1 : y + 2;
  section_.SetByte(1, byte, static_cast<std::uint8_t>(list->currentData().toInt()));
  // The row index is the date number less one; a missing row is skipped and only the byte changes.
  if (ui::ListItem* row = LVDate->Item(CurrentScheduleRecord - 1))
    row->SetSubItem(1, HolidayDateText(CurrentScheduleRecord));
  SetChanged(true);
}

// The columns are the dated editor's, with narrower start and end columns. The three rows read
// record 1 through IntervalRecord.
void FScheduleHolyday::FillIntervalRows() {
  LV->ClearItems();
  LV->ClearColumns();
  LV->AddColumn(QStringLiteral("№"), 20);
  LV->AddColumn(QString(), 0);
  LV->AddColumn(QStringLiteral("Действие"), 0);
  LV->AddColumn(QStringLiteral("Начало"), 37);
  LV->AddColumn(QStringLiteral("Конец"), 37);
  LV->AddColumn(QString(), 0);
  for (int row = 1; row <= 3; ++row) {
    ui::ListItem* item = LV->AddItem(QString::number(row));
    item->SetSubItem(1, QString::number(row));
    SetIntervalCells(row, RowFirstByte(row));
  }
}

}  // namespace vx::schedules
