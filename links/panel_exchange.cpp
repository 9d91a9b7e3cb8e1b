// The exchange driver of the panel link: building and sending requests,
// the reply pump and its time-out, acting on replies, ending an exchange.
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <thread>

#include "core/context_services.h"
#include "core/progress_window.h"
#include "core/settings.h"
#include "core/shared_state.h"
#include "platform/db/recordset.h"
#include "forms/card_registry.h"
#include "library/panel_image.h"
#include "library/panel_status.h"
#include "library/window_lock.h"
#include "links/flog.h"
#include "links/panel_link.h"
#include "platform/ui/list_view.h"
#include "model/check_tables.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tree/tree_engine.h"

namespace vx::links {

namespace {

const std::array<std::uint8_t, 128>& Table() { return model::ScrambleTableValues(); }

db::Recordset Query(const std::string& sql, const std::vector<db::Value>& params = {}) {
  return core::Shared().LocalBase.OpenRecordset(sql, params);
}

QString Format4(const db::Value& v) {
  return QString::number(v.IsNull() ? 0 : v.ToLong()).rightJustified(4, QLatin1Char('0'));
}

// "P Ольмин-100 (Объект 'O N')" of the first row of a panel lookup.
QString RegisteredAs(db::Recordset& rs) {
  return Format4(rs["НОМЕР_ПРИБОРА"]) + QStringLiteral(" Ольмин-100 (Объект '") + Format4(rs["НОМЕР_ОБЪЕКТА"]) +
         QStringLiteral(" ") + QString::fromStdString(rs["НАИМЕНОВАНИЕ"].ToText()) + QStringLiteral("')'!");
}

db::Recordset PanelById(std::uint32_t id) {
  return Query(
      "SELECT ПРИБОР.КОД_ПРИБОРА,ПРИБОР.КОД_ОБЪЕКТА, ОБЪЕКТ.НАИМЕНОВАНИЕ, ПРИБОР.НОМЕР_ПРИБОРА, "
      "ОБЪЕКТ.НОМЕР_ОБЪЕКТА FROM ПРИБОР LEFT JOIN ОБЪЕКТ ON ПРИБОР.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА WHERE "
      "ПРИБОР.ИДЕНТИФИКАТОР=?",
      {db::Value(static_cast<long long>(id))});
}

ClockReading ComputerClock() {
  const QDateTime now = QDateTime::currentDateTime();
  return {now.date().year(), now.date().month(), now.date().day(),
          now.time().hour(), now.time().minute(), now.time().second()};
}

void ShowPanelInTree(std::int32_t panel, std::int32_t) {
  try {
    tree::SetCurrentContext(model::cls::Panel, panel);
    tree::SelectCurrentNode();
  } catch (const std::exception&) {
    // Without the tree the card still opens on the panel's context.
    try {
      core::SetRecordContext(model::cls::Panel, panel);
    } catch (const std::exception&) {
    }
  }
  core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel) = panel;
  core::Shared().CurrentClassId = model::cls::Panel;
  if (!forms::SelectCardForm()) return;
  if (QWidget* card = forms::LoadSelectedCard()) {
    ui::WindowFrame(card)->show();
  }
}

void RefreshOpenPanelCard() {
  library::RefreshPanelStatus();
  core::Shared().PanelChanged = false;
}

}  // namespace

ResultMessage ExchangeResultMessage(ExchangeResult result) {
  switch (result) {
    case ExchangeResult::NoAnswer: return {QStringLiteral("Прибор не отвечает!"), ui::vbCritical};
    case ExchangeResult::Programmed: return {QStringLiteral("Прибор успешно запрограммирован!"), ui::vbInformation};
    case ExchangeResult::JumperError:
      return {QStringLiteral("Ошибка! Возможно, не снята перемычка программирования прибора."), ui::vbCritical};
    case ExchangeResult::PanelError: return {QStringLiteral("Ошибка! "), ui::vbCritical};
    case ExchangeResult::SilentEnd: break;
  }
  return {};
}

// ---------------------------------------------------------------- timers

