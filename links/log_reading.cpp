// Reading a panel's event log: the count (with the wrap probe of a type-11
// ring), the oldest and newest events, the user's period, the binary search
// for its first and last events, and the events between, each handed to the
// log window.
#include <QApplication>
#include <QProgressBar>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "core/shared_state.h"
#include "library/window_lock.h"
#include "links/fdiapason.h"
#include "links/flog.h"
#include "links/panel_link.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
#include "platform/ui/cursor.h"
#include "platform/ui/message_box.h"

namespace vx::links {

namespace {

void Need(const Bytes& reply, std::size_t last) {
  if (reply.size() <= last) throw FrameError("the log reply ends before byte " + std::to_string(last));
}

db::Recordset Query(const std::string& sql, const std::vector<db::Value>& params) {
  return core::Shared().LocalBase.OpenRecordset(sql, params);
}

FDiapason* RangeWindow() { return dynamic_cast<FDiapason*>(ui::FindForm(QString::fromUtf8(FDiapason::kFormName))); }

}  // namespace

void PanelLink::StartLogReading() {
  if (hooks_.closeChildForms) hooks_.closeChildForms();
  LogState = {};
  LogState.panelType = exchange_.PanelType();
  FLog* window = LogWindow();
  if (window) {
    window->SetColumns(LogState.panelType);
    window->SetLink(this);
  }
  logKeys_ = {};  // the journal as it stands when the reading starts
  Log = {1, 0, 1, 1};
  readingLog_ = true;
  SetMainPointer(ui::vbHourglass);
  PumpEvents();
  bool sent = false;
  if (LogState.panelType == 11) {
    Log.current = kOlminLogTop;
    sent = SendPanelCommand(olmin::kLogEvent, true, true, kOlminFamily);
  } else if (LogState.panelType == 17) {
    sent = SendPanelCommand(peltan::kLogCounter, true, false, kPeltanFamily);
  } else {
    EndPanelExchange(ExchangeResult::SilentEnd);
    return;
  }
  if (!sent) EndAfterFailedSend();
}

void PanelLink::SendLogRequest() {
  const bool sent = LogState.panelType == 11 ? SendPanelCommand(olmin::kLogEvent, true, true, kOlminFamily)
                                             : SendPanelCommand(peltan::kLogEvent, true, false, kPeltanFamily);
  if (!sent) EndAfterFailedSend();
}

void PanelLink::HandleLogReply() {
  RetryCount = 0;
  const Bytes& reply = ReceiveBuffer;
  const int type = LogState.panelType;
  // A log answer drives the reading only in answer to a log request of it.
  const bool asked = type == 11
                         ? PendingCommand == olmin::kLogEvent || PendingCommand == olmin::kLogNewest
                         : type == 17 && (PendingCommand == peltan::kLogCounter || PendingCommand == peltan::kLogEvent);
  if (!asked || sequence_ != Sequence::None) {
    EndPanelExchange(ExchangeResult::PanelError, ReplyFaultText("Ответ прибора не соответствует команде"));
    return;
  }
  const double date = [&] {
    try {
      return LogReplyDate(reply, type);
    } catch (const FrameError&) {
      return 0.0;  // a count reply is shorter than an event
    }
  }();

  // The wrap probe of a type-11 ring: event 9999 answered as itself, dated
  // after the panel was first programmed, means the ring has gone round.
  if (type == 11 && !LogState.wrapChecked) {
    Need(reply, 38);
    const int n = reply[37] | (reply[38] << 8);
    if (n == Log.current && date > 0) {
      const std::int32_t panel = exchange_.panel;
      if (panel == 0) {
        LogState.wrapped = 1;
      } else {
        db::Recordset rs =
            Query("SELECT Count(*) FROM ПРИБОР WHERE IsNull(ДАТА_ВВОДА)=False AND ДАТА_ВВОДА<? AND КОД_ПРИБОРА=?",
                  {db::Value::Date(date), db::Value(panel)});
        if (!rs.Eof() && rs[0].ToLong() > 0) LogState.wrapped = 1;
      }
    }
    LogState.wrapChecked = true;
    if (!SendPanelCommand(olmin::kLogNewest, true, true, kOlminFamily)) EndAfterFailedSend();
    return;
  }

  // The count.
  if ((type == 11 && PendingCommand == olmin::kLogNewest) || (type == 17 && PendingCommand == peltan::kLogCounter)) {
    if (type == 11) {
      Need(reply, 38);
      const int newest = reply[37] | (reply[38] << 8);
      if (LogState.wrapped == 0) {
        Log.last = newest;
      } else {
        Log.last = kOlminLogTop;
        Log.offset = newest;
      }
    } else {
      Need(reply, 9);
      const std::uint32_t v =
          reply[6] | (reply[7] << 8) | (reply[8] << 16) | (static_cast<std::uint32_t>(reply[9]) << 24);
      LogState.wrapped = static_cast<std::int32_t>(v / kPeltanTurn);
      if (LogState.wrapped == 0) {
        Log.last = static_cast<std::int32_t>(v % kPeltanTurn);
      } else {
        Log.offset = static_cast<std::int32_t>(v % kPeltanTurn);
        Log.last = kPeltanLogTop;
      }
    }
    Log.current = 1;
    if (Log.last == 0) {
      FinishLogReading();
      return;
    }
    SendLogRequest();
    return;
  }

  if (LogState.selectingRange) {
    if (LogState.dateFrom == 0) {
      // The oldest event.
      LogState.dateFrom = LogState.oldestEvent = date;
      const std::int32_t panel = exchange_.panel;
      if (panel != 0) {
        db::Recordset rs = Query("SELECT ДАТА_ВВОДА FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
        if (!rs.Eof()) {
          if (rs[0].IsNull()) {
            ui::MsgBox(QStringLiteral("Контекстное чтение журнала невозможно!"), ui::vbExclamation);
            core::Shared().CurrentSelection(model::sel::Code, model::cls::Panel) = 0;
            exchange_.panel = 0;
          } else if (rs[0].ToDouble() > date) {
            LogState.dateFrom = rs[0].ToDouble();
          }
        }
      }
      Log.current = Log.last;
      SendLogRequest();
      return;
    }
    if (LogState.dateTo == 0) {
      // The newest event: the user chooses the period now.
      LogState.dateTo = date;
      if (LogState.dateTo == 0) LogState.dateTo = db::OleNow();
      // The period proposed is one the window accepts: where the panel was
      // put into service after its newest event, or its clock went back so
      // that the oldest event is dated after the newest, the whole log
      // from the earlier of its two ends to the later.
      if (LogState.dateFrom > LogState.dateTo) {
        const double oldest = LogState.oldestEvent != 0 ? LogState.oldestEvent : LogState.dateTo;
        LogState.dateFrom = std::min(oldest, LogState.dateTo);
        LogState.dateTo = std::max(oldest, LogState.dateTo);
      }
      if (timers_) timers_->DisarmTimeOut();
      FDiapason* range = ui::LoadForm<FDiapason>();
      if (range) {
        range->SetLink(this);
        range->SetDates(LogState.dateFrom, LogState.dateTo);
        ui::WindowFrame(range)->show();
        ui::WindowFrame(range)->raise();
      }
      if (hooks_.rangeAsked) hooks_.rangeAsked();
      return;
    }
    if (!LogState.firstFound) {
      if (!SearchLogStep(date, true)) return;
      LogState.searchHigh = Log.last;
      LogState.searchLow = 1;
      Log.current = Log.last / 2;
      LogState.searchProgress = 20;
      if (FDiapason* range = RangeWindow()) range->PB->setValue(20);
      SendLogRequest();
      return;
    }
    if (!LogState.lastFound) {
      if (!SearchLogStep(date, false)) return;
      Log.current = Log.first;
      LogState.searchProgress = 40;
      if (FDiapason* range = RangeWindow()) range->PB->setValue(40);
      CloseRangeWindow();
      LogState.selectingRange = false;
      PumpEvents();
      if (WindowEndsReading()) return;
      bar_ = {Log.last - Log.first + 2, 1, "Пожалуйста, подождите!", false};
      ShowBar();
      // The events of the period can be many, one round trip each: the
      // reading stops at the user's word (the pump ends it at its next look).
      Progress().OfferCancel();
      PumpEvents();
      if (WindowEndsReading()) return;
      SendLogRequest();
      return;
    }
  }

  // The events of the period, one by one.
  const int k = Log.current - Log.first + 1;
  if (k <= bar_.maximum) bar_.value = k;
  bar_.text = "Чтение события №" + std::to_string(k) + " из " + std::to_string(Log.last - Log.first + 1);
  ShowBar();
  PumpEvents();
  if (WindowEndsReading()) return;
  if (type == 11) {
    Need(reply, 33);
    if (reply[30] >= 1 && reply[30] <= 31) AddLogEvent(reply[23], date);
  } else {
    Need(reply, 12);
    if (reply[1] == 132) AddLogEvent(reply[2], date);
  }
  if (Log.current >= Log.last) {
    FinishLogReading();
    return;
  }
  ++Log.current;
  SendLogRequest();
}

bool PanelLink::SearchLogStep(double date, bool lower) {
  if (LogState.searchProgress < 40) {
    ++LogState.searchProgress;
    if (FDiapason* range = RangeWindow())
      if (range->PB->maximum() > range->PB->value()) range->PB->setValue(range->PB->value() + 1);
  }
  if (LogState.searchHigh - LogState.searchLow > 1) {
    const double bound = lower ? LogState.dateFrom : LogState.dateTo;
    if (date <= bound) {
      LogState.searchLow = Log.current;
      Log.current += (LogState.searchHigh - LogState.searchLow) / 2;
    } else {
      LogState.searchHigh = Log.current;
      Log.current -= (LogState.searchHigh - LogState.searchLow) / 2;
    }
    SendLogRequest();
    return false;
  }
  if (lower) {
    Log.first = LogState.searchLow;
    LogState.firstFound = true;
  } else {
    Log.last = LogState.searchHigh;
    LogState.lastFound = true;
  }
  if (Log.first < 5) Log.first = 1;
  return true;
}

bool PanelLink::StartRangeSearch(double from, double to) {
  const Call call(*this);
  if (!LogState.selectingRange || LogState.dateTo == 0 || LogState.firstFound || !port_->IsOpen()) return false;
  LogState.dateFrom = from;
  LogState.dateTo = to;
  LogState.searchHigh = Log.last;
  LogState.searchLow = 1;
  Log.current = Log.last / 2;
  SendLogRequest();
  return true;
}

void PanelLink::AbandonLogReading() {
  // Nothing is outstanding while the period is asked: the exchange is over,
  // the port stays open (the next command opens it anew) and the log
  // window stays as it is.
  const Call call(*this);
  CloseRangeWindow();
  if (!readingLog_) return;
  readingLog_ = false;
  if (timers_) {
    timers_->DisarmTimeOut();
    timers_->DisarmPump();
  }
  PendingCommand = 0;
  claim_.Release();
  if (hooks_.ended) hooks_.ended(std::nullopt);
}

void PanelLink::LogWindowClosed() {
  const Call call(*this);
  readAgain_ = nullptr;
  if (!readingLog_) return;
  logWindowClosed_ = true;
  // The pump looks at once (while the period is asked nothing else would).
  if (timers_)
    timers_->ArmPump();
  else
    ClosedLogWindowEnds();
}

bool PanelLink::ClosedLogWindowEnds() {
  if (!logWindowClosed_) return false;
  if (readingLog_) EndPanelExchange(ExchangeResult::SilentEnd);
  return true;
}

bool PanelLink::ReadLogAgain(std::function<void()> read, const std::function<void()>& accepted) {
  // A reading or a clear of this link's log gives way to the read asked
  // for; any other exchange refuses it.
  const bool ownLogExchange = claim_ && (IsLogExchange() || exchange_.intent == Intent::ClearLog);
  if (library::ExchangeUnderWay() && !ownLogExchange) {
    library::RefuseExchange();
    return false;
  }
  if (accepted) accepted();
  if (calls_ == 0 && !ExchangeUnderWay()) {
    readAgain_ = nullptr;  // one read for the presses before it too
    read();
    return true;
  }
  const Call call(*this);
  readAgain_ = std::move(read);
  if (!IsLogExchange() || !ExchangeUnderWay()) return true;
  // The pump looks at once (while the period is asked nothing else would).
  if (timers_)
    timers_->ArmPump();
  else
    RefreshEndsReading();
  return true;
}

bool PanelLink::RefreshEndsReading() {
  if (!readAgain_ || !IsLogExchange()) return false;
  // Under way, or its port open before its first request went out.
  if (ExchangeUnderWay() || port_->IsOpen()) {
    // As its cancel ends it, but the log window stays (its list emptied)
    // for the reading that follows.
    CloseRangeWindow();
    core::Shared().UserAnswer = 0;
    FinishQuietly();
  }
  return true;
}

void PanelLink::ReadAgainWhenIdle() {
  if (!readAgain_ || ExchangeUnderWay()) return;
  // From the event loop: every call that led here has returned by then.
  if (!poster_) poster_ = std::make_unique<QObject>();
  QTimer::singleShot(0, poster_.get(), [this] { RunReadAgain(); });
}

void PanelLink::RunReadAgain() {
  if (calls_ > 0 || ExchangeUnderWay() || !readAgain_) return;  // the call under way asks again when it returns
  const std::function<void()> read = std::exchange(readAgain_, nullptr);
  read();
}

void PanelLink::AddLogEvent(int code, double date) {
  const int number = LogEventNumber(Log.current, Log.offset, LogState.panelType);
  const LogRow row = DecodeLogEvent(ReceiveBuffer, LogState.panelType, exchange_.panel, number, code, date, logKeys_);
  if (FLog* window = dynamic_cast<FLog*>(ui::FindForm(QString::fromUtf8(FLog::kFormName)))) window->AddRow(row);
}

void PanelLink::ShowLogWindow() {
  if (FLog* window = dynamic_cast<FLog*>(ui::FindForm(QString::fromUtf8(FLog::kFormName)))) {
    ui::WindowFrame(window)->show();
    ui::WindowFrame(window)->raise();
    window->SetCommandButton();
  }
}

void PanelLink::SetMainPointer(int pointer) {
  if (QWidget* main = ui::FindForm(QStringLiteral("FMain"))) ui::SetMousePointer(main, pointer);
}

void PanelLink::CloseRangeWindow() {
  FDiapason* range = RangeWindow();
  if (!range) return;
  range->SetLink(nullptr);  // its unload ends nothing more
  ui::UnloadForm(range);
}

void PanelLink::FinishLogReading() {
  CloseBar();
  readingLog_ = false;
  // The window that was loaded for the reading (never a new, empty one).
  ShowLogWindow();
  FinishQuietly();
}

// ---------------------------------------------------------------- commands

void PanelLink::ReadPanelLog() {
  const Call call(*this);
  if (!Claim(QStringLiteral("чтение журнала событий прибора"))) return;
  core::SharedState& s = core::Shared();
  s.CurrentCommand = model::cmd::ReadLog;
  const int type = SelectedPanelType();
  BeginExchange(Intent::ReadLog, FamilyOf(type), SelectedPanel());
  if (!OpenPanelPort(type, false)) return;
  if (type == 11) {
    if (!SendPanelCommand(olmin::kIdentity, true, true, kOlminFamily)) EndAfterFailedSend();
  } else if (type == 17) {
    StartLogReading();
  } else {
    FinishQuietly();
  }
}

void PanelLink::ClearPanelLog() {
  const Call call(*this);
  if (!Claim(QStringLiteral("очистка журнала событий прибора"))) return;
  core::SharedState& s = core::Shared();
  s.CurrentCommand = model::cmd::ClearLog;
  if (ui::MsgBox(QStringLiteral("Журнал в приборе будет полностью очищен. Продолжить выполнение?"),
                 ui::vbYesNo | ui::vbQuestion, QString()) != ui::vbYes)
    return;
  if (FLog* window = LogWindow()) window->SetLink(this);
  const int type = SelectedPanelType();
  BeginExchange(Intent::ClearLog, FamilyOf(type), SelectedPanel());
  if (!OpenPanelPort(type, false)) return;
  // The panel answers who it is first: the log of a panel registered as
  // another one is never cleared (the identity check refuses it).
  if (type == 11) {
    if (!SendPanelCommand(olmin::kIdentity, true, true, kOlminFamily)) EndAfterFailedSend();
  } else {
    FinishQuietly();
  }
}

void PanelLink::FindAndReadLog() {
  const Call call(*this);
  if (!Claim(QStringLiteral("чтение журнала событий прибора"))) return;
  library::CloseChildForms();
  core::SharedState& s = core::Shared();
  s.CurrentCommand = model::cmd::ZoneCopyOrFindLog;
  s.CurrentSelection(model::sel::Type, model::cls::Panel) = 11;
  BeginExchange(Intent::FindAndReadLog, kOlminFamily, SelectedPanel());
  if (!OpenPanelPort(11, false)) return;
  if (!SendPanelCommand(olmin::kIdentity, true, true, kOlminFamily)) EndAfterFailedSend();
}

}  // namespace vx::links
