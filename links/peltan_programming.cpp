// Programming a type-17 panel: commands 2, 6 (the computer's clock) and 8,
// each with its pause, then the first-programming date (only when none is
// stored) and the written mark. No journal row.
#include "core/shared_state.h"
#include "links/panel_link.h"
#include "platform/ui/message_box.h"

namespace vx::links {

namespace {
constexpr int kPeltanCommands[] = {peltan::kPanelSettings, peltan::kClock, peltan::kOutputSettings};
}

void PanelLink::ProgramPeltanPanel() {
  const Call call(*this);
  if (!Claim(QStringLiteral("программирование прибора"))) return;
  BeginExchange(Intent::Program, kPeltanFamily, SelectedPanel());
  try {
    // The panel as it is before any body of it is built.
    exchange_.stamp = library::ReadPanelChangeStamp(exchange_.panel);
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);  // nothing is sent
    return;
  }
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
        EndAfterFailedSend();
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
      core::Shared().LocalBase.Execute(
          "UPDATE ПРИБОР SET ДАТА_ВВОДА=Now WHERE КОД_ПРИБОРА=? AND IsNull(ДАТА_ВВОДА)=True",
          {db::Value(exchange_.panel)});
      MarkProgrammed(false);
      return;
    }
  } catch (const std::exception& e) {
    // A step that cannot be carried out never leaves the exchange standing.
    EndPanelExchange(ExchangeResult::PanelError,
                     QStringLiteral("Программирование прервано: ") + QString::fromUtf8(e.what()));
    return;
  }
  EndPanelExchange(ExchangeResult::PanelError, QStringLiteral("Программирование прервано."));
}

}  // namespace vx::links