QtExchangeTimers::QtExchangeTimers(QTimer* pump, QTimer* timeOut) : pump_(pump), timeOut_(timeOut) {}
void QtExchangeTimers::ArmPump() {
  if (pump_) pump_->start();
}
void QtExchangeTimers::DisarmPump() {
  if (pump_) pump_->stop();
}
void QtExchangeTimers::ArmTimeOut() {
  if (timeOut_) timeOut_->start();
}
void QtExchangeTimers::DisarmTimeOut() {
  if (timeOut_) timeOut_->stop();
}

// ---------------------------------------------------------------- the link

PanelLink::PanelLink() : port_(std::make_unique<serial::CommPort>()), clock_(ComputerClock) {
  hooks_.showPanel = ShowPanelInTree;
  hooks_.programmed = RefreshOpenPanelCard;
  hooks_.closeChildForms = [] { library::CloseChildForms(); };
  hooks_.startLogReading = [this] { StartLogReading(); };
  hooks_.handleLogReply = [this] { HandleLogReply(); };
  hooks_.logCleared = [] {
    // The cleared log shows as an empty list.
    if (FLog* window = LogWindow()) {
      window->LV->ClearItems();
      ui::WindowFrame(window)->show();
      window->SetCommandButton();
    }
  };
}

PanelLink::~PanelLink() = default;

void PanelLink::SetClock(std::function<ClockReading()> clock) { clock_ = clock ? std::move(clock) : ComputerClock; }

model::Progress& PanelLink::Progress() {
  static core::ProgressWindow window;
  return progress_ ? *progress_ : window;
}

void PanelLink::ShowBar() {
  bar_.shown = true;
  Progress().Start(bar_.maximum, bar_.text, bar_.value);
}

void PanelLink::CloseBar() {
  if (!bar_.shown) return;
  bar_.shown = false;
  Progress().Finish();
}

void PanelLink::Sleep(std::chrono::milliseconds wait) {
  if (wait.count() > 0) std::this_thread::sleep_for(wait);
}

void PanelLink::PumpEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

std::int32_t PanelLink::SelectedPanel() const {
  return core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel);
}

void PanelLink::BuildPanelFrame(int command, bool scramble, bool rebuild, int family) {
  if (family != kOlminFamily && family != kPeltanFamily) return;
  Bytes body = ExportBuffer;
  if (rebuild) {
    // The body for the panel being programmed (or the selected one) and,
    // for the key record, the key of the current selection.
    core::SharedState& s = core::Shared();
    library::PanelImageRequest request;
    request.panelCode = sequence_ != Sequence::None && programPanel_ != 0 ? programPanel_ : SelectedPanel();
    request.keyCode = s.CurrentSelection(model::sel::Code, model::cls::Key);
    library::PanelImageResult built = library::BuildCommandBody(family, command, request);
    if (!built.ok()) throw FrameError(built.error);
    body = std::move(built.bytes);
    ExportBuffer = body;
  }
  WriteCommandFields(family, command, body, Log, clock_());
  SendBuffer = family == kOlminFamily ? BuildCrcFrame(body, scramble, Table(), draw_) : BuildSumFrame(command, body);
}

bool PanelLink::SendPanelCommand(int command, bool rebuild, bool scramble, int family) {
  bool sent = false;
  try {
    BuildPanelFrame(command, scramble, rebuild, family);
    PumpEvents();
    port_->Output(SendBuffer);
    sent = true;
    PendingCommand = command;
    PumpEvents();
    if (timers_) {
      timers_->ArmPump();
      timers_->ArmTimeOut();
    }
  } catch (const std::exception&) {
    if (timers_) timers_->ArmTimeOut();
  }
  return sent;
}

bool PanelLink::SendStepCommand(int command, bool rebuild, bool scramble, int family) {
  try {
    db::Recordset rs = Query("SELECT * FROM ExportCommand WHERE ArrayID=? AND CommandNum=?",
                             {db::Value(family), db::Value(command)});
    if (rs.Eof()) return false;
    bar_.text = "Пожалуйста, подождите! " + rs["Name"].ToText() + "...";
  } catch (const std::exception&) {
    return false;
  }
  ShowBar();
  PumpEvents();
  return SendPanelCommand(command, rebuild, scramble, family);
}

