#pragma once
// The schedule commands of the main window: "недельное", "на дату" and
// "праздничное" of the context submenu "Расписание доступа", which the
// panel card also runs for its schedule parameters. Each opens its editor
// for the panel current at that moment, when that panel keeps schedules
// (type 11; for any other panel nothing opens); an editor already open is
// brought to the front as it is (it keeps the panel it was opened for).
#include "core/command_registry.h"

namespace vx::schedules {

inline constexpr int kSchedulePanelType = 11;

void RegisterScheduleCommands(core::CommandRegistry& commands);

// What the commands run.
void OpenWeekSchedule();
void OpenDateSchedule();
void OpenHolidaySchedule();

}  // namespace vx::schedules
