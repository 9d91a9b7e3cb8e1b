/*
 * Builds the dated-schedule editor: a chooser of the section's records, three date lists, and the
 * interval list, fields and buttons from ScheduleEditor. Choosing a record in CBNumber sets
 * CurrentScheduleRecord, relists its three intervals, shows the first and refills the date lists.
 * Choosing a date entry writes that one byte into the working section and renews the record's
 * caption in the chooser. Both handlers return early while the shared FormLoading flag is set.
 */
#include "schedules/fschedule_date.h"

#include "core/shared_state.h"
#include "platform/ui/list_view.h"
#include "platform/ui/twips.h"
#include "schedules/date_lists.h"

namespace vx::schedules {

// The caption is the record number, then the date text built from the record's year, month and day
// bytes (kDatedYearByte 13, 14 and 15). For example, record 2 gives "№2  -  " followed by what
// ScheduleDateText returns.
QString DatedRecordCaption(const ScheduleSection& section, int record) {
  return QStringLiteral("№") + QString::number(record) + QStringLiteral("  -  ") +
         ScheduleDateText(section.Byte(record, kDatedYearByte), section.Byte(record, kDatedYearByte + 1),
                          section.Byte(record, kDatedYearByte + 2));
}

// Positions are in twips and converted by TwipsToRect. The base class's list LV moves into
// FrameExtention, and the interval fields into FrameType. FrameType stays disabled until an
// interval row is clicked, because LV_Click enables it.
FScheduleDate::FScheduleDate()
    : ScheduleEditor(ScheduleSectionKind::Dated, QStringLiteral("Расписание на дату"), kWidth, kHeight) {
  setObjectName(QString::fromUtf8(kFormName));
  FrameNumber = ScheduleFrame(this, "FrameNumber", QStringLiteral("Номер расписания"), 120, 60, 3120, 720, true);
  CBNumber = new QComboBox(FrameNumber);
  CBNumber->setObjectName(QStringLiteral("CBNumber"));
  CBNumber->setGeometry(ui::TwipsToRect(120, 300, 2880, 330));
  FrameData = ScheduleFrame(this, "FrameData", QStringLiteral("Дата"), 3300, 60, 4020, 720, false);
  CBD = new QComboBox(FrameData);
  CBD->setObjectName(QStringLiteral("CBD"));
  CBD->setGeometry(ui::TwipsToRect(120, 300, 1080, 330));
  CBM = new QComboBox(FrameData);
  CBM->setObjectName(QStringLiteral("CBM"));
  CBM->setGeometry(ui::TwipsToRect(1260, 300, 1500, 330));
  CBY = new QComboBox(FrameData);
  CBY->setObjectName(QStringLiteral("CBY"));
  CBY->setGeometry(ui::TwipsToRect(2820, 300, 1080, 330));
  const QFont plain = PlainFont();
  for (QComboBox* list : {CBNumber, CBD, CBM, CBY}) list->setFont(plain);

  FrameExtention =
      ScheduleFrame(this, "FrameExtention", QStringLiteral("Разрешенные интервалы"), 120, 840, 7200, 2340, true);
  LV->setParent(FrameExtention);
  LV->setGeometry(ui::TwipsToRect(120, 300, 6960, 1920));
  FrameType = ScheduleFrame(this, "FrameType", QString(), 120, 3240, 7200, 720, false);
  FrameType->setEnabled(false);
  PlaceIntervalFields(FrameType, 3600, 180);
  PlaceButtons(4080);

  // activated fires only on a user's choice, not on setCurrentIndex, so Open calls CBNumber_Click
  // itself.
  connect(CBNumber, &QComboBox::activated, this, [this] { CBNumber_Click(); });
  for (QComboBox* list : {CBD, CBM, CBY})
    connect(list, &QComboBox::activated, this, [this, list] { DateList_Click(list); });
}

void FScheduleDate::Open() {
  CBNumber->clear();
  // Item data is the record number 1..RecordCount and the index is one less; CBNumber_Click and
  // DateList_Click rely on that mapping.
  for (int record = 1; record <= section_.RecordCount(); ++record)
    CBNumber->addItem(DatedRecordCaption(section_, record), record);
  // With no records the index stays -1, and CBNumber_Click returns at once.
  CBNumber->setCurrentIndex(0);
  CBNumber_Click();
}

void FScheduleDate::CBNumber_Click() {
  // Returns while a LoadingScope or form load holds FormLoading, or when nothing is chosen.
  if (core::Shared().FormLoading || CBNumber->currentIndex() < 0) return;
  CurrentScheduleRecord = CBNumber->currentIndex() + 1;
  // The rows are listed before SelectFirstInterval runs, so it finds row 1 to select and show.
  FillIntervalRows();
  SelectFirstInterval();
  FillDateLists();
}

void FScheduleDate::FillDateLists() {
  const int r = CurrentScheduleRecord;
  FillDateListEntries({CBD, CBM, CBY}, section_.Byte(r, kDatedYearByte), section_.Byte(r, kDatedYearByte + 1),
                      section_.Byte(r, kDatedYearByte + 2));
  // Each entry the lists stand on counts as chosen: its byte is written
  // back, the record's caption renewed, and OK and Apply are enabled.
  for (QComboBox* list : {CBD, CBM, CBY})
    if (list->currentIndex() >= 0) DateList_Click(list);
}

void FScheduleDate::DateList_Click(QComboBox* list) {
  if (core::Shared().FormLoading || list->currentIndex() < 0 || CurrentScheduleRecord < 1) return;
  // The list decides the byte: CBY writes 13, CBM 14 and any other list (CBD) 15. These are the
  // year, month and day that follow the three 4-byte intervals at bytes 1..12.
  const int byte = list == CBY ? kDatedYearByte : list == CBM ? kDatedYearByte + 1 : kDatedYearByte + 2;
  // Each list's item data is the stored byte value itself, so it is written without conversion.
  section_.SetByte(CurrentScheduleRecord, byte, static_cast<std::uint8_t>(list->currentData().toInt()));
  // The caption's index is the record number less one, the same mapping Open used.
  CBNumber->setItemText(CurrentScheduleRecord - 1, DatedRecordCaption(section_, CurrentScheduleRecord));
  SetChanged(true);
}

// There are six columns: number, a zero-width interval number, action, start, end, and a
// zero-width action code that SetIntervalCells fills.
void FScheduleDate::FillIntervalRows() {
  LV->ClearItems();
  LV->ClearColumns();
  LV->AddColumn(QStringLiteral("№"), 20);
  LV->AddColumn(QString(), 0);
  LV->AddColumn(QStringLiteral("Действие"), 0);
  LV->AddColumn(QStringLiteral("Начало"), 40);
  LV->AddColumn(QStringLiteral("Конец"), 40);
  LV->AddColumn(QString(), 0);
  // A dated record holds three intervals, starting at record bytes 1, 5 and 9 (RowFirstByte).
  for (int row = 1; row <= 3; ++row) {
    ui::ListItem* item = LV->AddItem(QString::number(row));
    item->SetSubItem(1, QString::number(row));
    SetIntervalCells(row, RowFirstByte(row));
  }
}

void FScheduleDate::AfterIntervalApplied() {
  // An edit in a record whose date is "any" in all three lists does not by
  // itself offer a save (it stays in the working copy and goes with the
  // next one); a change made before it stays offered.
  const bool noDate = CBD->currentIndex() == 0 && CBM->currentIndex() == 0 && CBY->currentIndex() == 0;
  // Index 0 of each list is its "Любой" entry.
  if (!noDate) SetChanged(true);
}

}  // namespace vx::schedules