void PanelLink::EndPanelExchange(ExchangeResult result) {
  try {
    if (timers_) {
      timers_->DisarmTimeOut();
      // The pump goes too: nothing is outstanding once the exchange ends.
      timers_->DisarmPump();
    }
    CloseBar();
    // Whatever locked the main window for the exchange (a log reading locks
    // it before any progress is shown) gives it back.
    library::UnlockMainWindow();
    PumpEvents();
    PendingCommand = 0;
    core::Shared().UserAnswer = 0;
    sequence_ = Sequence::None;
    if (port_->IsOpen()) port_->Close();
    const ResultMessage message = ExchangeResultMessage(result);
    if (!message.text.isEmpty()) ui::MsgBox(message.text, message.icon);
    if (result == ExchangeResult::Programmed && hooks_.programmed) hooks_.programmed();
    if (result == ExchangeResult::SilentEnd && hooks_.closeChildForms) hooks_.closeChildForms();
  } catch (const std::exception&) {
  }
  if (hooks_.ended) hooks_.ended(result);
}

void PanelLink::FinishQuietly() {
  if (timers_) {
    timers_->DisarmTimeOut();
    timers_->DisarmPump();
  }
  CloseBar();
  library::UnlockMainWindow();
  PendingCommand = 0;
  sequence_ = Sequence::None;
  try {
    if (port_->IsOpen()) port_->Close();
  } catch (const std::exception&) {
  }
  if (hooks_.ended) hooks_.ended(std::nullopt);
}

// ---------------------------------------------------------------- the pump

void PanelLink::TimerInPocket_Timer() {
  if (timers_) timers_->DisarmPump();
  core::SharedState& s = core::Shared();
  int waiting = 0;
  try {
    if (!port_->IsOpen()) return;
    waiting = port_->InBufferCount();
  } catch (const std::exception&) {
    if (timers_) timers_->ArmPump();
    return;
  }
  // A cancel ends the exchange at the next look, whether bytes wait or not.
  if (s.UserAnswer == 1) {
    EndPanelExchange(ExchangeResult::SilentEnd);
    return;
  }
  if (waiting < 2) {
    if (timers_) timers_->ArmPump();
    return;
  }
  if (timers_) timers_->DisarmTimeOut();
  const int lengthIndex = s.CurrentSelection(model::sel::Type, model::cls::Panel) == 11 ? 1 : 0;
  const int family = lengthIndex == 1 ? kOlminFamily : kPeltanFamily;
  ReceiveBuffer.clear();
  try {
    port_->SetInputLen(2);
    for (;;) {
      if (!port_->WaitForInput(1, waits_.pumpRead)) {
        // The frame stopped half-way: it is dropped, and the time-out runs
        // again so that a panel that says no more ends the exchange.
        ReceiveBuffer.clear();
        if (timers_) {
          timers_->ArmPump();
          timers_->ArmTimeOut();
        }
        return;
      }
      const serial::Bytes chunk = port_->Input();
      ReceiveBuffer.insert(ReceiveBuffer.end(), chunk.begin(), chunk.end());
      if (ReceivedCount() <= lengthIndex) {
        port_->SetInputLen(lengthIndex + 1 - ReceivedCount());
        continue;
      }
      const int length = ReceiveBuffer[static_cast<std::size_t>(lengthIndex)];
      if (ReceivedCount() < length) {
        port_->SetInputLen(length - ReceivedCount());
        continue;
      }
      break;
    }
  } catch (const std::exception&) {
    EndPanelExchange(ExchangeResult::NoAnswer);
    return;
  }
  HandlePanelReply(family);
}

void PanelLink::TControlTimeOut_Timer() { EndPanelExchange(ExchangeResult::NoAnswer); }

// ---------------------------------------------------------------- replies

void PanelLink::HandlePanelReply(int family) {
  try {
    if (PendingCommand == 0 && sequence_ == Sequence::None) return;  // no exchange: not ours
    if (family == kOlminFamily)
      HandleOlminReply();
    else
      HandlePeltanReply();
  } catch (const std::exception&) {
    EndPanelExchange(ExchangeResult::PanelError);
  }
}

