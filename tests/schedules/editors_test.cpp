// The three schedule editors driven as the user drives them: what reaches
// the panel's image, the panel's mark and the reminder, the buttons' states,
// and which panel a save goes to.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "core/command_registry.h"
#include "forms/card_parameters.h"
#include "forms/parameters.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "schedule_fixture.h"
#include "schedules/date_lists.h"
#include "schedules/fschedule_date.h"
#include "schedules/fschedule_holyday.h"
#include "schedules/fschedule_week.h"
#include "schedules/schedule_commands.h"

namespace vx::schedules {
namespace {

using testing::Pattern;
using testing::ScheduleDbTest;

constexpr std::size_t kWeekly = 564, kHoliday = 465;

class ScheduleEditors : public ScheduleDbTest {
 protected:
  template <class Editor>
  Editor* Open() {
    return ui::LoadForm<Editor>();
  }
  static void ClickRow(ui::ListView* list, int row) {
    list->SetSelectedItem(list->Item(row - 1));
    emit list->ItemClick(list->Item(row - 1));
  }
  // Text put into a field as a whole (pasted), then the field's handling.
  static void Put(ScheduleEditor* e, int field, const char* text) {
    QLineEdit* tb = field == 1 ? e->TB1 : e->TB2;
    tb->setText(QString::fromUtf8(text));
    e->TB_Change(field);
  }
  static void Choose(QComboBox* list, int value) {
    list->setCurrentIndex(EntryOfValue(list, value));
    emit list->activated(list->currentIndex());
  }
  static bool Offered(ScheduleEditor* e) {
    return e->StandartButton(1)->isEnabled() && e->StandartButton(2)->isEnabled() &&
           e->StandartButton(0)->text() == "Отменить";
  }
  static bool Clean(ScheduleEditor* e) {
    return !e->StandartButton(1)->isEnabled() && !e->StandartButton(2)->isEnabled() &&
           e->StandartButton(0)->text() == "Закрыть";
  }
};

TEST_F(ScheduleEditors, WeeklyTemplate3Row5TakesTheTypedIntervalAndOnlyItsFourBytesChange) {
  Host();
  auto* week = Open<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(week->windowTitle(), "Недельное расписание");
  EXPECT_EQ(week->Panel(), 3);
  EXPECT_TRUE(Clean(week));
  ASSERT_EQ(week->LV->Count(), 21);
  EXPECT_EQ(week->LV->Item(0)->SubItem(1), "Понедельник");
  EXPECT_EQ(week->LV->Item(4)->SubItem(1), "Вторник");
  EXPECT_EQ(week->LV->Item(20)->SubItem(1), "Воскресенье");
  EXPECT_EQ(week->SelectedIntervalRow, 1);
  EXPECT_EQ(week->TB1->text(), "00:00");

  week->CBNumber->setCurrentIndex(2);
  emit week->CBNumber->activated(2);
  EXPECT_EQ(week->CurrentScheduleRecord, 3);
  ClickRow(week->LV, 5);
  Put(week, 1, "7-3");
  EXPECT_EQ(week->TB1->text(), "07:30");
  EXPECT_EQ(week->TB2->text(), "07:30");
  EXPECT_EQ(week->LV->Item(4)->SubItem(3), "07:30");
  EXPECT_TRUE(Offered(week));
  Screenshot("schedule_week_edited");

  const Bytes before = Image(3);
  ui::ModalScript modal;
  week->StandartButton(2)->click();
  const Bytes after = Image(3);
  const std::size_t at = kWeekly + 2 * 84 + 16;
  EXPECT_EQ(Differences(before, after), (std::vector<std::size_t>{at, at + 1, at + 2, at + 3}));
  EXPECT_EQ(after[at], 7);
  EXPECT_EQ(after[at + 1], 30);
  EXPECT_EQ(after[at + 2], 7);
  EXPECT_EQ(after[at + 3], 30);
  EXPECT_EQ(Written(3), 1);
  EXPECT_FALSE(Column(3, "ВРЕМЯ_ИЗМЕНЕНИЯ").IsNull());
  EXPECT_EQ(modal.Shown(), QStringList{"FReminding"});
  EXPECT_FALSE(core::Shared().PanelChanged);
  // Saved: "Закрыть", Apply off, OK still on.
  EXPECT_EQ(week->StandartButton(0)->text(), "Закрыть");
  EXPECT_FALSE(week->StandartButton(2)->isEnabled());
  EXPECT_TRUE(week->StandartButton(1)->isEnabled());
}

TEST_F(ScheduleEditors, ASaveGoesToThePanelTheEditorWasOpenedFor) {
  auto* week = Open<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  ClickRow(week->LV, 1);
  Put(week, 2, "17:3");
  SelectPanel(4);  // another panel chosen in the tree meanwhile
  const Bytes b = Image(4);
  ui::ModalScript modal;
  week->StandartButton(2)->click();
  EXPECT_EQ(Image(4), b);
  EXPECT_EQ(Written(4), 0);
  EXPECT_EQ(Image(3)[kWeekly + 2], 17);
  EXPECT_EQ(Image(3)[kWeekly + 3], 30);
  EXPECT_EQ(Written(3), 1);
}

TEST_F(ScheduleEditors, TwoOpenEditorsSaveTheirOwnSections) {
  auto* week = Open<FScheduleWeek>();
  auto* dated = Open<FScheduleDate>();
  ASSERT_TRUE(week && dated);
  ClickRow(week->LV, 2);
  Put(week, 1, "8:1");
  Choose(dated->CBD, 5);
  ClickRow(dated->LV, 1);
  Put(dated, 2, "9:2");
  ui::ModalScript modal;
  dated->StandartButton(2)->click();
  week->StandartButton(2)->click();
  const Bytes image = Image(3);
  EXPECT_EQ(std::vector<int>(image.begin() + kWeekly + 4, image.begin() + kWeekly + 8),
            (std::vector<int>{8, 10, 8, 10}));
  EXPECT_EQ(std::vector<int>(image.begin(), image.begin() + 4), (std::vector<int>{0, 0, 9, 20}));
  EXPECT_EQ(image[14], 5);
  EXPECT_EQ(Differences(Bytes(kScheduleImageSize, 0), image).size(), 7u);
}

TEST_F(ScheduleEditors, TheIntervalFieldsClampMaskAndWaitForAWholeTime) {
  Bytes image(kScheduleImageSize, 0);
  // Template 1: row 1 08:00-17:00; row 2 "Постановка" 07:00-09:00; row 3 ends at 24:00.
  const std::uint8_t rows[] = {8, 0, 17, 0, 0x47, 0, 9, 0, 0, 0, 24, 0};
  std::copy(std::begin(rows), std::end(rows), image.begin() + kWeekly);
  SetImage(3, image);
  auto* week = Open<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(week->LV->Item(1)->SubItem(2), "Постановка");
  EXPECT_EQ(week->LV->Item(1)->SubItem(3), "07:00");
  EXPECT_EQ(week->LV->Item(1)->SubItem(5), "1");
  EXPECT_EQ(week->LV->Item(2)->SubItem(4), "23:55");
  // Row 3: the clamp shows 23:50 and writes nothing.
  ClickRow(week->LV, 3);
  EXPECT_EQ(week->TB2->text(), "23:50");
  EXPECT_TRUE(Clean(week));
  // Row 1: one step of UD1 up.
  ClickRow(week->LV, 1);
  EXPECT_EQ(week->UD1->value(), 480);
  EXPECT_EQ(week->UD2->minimum(), 480);
  week->UD1->stepUp();
  EXPECT_EQ(week->TB1->text(), "08:10");
  EXPECT_EQ(week->LV->Item(0)->SubItem(3), "08:10");
  EXPECT_EQ(week->Section().Byte(1, 1), 8);
  EXPECT_EQ(week->Section().Byte(1, 2), 10);
  EXPECT_TRUE(Offered(week));
  // UD1 pushed to 1430 goes back to 1420; UD2 never below the start.
  week->UD1->setValue(1430);
  EXPECT_EQ(week->UD1->value(), 1420);
  EXPECT_EQ(week->TB1->text(), "23:40");
  EXPECT_EQ(week->UD2->value(), 1420);
  week->UD2->setValue(0);
  EXPECT_EQ(week->UD2->value(), 1420);
  // Row 2: an edit writes the hour alone into the first byte.
  ClickRow(week->LV, 2);
  EXPECT_EQ(week->TB1->text(), "07:00");
  EXPECT_EQ(week->TB2->text(), "09:00");
  Put(week, 2, "17:3");
  EXPECT_EQ(week->Section().Byte(1, 5), 0x07);
  EXPECT_EQ(week->Section().Byte(1, 7), 17);
  EXPECT_EQ(week->Section().Byte(1, 8), 30);
  // Half-typed or not yet whole: nothing is written.
  const Bytes copy = week->Section().Flat();
  for (const char* text : {"17", "7:  ", "1"}) {
    SCOPED_TRACE(text);
    Put(week, 2, text);
    EXPECT_EQ(week->Section().Flat(), copy);
  }
  EXPECT_EQ(week->TB2->text(), "1");
  // An emptied field is empty and writes nothing either.
  Put(week, 2, "");
  EXPECT_EQ(week->TB2->text(), "");
  EXPECT_EQ(week->Section().Flat(), copy);
  // No time is 12:70 or 24:30: refused, the field as it was, nothing written.
  Put(week, 2, "12:7");
  EXPECT_EQ(week->TB2->text(), "");
  Put(week, 1, "24:3");
  EXPECT_EQ(week->TB1->text(), "07:00");
  EXPECT_EQ(week->Section().Flat(), copy);
  // The row chosen again, the emptied field shows its last whole time.
  ClickRow(week->LV, 2);
  EXPECT_EQ(week->TB2->text(), "17:30");
}

TEST_F(ScheduleEditors, TypingKeyByKeyIsMaskedAsItGoes) {
  auto* week = Open<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  ClickRow(week->LV, 4);
  week->TB2->selectAll();
  QTest::keyClicks(week->TB2, "9:4");
  EXPECT_EQ(week->TB2->text(), "09:40");
  EXPECT_EQ(week->Section().Byte(1, 15), 9);
  EXPECT_EQ(week->Section().Byte(1, 16), 40);
  week->TB1->selectAll();
  QTest::keyClicks(week->TB1, "7:");
  EXPECT_EQ(week->TB1->text(), "07:");
  EXPECT_EQ(week->Section().Byte(1, 13), 0);
}

// A colon typed where the mask has put one already is taken as that colon:
// a time typed whole, colon and all, is the time typed.
TEST_F(ScheduleEditors, ATimeTypedWithItsColonIsTheTimeTyped) {
  struct Case {
    int field;  // 1 start, 2 end
    const char* typed;
    const char* shown;
    int hourByte;  // of record 1 (row 4: bytes 13 to 16)
    std::uint8_t hour, minute;
  };
  const Case cases[] = {
      {2, "08:00", "08:00", 15, 8, 0},   {1, "07:30", "07:30", 13, 7, 30}, {2, "19:45", "19:40", 15, 19, 40},
      {2, "12::3", "12:30", 15, 12, 30}, {1, "5:20", "05:20", 13, 5, 20},
  };
  Host();
  auto* week = Open<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  ClickRow(week->LV, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* field = c.field == 1 ? week->TB1 : week->TB2;
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(c.typed));
    EXPECT_EQ(field->text().toStdString(), c.shown);
    EXPECT_EQ(week->Section().Byte(1, c.hourByte), c.hour);
    EXPECT_EQ(week->Section().Byte(1, c.hourByte + 1), c.minute);
  }
  EXPECT_EQ(week->LV->Item(3)->SubItem(3), "05:20");
  EXPECT_EQ(week->LV->Item(3)->SubItem(4), "12:30");
  Screenshot("schedule_week_typed_with_colons");
}

TEST_F(ScheduleEditors, OkSavesOnlyWhatIsOfferedAndClosesTheWindow) {
  auto* week = Open<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  ui::ModalScript modal;
  // OK is not offered before a change; its handling closes all the same.
  EXPECT_FALSE(week->StandartButton(1)->isEnabled());
  week->StandartButton_Click(1);
  EXPECT_EQ(ui::FindForm<FScheduleWeek>(), nullptr);
  EXPECT_TRUE(modal.Shown().isEmpty());
  EXPECT_EQ(Written(3), 0);

  week = Open<FScheduleWeek>();
  ClickRow(week->LV, 1);
  Put(week, 2, "1:1");
  week->StandartButton(2)->click();
  week->StandartButton(1)->click();
  EXPECT_EQ(modal.Shown(), QStringList{"FReminding"});  // saved once
  EXPECT_EQ(ui::FindForm<FScheduleWeek>(), nullptr);

  // Отменить drops what was not saved.
  week = Open<FScheduleWeek>();
  ClickRow(week->LV, 1);
  Put(week, 2, "5:1");
  week->StandartButton(0)->click();
  EXPECT_EQ(Image(3)[kWeekly + 2], 1);
}

TEST_F(ScheduleEditors, AFailedSaveIsToldAndTheWindowGoesOnAsAfterASave) {
  auto* week = Open<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  ClickRow(week->LV, 1);
  Put(week, 2, "2:2");
  // The stored schedule is damaged while the editor is open: too short to
  // take the section.
  SetImage(3, Pattern(600));
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  week->StandartButton(2)->click();
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Error saving schedule!"});
  EXPECT_EQ(Image(3), Pattern(600));
  EXPECT_EQ(week->StandartButton(0)->text(), "Закрыть");
  EXPECT_FALSE(week->StandartButton(2)->isEnabled());
  // Nothing was saved: the panel is not marked and nobody is reminded.
  EXPECT_EQ(Written(3), 0);
  EXPECT_TRUE(modal.Shown().isEmpty());
  EXPECT_EQ(week->Section().Byte(1, 3), 2);
}

// A panel without a stored schedule (a copy made so by an earlier version,
// an imported file): each editor's save starts from the empty schedule a
// new panel gets and stores it with the editor's change.
TEST_F(ScheduleEditors, EachEditorSavesOnAPanelWithoutAStoredSchedule) {
  struct Case {
    const char* editor;
    std::function<ScheduleEditor*()> edit;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // what the change stores
  };
  const std::vector<Case> cases = {
      {"weekly: template 1, row 5 from 07:30 to 07:30",
       [this]() -> ScheduleEditor* {
         auto* week = Open<FScheduleWeek>();
         if (!week) return nullptr;
         ClickRow(week->LV, 5);
         Put(week, 1, "7-3");
         return week;
       },
       {{kWeekly + 16, 7}, {kWeekly + 17, 30}, {kWeekly + 18, 7}, {kWeekly + 19, 30}}},
      {"dated: record 2 on 8 March 2016",
       [this]() -> ScheduleEditor* {
         auto* dated = Open<FScheduleDate>();
         if (!dated) return nullptr;
         dated->CBNumber->setCurrentIndex(1);
         emit dated->CBNumber->activated(1);
         Choose(dated->CBD, 8);
         Choose(dated->CBM, 3);
         Choose(dated->CBY, 16);
         return dated;
       },
       {{27, 16}, {28, 3}, {29, 8}}},
      {"holiday: date 3 is 1 May 2016",
       [this]() -> ScheduleEditor* {
         auto* holiday = Open<FScheduleHolyday>();
         if (!holiday) return nullptr;
         ClickRow(holiday->LVDate, 3);
         Choose(holiday->CBD, 1);
         Choose(holiday->CBM, 5);
         Choose(holiday->CBY, 16);
         return holiday;
       },
       {{kHoliday + 18, 16}, {kHoliday + 19, 5}, {kHoliday + 20, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    ui::UnloadAllForms();
    SetNullImage(3);
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
    ScheduleEditor* editor = c.edit();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Offered(editor));
    ui::MessageBoxScript boxes;
    ui::ModalScript modal;
    editor->StandartButton(2)->click();
    EXPECT_TRUE(boxes.Texts().empty());
    Bytes expected(kScheduleImageSize, 0);
    for (const auto& [at, value] : c.bytes) expected[at] = value;
    EXPECT_EQ(Image(3), expected);
    EXPECT_EQ(Written(3), 1);
    EXPECT_EQ(Image(4), Pattern(kScheduleImageSize));  // the other panel's stays
  }
}

TEST_F(ScheduleEditors, AnImageTooShortKeepsTheEditorsClosed) {
  SetImage(3, Pattern(600));
  ui::MessageBoxScript boxes;
  EXPECT_EQ(Open<FScheduleWeek>(), nullptr);
  EXPECT_EQ(Open<FScheduleDate>(), nullptr);
  EXPECT_EQ(Open<FScheduleHolyday>(), nullptr);
  EXPECT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(Image(3), Pattern(600));
}

TEST_F(ScheduleEditors, DatedRecord2Set8March2016WritesItsThreeDateBytes) {
  Host();
  auto* dated = Open<FScheduleDate>();
  ASSERT_NE(dated, nullptr);
  EXPECT_EQ(dated->windowTitle(), "Расписание на дату");
  ASSERT_EQ(dated->CBNumber->count(), 31);
  EXPECT_EQ(dated->CBNumber->itemText(0), "№1  -  ");
  EXPECT_EQ(dated->CBNumber->itemText(30), "№31  -  ");
  EXPECT_EQ(dated->CurrentScheduleRecord, 1);
  for (QComboBox* list : {dated->CBD, dated->CBM, dated->CBY}) EXPECT_EQ(list->currentText(), "Любой");
  EXPECT_EQ(dated->CBD->count(), 32);
  EXPECT_EQ(dated->CBM->itemText(3), "Март");
  EXPECT_EQ(dated->CBY->count(), 100);
  EXPECT_EQ(dated->CBY->itemText(1), "2001");
  EXPECT_EQ(dated->CBY->itemText(99), "2099");
  EXPECT_EQ(dated->LV->Count(), 3);
  EXPECT_TRUE(Clean(dated));

  dated->CBNumber->setCurrentIndex(1);
  emit dated->CBNumber->activated(1);
  EXPECT_EQ(dated->CurrentScheduleRecord, 2);
  EXPECT_TRUE(Offered(dated));  // choosing a record offers a save
  Choose(dated->CBD, 8);
  Choose(dated->CBM, 3);
  EXPECT_EQ(dated->CBNumber->itemText(1), "№2  -  8 Март");
  Choose(dated->CBY, 16);
  EXPECT_EQ(dated->CBNumber->itemText(1), "№2  -  8 Марта 2016");
  EXPECT_EQ(dated->CBM->itemText(3), "Март");  // until the record is made current again
  Screenshot("schedule_date_edited");

  const Bytes before = Image(3);
  ui::ModalScript modal;
  dated->StandartButton(2)->click();
  const Bytes after = Image(3);
  EXPECT_EQ(Differences(before, after), (std::vector<std::size_t>{27, 28, 29}));
  EXPECT_EQ(after[27], 16);
  EXPECT_EQ(after[28], 3);
  EXPECT_EQ(after[29], 8);
  EXPECT_EQ(Written(3), 1);

  // Made current again, the month list speaks in the genitive.
  dated->CBNumber->setCurrentIndex(0);
  emit dated->CBNumber->activated(0);
  dated->CBNumber->setCurrentIndex(1);
  emit dated->CBNumber->activated(1);
  EXPECT_EQ(dated->CBM->itemText(3), "Марта");
  EXPECT_EQ(dated->CBM->currentText(), "Марта");
}

TEST_F(ScheduleEditors, AnIntervalEditInARecordWithoutADateOffersNoSaveButKeepsAnEarlierOne) {
  auto* dated = Open<FScheduleDate>();
  ASSERT_NE(dated, nullptr);
  ClickRow(dated->LV, 2);
  Put(dated, 2, "3:3");
  EXPECT_TRUE(Clean(dated));
  EXPECT_EQ(dated->Section().Byte(1, 7), 3);
  // A date chosen for record 1, then another interval edit: the date's
  // change stays offered.
  Choose(dated->CBD, 5);
  Choose(dated->CBD, 0);
  EXPECT_TRUE(Offered(dated));
  Put(dated, 2, "4:4");
  EXPECT_TRUE(Offered(dated));
  ui::ModalScript modal;
  dated->StandartButton(1)->click();
  EXPECT_EQ(Image(3)[6], 4);  // record 1, interval 2 end hour
}

TEST_F(ScheduleEditors, HolidayRow28WritesItsBytesAndLeavesTheLastThree) {
  Host();
  Bytes image(kScheduleImageSize, 0);
  image[kHoliday + 96] = 0xA1;
  image[kHoliday + 97] = 0xA2;
  image[kHoliday + 98] = 0xA3;
  SetImage(3, image);
  auto* holiday = Open<FScheduleHolyday>();
  ASSERT_NE(holiday, nullptr);
  EXPECT_EQ(holiday->windowTitle(), "Праздничное расписание");
  ASSERT_EQ(holiday->LVDate->Count(), 28);
  for (ui::ListItem* row : holiday->LVDate->Items()) EXPECT_EQ(row->SubItem(1), "");
  EXPECT_EQ(holiday->LV->Count(), 3);
  EXPECT_EQ(holiday->TB1->text(), "00:00");
  EXPECT_TRUE(Clean(holiday));

  ClickRow(holiday->LVDate, 3);
  EXPECT_TRUE(Offered(holiday));
  Choose(holiday->CBD, 1);
  Choose(holiday->CBM, 5);
  EXPECT_EQ(holiday->LVDate->Item(2)->SubItem(1), "1 Май");
  Choose(holiday->CBY, 16);
  EXPECT_EQ(holiday->LVDate->Item(2)->SubItem(1), "1 Мая 2016");
  EXPECT_EQ(holiday->CBM->itemText(5), "Май");

  ClickRow(holiday->LVDate, 28);
  Choose(holiday->CBD, 31);
  Choose(holiday->CBM, 12);
  Choose(holiday->CBY, 26);
  // The intervals are the record's, whichever date is selected.
  ClickRow(holiday->LV, 3);
  Put(holiday, 1, "22:");
  Put(holiday, 1, "22:3");
  Screenshot("schedule_holiday_edited");

  ui::ModalScript modal;
  holiday->StandartButton(2)->click();
  const Bytes after = Image(3);
  // Date 3: record bytes 19..21; date 28: 94..96; interval 3: 9..12 (1-based).
  const std::vector<std::size_t> changed = {kHoliday + 8,  kHoliday + 9,  kHoliday + 10, kHoliday + 11, kHoliday + 18,
                                            kHoliday + 19, kHoliday + 20, kHoliday + 93, kHoliday + 94, kHoliday + 95};
  EXPECT_EQ(Differences(image, after), changed);
  EXPECT_EQ(after[kHoliday + 93], 26);
  EXPECT_EQ(after[kHoliday + 94], 12);
  EXPECT_EQ(after[kHoliday + 95], 31);
  EXPECT_EQ(after[kHoliday + 8], 22);
  EXPECT_EQ(after[kHoliday + 9], 30);
  EXPECT_EQ(after[kHoliday + 10], 22);
  EXPECT_EQ(after[kHoliday + 11], 30);
  EXPECT_EQ(after[kHoliday + 18], 16);  // date 3: 1 May 2016
  EXPECT_EQ(after[kHoliday + 19], 5);
  EXPECT_EQ(after[kHoliday + 20], 1);
}

// The image that the programming of a type-11 panel sends: read from
// ПРИБОР.РАСПИСАНИЕ by the layout the panel takes (weekly templates with
// command 49, dated records with 67, the holiday record with 70).
TEST_F(ScheduleEditors, TheImageSentToThePanelCarriesEveryEditedRecord) {
  auto* week = Open<FScheduleWeek>();
  auto* dated = Open<FScheduleDate>();
  auto* holiday = Open<FScheduleHolyday>();
  ASSERT_TRUE(week && dated && holiday);
  week->CBNumber->setCurrentIndex(6);
  emit week->CBNumber->activated(6);
  ClickRow(week->LV, 21);  // Sunday, interval 3
  Put(week, 1, "6:");
  Put(week, 1, "6:5");
  Put(week, 2, "20");
  Put(week, 2, "20:1");
  dated->CBNumber->setCurrentIndex(30);
  emit dated->CBNumber->activated(30);
  Choose(dated->CBD, 9);
  Choose(dated->CBM, 5);
  ClickRow(dated->LV, 1);
  Put(dated, 2, "18:");
  Put(dated, 2, "18:0");
  ClickRow(holiday->LVDate, 1);
  Choose(holiday->CBM, 1);
  Choose(holiday->CBD, 7);
  ui::ModalScript modal;
  for (ScheduleEditor* e : std::initializer_list<ScheduleEditor*>{week, dated, holiday}) e->StandartButton(1)->click();

  const Bytes image = Image(3);
  ASSERT_EQ(image.size(), 1152u);
  auto weeklyRecord = [&](int t) { return Bytes(image.begin() + 564 + (t - 1) * 84, image.begin() + 564 + t * 84); };
  auto datedRecord = [&](int n) { return Bytes(image.begin() + (n - 1) * 15, image.begin() + n * 15); };
  const Bytes holidayRecord(image.begin() + 465, image.begin() + 564);
  Bytes sunday(84, 0);
  sunday[80] = 6, sunday[81] = 50, sunday[82] = 20, sunday[83] = 10;
  EXPECT_EQ(weeklyRecord(7), sunday);
  for (int t = 1; t <= 6; ++t) EXPECT_EQ(weeklyRecord(t), Bytes(84, 0)) << t;
  Bytes last(15, 0);
  last[2] = 18, last[13] = 5, last[14] = 9;  // end 18:00; any year, May, the 9th
  EXPECT_EQ(datedRecord(31), last);
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(datedRecord(n), Bytes(15, 0)) << n;
  Bytes holidayExpected(99, 0);
  holidayExpected[13] = 1, holidayExpected[14] = 7;  // date 1: any year, January, the 7th
  EXPECT_EQ(holidayRecord, holidayExpected);
}

TEST_F(ScheduleEditors, TheCommandsOpenTheEditorForTheCurrentPanelOnce) {
  core::CommandRegistry commands;
  RegisterScheduleCommands(commands);
  EXPECT_EQ(commands.Commands().size(), 3u);
  core::SetActiveCommands(&commands);
  Host();
  SelectPanel(4);
  ASSERT_TRUE(core::RunCommand(model::command::WeekSchedule));
  auto* week = ui::FindForm<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(week->Panel(), 4);
  EXPECT_TRUE(ui::WindowFrame(week)->isVisible());
  // Open already: not loaded again, still panel 4's.
  SelectPanel(3);
  ASSERT_TRUE(core::RunCommand(model::command::WeekSchedule));
  EXPECT_EQ(ui::FindForm<FScheduleWeek>(), week);
  EXPECT_EQ(week->Panel(), 4);
  ASSERT_TRUE(core::RunCommand(model::command::ScheduleForDate));
  ASSERT_TRUE(core::RunCommand(model::command::HolidaySchedule));
  ASSERT_NE(ui::FindForm<FScheduleDate>(), nullptr);
  ASSERT_NE(ui::FindForm<FScheduleHolyday>(), nullptr);
  EXPECT_EQ(ui::FindForm<FScheduleDate>()->Panel(), 3);
  // Beside the tree window at the top of the client area, at the designed size.
  EXPECT_EQ(ui::WindowGeometry(week).topLeft(), QPoint(0, 0));
  EXPECT_EQ(ui::WindowGeometry(week).size(), QSize(503, 440));
  EXPECT_EQ(ui::WindowGeometry(ui::FindForm<FScheduleHolyday>()).size(), QSize(504, 540));
  // Without a current panel, and for a panel of another type (panel 2 is
  // of type 10), nothing opens.
  ui::UnloadAllForms();
  for (std::int32_t panel : {0, 2, 99}) {
    SelectPanel(panel);
    ASSERT_TRUE(core::RunCommand(model::command::WeekSchedule));
    EXPECT_EQ(ui::FindForm<FScheduleWeek>(), nullptr) << panel;
  }
  core::SetActiveCommands(nullptr);
}

TEST_F(ScheduleEditors, APanelCardListsTheScheduleRowsOnlyWhereTheirEditorsOpen) {
  core::CommandRegistry commands;
  RegisterScheduleCommands(commands);
  core::SetActiveCommands(&commands);
  const auto has = [](std::int32_t parametr) {
    const forms::ParameterSet& set = forms::LoadedParameters();
    for (int i = 1; i <= set.ParameterCount; ++i)
      if (set.Parameters[static_cast<std::size_t>(i)].ParametrID == parametr) return true;
    return false;
  };
  db::Recordset types = db().OpenRecordset("SELECT КОД_ТП FROM ТИП_ПРИБОРА ORDER BY КОД_ТП");
  int seen = 0;
  for (; !types.Eof(); types.MoveNext(), ++seen) {
    const std::int32_t type = types[0].ToLong();
    SCOPED_TRACE("panel type " + std::to_string(type));
    Exec("UPDATE ПРИБОР SET КОД_ТП=" + std::to_string(type) + " WHERE КОД_ПРИБОРА=3");
    SelectPanel(3);
    core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel) = type;
    forms::LoadClassParametrs(model::cls::Panel, 0);
    ASSERT_TRUE(core::RunCommand(model::command::WeekSchedule));
    const bool opens = ui::FindForm<FScheduleWeek>() != nullptr;
    EXPECT_EQ(opens, type == kSchedulePanelType);
    for (std::int32_t row : {29, 30, 31}) EXPECT_EQ(has(row), opens) << "row " << row;
    EXPECT_TRUE(has(2));  // a row of every type stays
    ui::UnloadAllForms();
  }
  EXPECT_GE(seen, 10);
  core::SetActiveCommands(nullptr);
}

TEST_F(ScheduleEditors, F1OpensTheSchedulesHelpPage) {
  ui::HelpScript help;
  auto* holiday = Open<FScheduleHolyday>();
  ASSERT_NE(holiday, nullptr);
  QTest::keyClick(holiday->TB1, Qt::Key_F1);
  QTest::keyClick(holiday->LVDate, Qt::Key_F1, Qt::ShiftModifier);
  ASSERT_EQ(help.Shown().size(), 2u);
  EXPECT_EQ(help.Shown()[0].file, "Help/Help.chm");
  EXPECT_EQ(help.Shown()[0].topic, "outline_57.htm");
  EXPECT_EQ(core::Shared().HelpTopic, "outline_57.htm");
}

// A field that shows a whole time takes what is typed over it as a time
// typed: the digit at the caret is replaced (the caret goes over the
// colon), a caret put at the end by the user starts a new time, and a
// typed time never turns into a silent 00:00. Keys and clicks reach the
// field as a user's do; row 1's interval is written as it is typed.
TEST_F(ScheduleEditors, TypingOverAWholeTimeReplacesTheDigitAtTheCaret) {
  enum Caret { ClickAtEnd, Keys, Selected };
  struct Case {
    int field;    // 1 start, 2 end
    int before;   // the field's time, in minutes
    Caret caret;  // how the caret is put: a second click at the end, the keys below, or the whole text selected
    std::vector<Qt::Key> keys;
    const char* typed;
    const char* shown;  // the field afterwards
    int stored;         // the row's start or end, in minutes
  };
  const Qt::Key home = Qt::Key_Home, end = Qt::Key_End, right = Qt::Key_Right;
  const Case cases[] = {
      {1, 480, ClickAtEnd, {}, "9:15", "09:10", 550},
      {1, 480, ClickAtEnd, {}, "7", "07:", 480},  // a new time begun: it waits for the rest
      {1, 480, ClickAtEnd, {}, "0930", "09:30", 570},
      {1, 480, Keys, {end}, "9:15", "09:10", 550},
      {1, 480, Keys, {home}, "9", "09:00", 540},
      {1, 480, Keys, {home}, "9:15", "09:10", 550},
      {1, 480, Keys, {home}, "0930", "09:30", 570},
      {1, 480, Keys, {home}, "1:20", "01:20", 80},
      {1, 480, Keys, {home}, "15", "15:00", 900},
      {1, 570, Keys, {home}, "2", "2:30", 570},  // the hours half typed: nothing written yet
      {1, 570, Keys, {home}, "23", "23:30", 1410},
      {1, 570, Keys, {home, right}, "7", "07:30", 450},
      {1, 1200, Keys, {home, right}, "5", "20:00", 1200},       // no hour 25
      {1, 570, Keys, {home, right, right}, "4", "09:40", 580},  // before the colon: the minutes
      {1, 570, Keys, {home, right, right, right}, "45", "09:40", 580},
      {1, 570, Keys, {home, right, right, right}, "7", "09:30", 570},                    // no minute 70
      {1, 570, Keys, {home, right, right, right, Qt::Key_Backspace}, "", "09:30", 570},  // the colon stays
      {1, 570, Keys, {home, right, right, Qt::Key_Delete}, "", "09:30", 570},
      {1, 480, Selected, {}, "12:30:", "12:30", 750},  // past a whole time nothing more is taken
      {2, 1020, Keys, {home}, "18", "18:00", 1080},
      {2, 1020, ClickAtEnd, {}, "21:4", "21:40", 1300},
  };
  Host();
  host_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
  auto* week = Open<FScheduleWeek>();
  ASSERT_NE(week, nullptr);
  ClickRow(week->LV, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " after " + std::to_string(c.before) + " minutes in field " +
                 std::to_string(c.field));
    // The interval 00:00 to 23:50 with the field's time in it.
    week->UD2->setValue(1430);
    week->UD1->setValue(0);
    (c.field == 1 ? week->UD1 : week->UD2)->setValue(c.before);
    QLineEdit* field = c.field == 1 ? week->TB1 : week->TB2;
    ASSERT_EQ(field->text(), MinutesToTimeText(c.before));
    // The first click puts the keyboard in the field and selects its text.
    week->LV->setFocus();
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(4, field->height() / 2));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    ASSERT_EQ(field->selectedText(), field->text());
    if (c.caret == ClickAtEnd) {
      QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 4, field->height() / 2));
      ASSERT_EQ(field->cursorPosition(), 5);
      ASSERT_FALSE(field->hasSelectedText());
    }
    for (Qt::Key k : c.keys) QTest::keyClick(field, k);
    QTest::keyClicks(field, QString::fromUtf8(c.typed));
    EXPECT_EQ(field->text().toStdString(), c.shown);
    const int hourByte = c.field == 1 ? 1 : 3;
    EXPECT_EQ(week->Section().Byte(1, hourByte) * 60 + week->Section().Byte(1, hourByte + 1), c.stored);
  }
}

