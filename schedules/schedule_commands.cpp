/*
 * Registers the three schedule commands, each of which opens its editor type through OpenEditor.
 * An editor of that type already open is only raised. Otherwise the current panel code is taken,
 * its КОД_ТП is checked against kSchedulePanelType, and the form is loaded; the form reads the
 * panel itself in FormLoad.
 */
#include "schedules/schedule_commands.h"

#include <exception>
#include <string>

#include "core/shared_state.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "schedules/fschedule_date.h"
#include "schedules/fschedule_holyday.h"
#include "schedules/fschedule_week.h"

namespace vx::schedules {

namespace {

// Whether the panel keeps access schedules: a type-11 panel.
bool HasSchedules(std::int32_t panel) {
  vx::db::Recordset rs =
      core::Shared().LocalBase.OpenRecordset("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {vx::db::Value(panel)});
  // A missing row or a NULL type counts as no schedules.
  return !rs.Eof() && !rs[0].IsNull() && rs[0].ToLong() == kSchedulePanelType;
}

template <class Editor>
void OpenEditor() {
  if (Editor* open = ui::FindForm<Editor>()) {
    ui::WindowFrame(open)->raise();
    return;
  }
  const std::int32_t panel = core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel);
  // A zero panel code opens nothing.
  if (panel == 0) return;
  try {
    if (!HasSchedules(panel)) return;
    ui::LoadForm<Editor>();
  } catch (const std::exception& e) {
    // FormLoading is cleared so that a load failing part way does not leave the editors' handlers
    // returning early.
    core::Shared().FormLoading = false;
    ui::ShowSystemError(e);
  }
}

}  // namespace

void OpenWeekSchedule() { OpenEditor<FScheduleWeek>(); }
void OpenDateSchedule() { OpenEditor<FScheduleDate>(); }
void OpenHolidaySchedule() { OpenEditor<FScheduleHolyday>(); }

void RegisterScheduleCommands(core::CommandRegistry& commands) {
  commands.Register(model::command::WeekSchedule, &OpenWeekSchedule);
  commands.Register(model::command::ScheduleForDate, &OpenDateSchedule);
  commands.Register(model::command::HolidaySchedule, &OpenHolidaySchedule);
}

}  // namespace vx::schedules