void PanelLink::HandleOlminReply() {
  OlminReply reply = DecodeOlminReply(ReceiveBuffer, Table());
  switch (reply.fault) {
    case ReplyFault::None: break;
    case ReplyFault::Status: EndPanelExchange(ExchangeResult::PanelError); return;
    default: EndPanelExchange(ExchangeResult::NoAnswer); return;
  }
  ReceiveBuffer = std::move(reply.frame);
  const auto command = core::Shared().CurrentCommand;
  switch (reply.code) {
    case kIdentityAnswer:
      if (PendingCommand != 120) break;
      if (!reply.identity) {
        EndPanelExchange(ExchangeResult::NoAnswer);  // too short to hold the identifier
        return;
      }
      IdentityCheck(*reply.identity);
      return;
    case kLogEventAnswer:
      if (!hooks_.handleLogReply) break;
      hooks_.handleLogReply();
      return;
    case kDoneAnswer:
      if (sequence_ == Sequence::Olmin && command == model::cmd::Export && PendingCommand != 120) {
        OlminProgrammingStep(1);
        return;
      }
      if (sequence_ == Sequence::None && PendingCommand == 22) {
        FinishQuietly();
        if (hooks_.logCleared) hooks_.logCleared();
        return;
      }
      break;
    case kRefusalAnswer: EndPanelExchange(ExchangeResult::JumperError); return;
    default: break;
  }
  // An answer that fits no request under way.
  EndPanelExchange(ExchangeResult::PanelError);
}

void PanelLink::IdentityCheck(std::uint32_t id) {
  core::SharedState& s = core::Shared();
  std::int32_t panel = 0, site = 0;
  const auto command = s.CurrentCommand;
  if (command == model::cmd::Export || command == model::cmd::ReadLog || command == model::cmd::ClearLog) {
    db::Recordset stored =
        Query("SELECT ИДЕНТИФИКАТОР FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(SelectedPanel())});
    const bool accepted = id == 0 || (!stored.Eof() && !stored[0].IsNull() &&
                                      stored[0].ToInt64() == static_cast<std::int64_t>(id));
    if (!accepted) {
      db::Recordset other = PanelById(id);
      if (command == model::cmd::Export) {
        if (!other.Eof()) {
          const QString question =
              QStringLiteral("Вы пытаетесь запрограммировать прибор, который ранее был зарегистрирован в базе "
                             "данных как '") +
              RegisteredAs(other).chopped(1) +
              QStringLiteral("! Если Вы уверены, что это не ошибка, нажмите ДА и процесс программирования будет "
                             "продолжен (журнал событий прибора при этом будет очищен).");
          if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion) != ui::vbYes) {
            EndPanelExchange(ExchangeResult::SilentEnd);
            return;
          }
          ClearLogOnProgramming = true;
        }
      } else if (command == model::cmd::ReadLog) {
        if (!other.Eof()) {
          ui::MsgBox(QStringLiteral("Попытка чтения журнала прибора, который ранее был зарегистрирован в базе данных "
                                    "как прибор '") +
                         RegisteredAs(other),
                     ui::vbCritical);
          EndPanelExchange(ExchangeResult::SilentEnd);
          return;
        }
        ui::MsgBox(QStringLiteral("Подключенный прибор не зарегистрирован в базе данных!"), ui::vbInformation);
        s.CurrentCommand = model::cmd::ZoneCopyOrFindLog;
      } else {
        ui::MsgBox(other.Eof() ? QStringLiteral("Попытка очистки журнала прибора, незарегистрированным в базе данных!")
                               : QStringLiteral("Попытка очистки журнала прибора, который ранее был зарегистрирован "
                                                "в базе данных как прибор '") +
                                     RegisteredAs(other),
                   ui::vbCritical);
        EndPanelExchange(ExchangeResult::SilentEnd);
        return;
      }
    }
  } else if (command == model::cmd::ReadBackOrIdentify || command == model::cmd::ZoneCopyOrFindLog) {
    db::Recordset found = PanelById(id);
    if (found.Eof()) {
      if (command == model::cmd::ReadBackOrIdentify) {
        ui::MsgBox(QStringLiteral("Прибор в базе данных не зарегистрирован!"), ui::vbInformation);
        EndPanelExchange(ExchangeResult::SilentEnd);
        return;
      }
    } else {
      panel = found["КОД_ПРИБОРА"].ToLong();
      site = found["КОД_ОБЪЕКТА"].IsNull() ? 0 : found["КОД_ОБЪЕКТА"].ToLong();
      if (command == model::cmd::ZoneCopyOrFindLog) {
        s.CurrentSelection(model::sel::Code, model::cls::Panel) = panel;
        s.CurrentCommand = model::cmd::ReadLog;
      }
    }
  } else {
    EndPanelExchange(ExchangeResult::SilentEnd);
    return;
  }
  PumpEvents();
  switch (core::Shared().CurrentCommand) {
    case model::cmd::Export: OlminProgrammingStep(1); return;
    case model::cmd::ClearLog:
      if (!SendPanelCommand(22, true, true, kOlminFamily)) EndPanelExchange(ExchangeResult::NoAnswer);
      return;
    case model::cmd::ReadBackOrIdentify:
      FinishQuietly();
      if (hooks_.showPanel) hooks_.showPanel(panel, site);
      return;
    case model::cmd::ReadLog:
    case model::cmd::ZoneCopyOrFindLog:
      if (core::Shared().CurrentCommand == model::cmd::ZoneCopyOrFindLog)
        core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel) = 0;
      if (!hooks_.startLogReading) {
        EndPanelExchange(ExchangeResult::SilentEnd);
        return;
      }
      hooks_.startLogReading();
      return;
    default: EndPanelExchange(ExchangeResult::SilentEnd); return;
  }
}

