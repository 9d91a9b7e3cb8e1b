#pragma once
// The schedule image of a panel: the column РАСПИСАНИЕ of ПРИБОР, laid out
// in three sections (model/schedule_layout.h).
//
// Every record is made of 4-byte intervals (ScheduleInterval): the action in
// the top two bits of byte 0 and the start hour in its low six bits, the
// start minute, the end hour, the end minute. A weekly record holds seven
// days (Monday first) of three intervals; a dated record three intervals
// then year (0 any, 1..99 = 2001..2099), month (0 every) and day (0 any);
// the holiday record three intervals then 28 dates of three bytes, and
// three bytes the editors leave alone.
//
// A schedule editor works on a ScheduleSection of its own, loaded from and
// saved into the image of the panel it was opened for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/schedule_layout.h"

namespace vx::schedules {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kScheduleImageSize = model::kScheduleImageSize;

using model::ScheduleSectionKind;
using SectionLayout = model::ScheduleSectionLayout;
inline constexpr SectionLayout LayoutOf(ScheduleSectionKind kind) { return model::ScheduleLayoutOf(kind); }

// One interval as four stored bytes.
struct ScheduleInterval {
  std::uint8_t startHour = 0;  // byte 0: action bits 7-6, hour bits 5-0
  std::uint8_t startMinute = 0;
  std::uint8_t endHour = 0;
  std::uint8_t endMinute = 0;

  int StartMinutes() const { return (startHour & 0x3F) * 60 + startMinute; }
  int EndMinutes() const { return endHour * 60 + endMinute; }
};

// The working copy of one section, records and bytes numbered from 1.
class ScheduleSection {
 public:
  explicit ScheduleSection(ScheduleSectionKind kind);

  ScheduleSectionKind Kind() const { return kind_; }
  const SectionLayout& Layout() const { return layout_; }
  int RecordCount() const { return layout_.recordCount; }

  // Byte `byte` (1..record size) of record `record` (1..record count);
  // a place outside the section raises std::out_of_range.
  std::uint8_t Byte(int record, int byte) const;
  void SetByte(int record, int byte, std::uint8_t value);

  // The interval whose first byte is `firstByte` of the record.
  ScheduleInterval Interval(int record, int firstByte) const;
  void SetInterval(int record, int firstByte, const ScheduleInterval& interval);

  // The records laid out flat, record 1 first (length bytes).
  const Bytes& Flat() const { return bytes_; }
  void Clear();

  // Takes the section out of a stored image; false (and all zeros) when
  // the image is shorter than kScheduleImageSize.
  bool ReadFrom(const Bytes& image);
  // Puts the section into a stored image, every byte outside it kept (also
  // bytes past kScheduleImageSize); false, with nothing written, when the
  // image is shorter than kScheduleImageSize.
  bool WriteInto(Bytes& image) const;

 private:
  std::size_t Place(int record, int byte) const;

  ScheduleSectionKind kind_;
  SectionLayout layout_;
  Bytes bytes_;
};

// Weekly list row r (1..21) of a template: interval ((r - 1) mod 3) + 1 of
// day ((r - 1) div 3) + 1, whose first record byte is 4r - 3.
inline int WeeklyRowDay(int row) { return (row - 1) / 3 + 1; }
inline int RowFirstByte(int row) { return 4 * row - 3; }
// Record bytes of a dated record's date, and of holiday date n (1..28).
inline constexpr int kDatedYearByte = 13;
inline constexpr int kHolidayDates = 28;
inline int HolidayYearByte(int date) { return 3 * date + 10; }

// Reads the section of the panel's image into `section` (zeros first).
// A panel without a row or without an image loads as zeros. False, without
// a message, when the database fails; false after the message
// ShortImageText when the stored image is shorter than kScheduleImageSize
// (it is neither read nor written).
bool LoadScheduleSection(ScheduleSection& section, std::int32_t panel);

// Writes the section into the panel's stored image, every byte outside the
// section as stored now, and marks the panel changed (ЗАПИСЬ 1 with
// ВРЕМЯ_ИЗМЕНЕНИЯ; the caller tells of it, PanelChangedMarkCommitted), in
// one transaction; writes no journal row. A panel without a stored image
// gets the empty schedule (model::EmptyScheduleImage) with the section in
// it. On any failure (no row, an image shorter than kScheduleImageSize, a
// database error) nothing is changed, the box "Error saving schedule!" is
// shown (a disk that failed named below it) and the result is false. The
// section itself is never changed.
bool SaveScheduleSection(const ScheduleSection& section, std::int32_t panel);

// The message about a stored image too short to hold the schedules.
const char* ShortImageText();

}  // namespace vx::schedules
