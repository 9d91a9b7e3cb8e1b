/*
 * Fills a date's day, month and year lists with "Любой" (value 0) and their values, then chooses
 * the entries that hold the given values.
 */
#include "schedules/date_lists.h"

#include <QSignalBlocker>

#include "schedules/schedule_text.h"

namespace vx::schedules {

int EntryOfValue(const QComboBox* list, int value) {
  for (int i = 0; i < list->count(); ++i)
    if (list->itemData(i).toInt() == value) return i;
  return -1;
}

void FillDateListEntries(const DateLists& lists, int year, int month, int day) {
  // Signals stay blocked while filling, so the clears and choices raise no change handlers.
  const QSignalBlocker d(lists.day), m(lists.month), y(lists.year);
  const QString any = QStringLiteral("Любой");
  lists.day->clear();
  lists.day->addItem(any, 0);
  for (int n = 1; n <= 31; ++n) lists.day->addItem(QString::number(n), n);
  lists.month->clear();
  lists.month->addItem(any, 0);
  // Month titles depend on whether a year is given (year != 0).
  for (int n = 1; n <= 12; ++n) lists.month->addItem(MonthTitle(n, year != 0), n);
  lists.year->clear();
  lists.year->addItem(any, 0);
  for (int n = 1; n <= 99; ++n)
    lists.year->addItem(QStringLiteral("20") + QString::number(n).rightJustified(2, QLatin1Char('0')), n);
  // A value that no entry holds gives -1, which leaves the list with no choice.
  lists.day->setCurrentIndex(EntryOfValue(lists.day, day));
  lists.month->setCurrentIndex(EntryOfValue(lists.month, month));
  lists.year->setCurrentIndex(EntryOfValue(lists.year, year));
}

}  // namespace vx::schedules