void PanelLink::ReopenPort() {
  if (port_->IsOpen()) port_->Close();
  port_->Open();
}

void PanelLink::HandlePeltanReply() {
  const int pending = PendingCommand;
  const PeltanVerdict verdict = JudgePeltanReply(ReceiveBuffer, SendBuffer, pending);
  const bool logCommand = pending == 3 || pending == 4;
  if (verdict == PeltanVerdict::Foreign || (!logCommand && sequence_ != Sequence::Peltan)) {
    EndPanelExchange(ExchangeResult::PanelError);
    return;
  }
  if (verdict == PeltanVerdict::Acknowledged) {
    if (logCommand) {
      if (!hooks_.handleLogReply) {
        EndPanelExchange(ExchangeResult::SilentEnd);
        return;
      }
      hooks_.handleLogReply();
      return;
    }
    PeltanProgrammingStep(1);
    return;
  }
  if (verdict == PeltanVerdict::Refused || logCommand) {
    ++RetryCount;
    if (RetryCount >= 5) {
      EndPanelExchange(verdict == PeltanVerdict::Refused ? ExchangeResult::PanelError : ExchangeResult::JumperError);
      return;
    }
    ReopenPort();
    if (!SendPanelCommand(pending, true, false, kPeltanFamily)) EndPanelExchange(ExchangeResult::JumperError);
    return;
  }
  // The retry path: the step goes out again.
  ReopenPort();
  ++RetryCount;
  if (RetryCount >= 5) {
    EndPanelExchange(ExchangeResult::JumperError);
    return;
  }
  PeltanProgrammingStep(2);
}

// ---------------------------------------------------------------- the program's link

PanelLink& Link() {
  static PanelLink link;
  return link;
}

namespace {
std::unique_ptr<QtExchangeTimers>& MainTimers() {
  static std::unique_ptr<QtExchangeTimers> timers;
  return timers;
}
}  // namespace

void AttachReplyTimers(QTimer* pump, QTimer* timeOut) {
  MainTimers() = std::make_unique<QtExchangeTimers>(pump, timeOut);
  Link().SetTimers(MainTimers().get());
}

void ReplyPumpTick() { Link().TimerInPocket_Timer(); }
void ReplyTimeOutTick() { Link().TControlTimeOut_Timer(); }

}  // namespace vx::links
