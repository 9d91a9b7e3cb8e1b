// The schedule image's sections: where each lies, what a load takes and a
// save writes, and what a save refuses.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/message_box.h"
#include "schedule_fixture.h"
#include "schedules/schedule_blob.h"

namespace vx::schedules {
namespace {

using testing::Pattern;
using testing::ScheduleDbTest;

// The three sections lie end to end: Dated at 0 (31 records of 15 bytes, 465), Holiday at 465 (one
// record of 99), Weekly at 564 (7 records of 84, 588), so together they fill 1152 bytes, which
// must equal kScheduleImageSize.
TEST(ScheduleSections, FollowOneAnotherWithoutGaps) {
  struct Case {
    ScheduleSectionKind kind;
    int offset, length, recordSize, records;
  };
  const Case cases[] = {{ScheduleSectionKind::Dated, 0, 465, 15, 31},
                        {ScheduleSectionKind::Holiday, 465, 99, 99, 1},
                        {ScheduleSectionKind::Weekly, 564, 588, 84, 7}};
  int end = 0;
  for (const Case& c : cases) {
    const SectionLayout l = LayoutOf(c.kind);
    EXPECT_EQ(l.offset, c.offset);
    EXPECT_EQ(l.length, c.length);
    EXPECT_EQ(l.recordSize, c.recordSize);
    EXPECT_EQ(l.recordCount, c.records);
    // Each section must start where the previous one ended, beginning at 0.
    EXPECT_EQ(l.offset, end);
    EXPECT_EQ(l.recordSize * l.recordCount, l.length);
    end = l.offset + l.length;
  }
  EXPECT_EQ(end, static_cast<int>(kScheduleImageSize));
}

// Records and bytes are counted from 1, so record r's byte j sits at offset + (r - 1) * recordSize
// + j - 1; for example, Weekly record 7 starts at 564 + 6 * 84 = 1068 and Dated record 31 at 30 *
// 15 = 450.
TEST(ScheduleSections, ReadTheirRecordsFromTheirPlaceInTheImage) {
  const Bytes image = Pattern(kScheduleImageSize);
  struct Case {
    ScheduleSectionKind kind;
    int record;
    std::size_t firstImageByte;  // of the record's byte 1
  };
  const Case cases[] = {{ScheduleSectionKind::Weekly, 1, 564},
                        {ScheduleSectionKind::Weekly, 7, 1068},
                        {ScheduleSectionKind::Dated, 1, 0},
                        {ScheduleSectionKind::Dated, 31, 450},
                        {ScheduleSectionKind::Holiday, 1, 465}};
  for (const Case& c : cases) {
    ScheduleSection section(c.kind);
    ASSERT_TRUE(section.ReadFrom(image));
    for (int j = 1; j <= section.Layout().recordSize; ++j)
      ASSERT_EQ(section.Byte(c.record, j), image[c.firstImageByte + j - 1]) << c.record << " byte " << j;
  }
  // Holiday bytes 465..563 holding 1..99 give the record whose byte j is j.
  Bytes counted(kScheduleImageSize, 0);
  // Image index 464 + j is Holiday byte j, so indices 465..563 hold 1..99.
  for (int j = 1; j <= 99; ++j) counted[464 + j] = static_cast<std::uint8_t>(j);
  ScheduleSection holiday(ScheduleSectionKind::Holiday);
  ASSERT_TRUE(holiday.ReadFrom(counted));
  for (int j = 1; j <= 99; ++j) EXPECT_EQ(holiday.Byte(1, j), j);
}

// Weekly has records 1..7 and bytes 1..84, so record 0, record 8 and byte 85 are refused.
TEST(ScheduleSections, RefuseAPlaceOutsideThemAndAShortImage) {
  ScheduleSection weekly(ScheduleSectionKind::Weekly);
  EXPECT_THROW(weekly.Byte(0, 1), std::out_of_range);
  EXPECT_THROW(weekly.Byte(8, 1), std::out_of_range);
  EXPECT_THROW(weekly.Byte(1, 85), std::out_of_range);
  // An interval starting at byte 82 does not fit in the 84-byte record, though byte 84 alone can
  // be set.
  EXPECT_THROW(weekly.SetInterval(1, 82, {}), std::out_of_range);
  weekly.SetByte(7, 84, 9);
  Bytes shortImage(kScheduleImageSize - 1, 0x11);
  // A write into an image one byte short is refused and leaves every byte of it as it was.
  EXPECT_FALSE(weekly.WriteInto(shortImage));
  EXPECT_EQ(shortImage, Bytes(kScheduleImageSize - 1, 0x11));
  EXPECT_FALSE(weekly.ReadFrom(Pattern(100)));
  // A refused read still leaves the section all zero, wiping the 9 set above.
  EXPECT_EQ(weekly.Flat(), Bytes(588, 0));
}

// The start hour's low six bits give the hour and its top bits are left out of the minutes: 0x47
// gives hour 7, so 7:30 is 450; 0xFF gives hour 63.
TEST(ScheduleIntervals, CarryTheActionInTheTopBitsOfTheStartHour) {
  const ScheduleInterval i{0x47, 30, 9, 0};
  EXPECT_EQ(i.StartMinutes(), 450);
  EXPECT_EQ(i.EndMinutes(), 540);
  // An end of 24:00 is allowed and gives 1440.
  EXPECT_EQ((ScheduleInterval{0, 0, 24, 0}.EndMinutes()), 1440);
  EXPECT_EQ((ScheduleInterval{0xFF, 59, 0, 0}.StartMinutes()), 63 * 60 + 59);
}

class ScheduleStore : public ScheduleDbTest {};

TEST_F(ScheduleStore, ASaveWritesItsOwnSectionAndMarksThePanel) {
  const Bytes before = Pattern(kScheduleImageSize);
  SetImage(3, before);
  struct Case {
    ScheduleSectionKind kind;
    std::size_t from, to;  // the section's bytes in the image
  };
  for (const Case& c : {Case{ScheduleSectionKind::Weekly, 564, 1151}, Case{ScheduleSectionKind::Dated, 0, 464},
                        Case{ScheduleSectionKind::Holiday, 465, 563}}) {
    SetImage(3, before);
    // The written mark is cleared each round so that every save's own mark can be checked.
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0");
    ScheduleSection section(c.kind);
    ASSERT_TRUE(LoadScheduleSection(section, 3));
    // Another editor's section changes in the database meanwhile: the save
    // keeps it.
    Bytes meanwhile = before;
    // The outside byte lies in another section: 600 falls in Weekly when Dated is tested, 10 falls
    // in Dated otherwise.
    const std::size_t other = c.from == 0 ? 600 : 10;
    meanwhile[other] = 0xEE;
    SetImage(3, meanwhile);
    // Record 1 byte 2 is the section's second byte, image index from + 1.
    section.SetByte(1, 2, 0xAB);
    ui::MessageBoxScript boxes;
    ASSERT_TRUE(SaveScheduleSection(section, 3));
    EXPECT_TRUE(boxes.Shown().empty());
    const Bytes after = Image(3);
    ASSERT_EQ(after.size(), kScheduleImageSize);
    for (std::size_t i = 0; i < kScheduleImageSize; ++i) {
      if (i == c.from + 1)
        EXPECT_EQ(after[i], 0xAB);
      else
        ASSERT_EQ(after[i], meanwhile[i]) << i;
    }
    // Only the saved panel is marked written; panel 4 stays 0.
    EXPECT_EQ(Written(3), 1);
    EXPECT_EQ(Written(4), 0);
  }
  // No journal row for a schedule.
  db::Recordset journal = db().OpenRecordset("SELECT Count(*) FROM Journal");
  EXPECT_EQ(journal[0].ToLong(), 0);
}

// Record 7 byte 84 of Weekly is image index 564 + 6 * 84 + 83 = 1151, the image's last byte; the 8
// bytes after it survive the save.
TEST_F(ScheduleStore, BytesPastTheImageAreKept) {
  Bytes longer = Pattern(kScheduleImageSize + 8);
  SetImage(3, longer);
  ScheduleSection weekly(ScheduleSectionKind::Weekly);
  ASSERT_TRUE(LoadScheduleSection(weekly, 3));
  weekly.SetByte(7, 84, 0);
  ui::MessageBoxScript boxes;
  ASSERT_TRUE(SaveScheduleSection(weekly, 3));
  longer[1151] = 0;
  EXPECT_EQ(Image(3), longer);
}

// A panel without a stored schedule loads as the empty schedule and saves
// into it; a panel that has no row is refused.
TEST_F(ScheduleStore, APanelWithoutAnImageLoadsAndSavesAsTheEmptySchedule) {
  SetNullImage(4);
  ScheduleSection dated(ScheduleSectionKind::Dated);
  // The load replaces this byte with the empty schedule.
  dated.SetByte(1, 1, 5);
  ASSERT_TRUE(LoadScheduleSection(dated, 4));
  EXPECT_EQ(dated.Flat(), Bytes(465, 0));
  dated.SetByte(2, 13, 16);
  {
    ui::MessageBoxScript boxes;
    EXPECT_TRUE(SaveScheduleSection(dated, 4));
    EXPECT_TRUE(boxes.Shown().empty());
  }
  Bytes expected(kScheduleImageSize, 0);
  // Record 2 byte 13 of Dated is index 15 + 12 = 27 in a full zero image created by the save.
  expected[15 + 12] = 16;
  EXPECT_EQ(Image(4), expected);
  EXPECT_EQ(Written(4), 1);

  // A missing row still loads as zeros; only the save fails, with a critical box, and it adds no
  // row.
  ASSERT_TRUE(LoadScheduleSection(dated, 99));  // no row at all
  EXPECT_EQ(dated.Flat(), Bytes(465, 0));
  dated.SetByte(2, 13, 16);
  ui::MessageBoxScript boxes;
  EXPECT_FALSE(SaveScheduleSection(dated, 99));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Error saving schedule!");
  EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
  EXPECT_EQ(dated.Byte(2, 13), 16);  // the working copy stays
  EXPECT_EQ(One("SELECT Count(*) FROM ПРИБОР WHERE КОД_ПРИБОРА=99").ToLong(), 0);
}

TEST_F(ScheduleStore, AnImageTooShortIsNeitherReadNorWritten) {
  const Bytes shortImage = Pattern(kScheduleImageSize - 1);
  SetImage(4, shortImage);
  ScheduleSection holiday(ScheduleSectionKind::Holiday);
  {
    ui::MessageBoxScript boxes;
    // A short image fails the load with its own message, unlike a database failure, and the
    // section stays zero.
    EXPECT_FALSE(LoadScheduleSection(holiday, 4));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(ShortImageText()));
  }
  EXPECT_EQ(holiday.Flat(), Bytes(99, 0));
  holiday.SetByte(1, 99, 1);
  ui::MessageBoxScript boxes;
  EXPECT_FALSE(SaveScheduleSection(holiday, 4));
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Error saving schedule!"});
  // The refused save leaves the stored image and its written mark untouched.
  EXPECT_EQ(Image(4), shortImage);
  EXPECT_EQ(Written(4), 0);
}

TEST_F(ScheduleStore, ADatabaseFailureLoadsNothingAndSaysNothing) {
  db().Close();  // every statement now fails
  ScheduleSection weekly(ScheduleSectionKind::Weekly);
  ui::MessageBoxScript boxes;
  // A load that fails in the database shows no box, while the save still reports its error.
  EXPECT_FALSE(LoadScheduleSection(weekly, 3));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(SaveScheduleSection(weekly, 3));
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Error saving schedule!"});
}

}  // namespace
}  // namespace vx::schedules
