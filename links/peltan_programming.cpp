// Programming a type-17 panel: commands 2, 6 (the computer's clock) and 8,
// each with its pause, then the first-programming date (only when none is
// stored) and the written mark. No journal row.
#include "core/shared_state.h"
#include "links/panel_link.h"

namespace vx::links {

namespace {
constexpr int kPeltanCommands[] = {peltan::kPanelSettings, peltan::kClock, peltan::kOutputSettings};
}

void PanelLink::ProgramPeltanPanel() {
  const Call call(*this);
  BeginExchange(Intent::Program, kPeltanFamily, SelectedPanel());
  if (!OpenPanelPort(17, false)) return;
  ProgramStep = 1;
  RetryCount = 0;
  core::Shared().UserAnswer = 0;
  bar_ = {5, 1, "Пожалуйста, подождите!", false};
  sequence_ = Sequence::Peltan;
  ShowBar();
  PumpEvents();
  PeltanProgrammingStep(1);
}

void PanelLink::PeltanProgrammingStep(int mode) {
  if (sequence_ != Sequence::Peltan) return;
  if (timers_) timers_->DisarmTimeOut();
  if (mode == 2)
    --ProgramStep;
  else
    RetryCount = 0;
  if (bar_.value != bar_.maximum) {
    bar_.value = ProgramStep;
    ShowBar();
    PumpEvents();
  }
  try {
    if (ProgramStep >= 1 && ProgramStep <= 3) {
      const int index = ProgramStep - 1;
      if (!SendStepCommand(kPeltanCommands[index], true, false, kPeltanFamily)) {
        EndPanelExchange(ExchangeResult::JumperError);
        return;
      }
      ++ProgramStep;
      Sleep(waits_.peltanPause[index]);
      return;
    }
    if (ProgramStep == 4) {
      bar_.value = bar_.maximum;
      ShowBar();
      PumpEvents();
      Sleep(waits_.beforeEnd);
      db::Database& db = core::Shared().LocalBase;
      db.Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=Now WHERE КОД_ПРИБОРА=? AND IsNull(ДАТА_ВВОДА)=True",
                 {db::Value(exchange_.panel)});
      db.Execute("UPDATE ПРИБОР SET ВРЕМЯ_ВЫГРУЗКИ=Now, ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=?", {db::Value(exchange_.panel)});
      if (hooks_.panelMarked) hooks_.panelMarked(exchange_.panel);
      EndPanelExchange(ExchangeResult::Programmed);
      return;
    }
  } catch (const std::exception&) {
    // Reported below as the panel's error.
  }
  // A step that cannot be carried out never leaves the exchange standing.
  EndPanelExchange(ExchangeResult::PanelError);
}

}  // namespace vx::links