// After Применить, clicked or pressed with Space, the keyboard stays in the
// editor: the control that had it gets it back, or, as Apply itself is
// disabled by the save, the control after it.
TEST_F(ScheduleEditors, AfterApplyTheKeyboardStaysInTheEditor) {
  core::Shared().ReminderSetting = true;  // "Не показывать больше": no reminder after the saves
  Host();
  host_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
  const std::vector<std::pair<const char*, std::function<ScheduleEditor*()>>> editors = {
      {"weekly", [this] { return static_cast<ScheduleEditor*>(Open<FScheduleWeek>()); }},
      {"dated", [this] { return static_cast<ScheduleEditor*>(Open<FScheduleDate>()); }},
      {"holiday", [this] { return static_cast<ScheduleEditor*>(Open<FScheduleHolyday>()); }},
  };
  int saves = 0;
  for (const auto& [name, open] : editors)
    for (const bool space : {false, true}) {
      SCOPED_TRACE(std::string(name) + (space ? ", Space" : ", a click"));
      ScheduleEditor* editor = open();
      ASSERT_NE(editor, nullptr);
      // A record with a date, so that its interval edit is offered for a save.
      if (auto* dated = dynamic_cast<FScheduleDate*>(editor)) Choose(dated->CBD, 8);
      ClickRow(editor->LV, 1);
      QTest::mouseClick(editor->TB2, Qt::LeftButton);
      QApplication::processEvents();
      ASSERT_EQ(QApplication::focusWidget(), editor->TB2);
      QTest::keyClicks(editor->TB2, space ? "9:4" : "8:2");
      QPushButton* apply = editor->StandartButton(2);
      ASSERT_TRUE(apply->isEnabled());
      if (space) {
        QTest::keyClick(host_->windowHandle(), Qt::Key_Tab);  // away from the field, then to Применить
        apply->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), apply);
        QTest::keyClick(host_->windowHandle(), Qt::Key_Space);
      } else {
        QTest::mouseClick(host_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          apply->mapTo(host_.get(), apply->rect().center()));
      }
      QApplication::processEvents();
      ASSERT_FALSE(apply->isEnabled()) << "Применить was not pressed";
      EXPECT_EQ(Written(3), 1);
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr) << "the keyboard is nowhere";
      EXPECT_TRUE(editor->isAncestorOf(focus)) << focus->objectName().toStdString();
      EXPECT_TRUE(focus->isEnabled());
      // And it works there: Tab goes on through the editor's controls.
      QTest::keyClick(host_->windowHandle(), Qt::Key_Tab);
      ASSERT_NE(QApplication::focusWidget(), nullptr);
      EXPECT_TRUE(editor->isAncestorOf(QApplication::focusWidget()));
      Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
      ++saves;
      editor->StandartButton(0)->click();
      QApplication::processEvents();
    }
  EXPECT_EQ(saves, 6);
}

}  // namespace
}  // namespace vx::schedules
