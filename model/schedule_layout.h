#pragma once
// The layout of a panel's access schedule: the column РАСПИСАНИЕ of ПРИБОР,
// 1152 bytes in three sections that follow one another without gaps, and
// that a type-11 panel receives as they are:
//
//   section   kind  offset  length  record  records
//   dated       1      0     465     15      31
//   holiday     2    465      99     99       1
//   weekly      3    564     588     84       7
//
// A panel of type kSchedulePanelType holds a schedule; a new one (made by
// its card, by a copy or by the import of a read-back image) starts from
// the empty schedule, kScheduleImageSize zero bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::model {

inline constexpr std::size_t kScheduleImageSize = 1152;
inline constexpr int kSchedulePanelType = 11;

inline std::vector<std::uint8_t> EmptyScheduleImage() { return std::vector<std::uint8_t>(kScheduleImageSize, 0); }

enum class ScheduleSectionKind { Dated = 1, Holiday = 2, Weekly = 3 };

struct ScheduleSectionLayout {
  int offset = 0;
  int length = 0;
  int recordSize = 0;
  int recordCount = 0;
};

constexpr ScheduleSectionLayout ScheduleLayoutOf(ScheduleSectionKind kind) {
  switch (kind) {
    case ScheduleSectionKind::Dated: return {0, 465, 15, 31};
    case ScheduleSectionKind::Holiday: return {465, 99, 99, 1};
    case ScheduleSectionKind::Weekly: break;
  }
  return {564, 588, 84, 7};
}

}  // namespace vx::model
