#include "schedules/schedule_commands.h"

#include <exception>

#include "core/shared_state.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "schedules/fschedule_date.h"
#include "schedules/fschedule_holyday.h"
#include "schedules/fschedule_week.h"

namespace vx::schedules {

namespace {

template <class Editor>
void OpenEditor() {
  if (Editor* open = ui::FindForm<Editor>()) {
    ui::WindowFrame(open)->raise();
    return;
  }
  if (core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel) == 0) return;
  try {
    ui::LoadForm<Editor>();
  } catch (const std::exception& e) {
    core::Shared().FormLoading = false;
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, QStringLiteral("Ошибка системы"));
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
