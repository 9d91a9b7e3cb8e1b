#pragma once
// The day, month and year lists of a schedule date (the dated and holiday
// editors): "Любой" (item data 0) and 1..31; "Любой" and the twelve month
// names (genitive when the date has a year); "Любой" and 2001..2099 (item
// data 1..99). Each list stands on the entry whose data is the date's byte,
// or on none.
#include <QComboBox>

namespace vx::schedules {

struct DateLists {
  QComboBox* day;
  QComboBox* month;
  QComboBox* year;
};

// Refills the three lists for a date; selecting an entry raises nothing.
void FillDateListEntries(const DateLists& lists, int year, int month, int day);
// The entry of `list` whose data is `value`; -1 when there is none.
int EntryOfValue(const QComboBox* list, int value);

}  // namespace vx::schedules
