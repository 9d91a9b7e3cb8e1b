// The presses of frmConf: the commands, the requests and replies of the
// exchange, the pool's check and marking, and the one ending of each press.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "macwriter/frm_conf.h"
#include "platform/ui/message_box.h"

namespace vx::macwriter {

// ---- Presses ---------------------------------------------------------------

void FrmConf::BeginPress(PressKind kind) {
  StopPress(QStringLiteral("начата другая команда"));
  press_ = std::make_unique<Press>(kind, *clock_, options_.pressBudget);
  // What waits belongs to an earlier exchange (the port's reopening for the
  // request drops it as well).
  port_.DiscardPending();
}

void FrmConf::StopPress(const QString& why) {
  if (!press_) return;
  if (!press_->Ended()) EndPress(Ending::Stopped, why);
  press_->Await(Awaited::Nothing);
}

void FrmConf::EndPress(Ending ending, const QString& why) {
  EndingFacts f;
  f.ending = ending;
  f.why = why;
  EndPress(std::move(f));
}

void FrmConf::EndServer(ServerStep step, bool lost, const std::string& error, bool poolExhausted) {
  EndingFacts f;
  f.ending = Ending::ServerFailed;
  f.step = step;
  f.lost = lost;
  f.why = QString::fromStdString(error);
  f.poolExhausted = poolExhausted;
  EndPress(std::move(f));
}

void FrmConf::EndPress(EndingFacts f) {
  if (!press_ || press_->Ended()) return;
  press_->End();
  f.online = Online();
  f.addresses = press_->Addresses();
  // Every address the press sent, or found in the device and marked, has
  // its line: marked with five fields, any other fate with a sixth saying
  // what became of it. A duplicate was logged when it was named.
  if (Online()) {
    for (const PressAddress& a : f.addresses) {
      if (a.fate == Fate::Duplicate) continue;
      if (a.fate == Fate::Unknown) pending_.push_back(a);
      AppendToLog(a.logAddress, a.kindText, LogNote(a));
    }
  }
  const bool ownMarked = std::any_of(f.addresses.begin(), f.addresses.end(),
                                     [](const PressAddress& a) { return a.fate == Fate::Marked && !a.earlier; });
  const bool limvar = Kind() == static_cast<int>(DeviceKind::Limvar);
  if (f.ending == Ending::Done && Online()) Timer2_->start();
  if (f.ending == Ending::Done && limvar) {
    // Online, command 2 ends a write marked; its answer closes the port.
    if (Online() && ownMarked) {
      outFrame_ = Kind1Command(kKind1End);
      ReDat(kKind1Length, 9600);
      press_->Await(Awaited::End);
      Send();
    }
  } else if (f.ending != Ending::Stopped) {
    ClosePortQuietly();
  }
  // A port that did not open leaves the buttons as the command left them,
  // until the view is reset.
  if (!(f.ending == Ending::PortFailed && f.portSaid)) ResetExchangeView();
  if (const auto m = EndingMessage(f)) ui::MsgBox(m->text, m->icon, m->title);
}

CentralConnection& FrmConf::Pool() {
  central_->SetDeadline(press_ && !press_->Ended() ? std::optional(press_->Deadline()) : std::nullopt);
  return *central_;
}

void FrmConf::ResolvePendingMarks() {
  std::vector<PressAddress> unresolved;
  QStringList told;
  bool allMarked = true, reachable = true;
  for (PressAddress& a : pending_) {
    // A server found unreachable is not asked again in this press.
    const std::optional<bool> committed = reachable ? Pool().Committed(a.txid) : std::nullopt;
    if (!committed) {
      reachable = reachable && !central_->Lost();
      unresolved.push_back(std::move(a));
      continue;
    }
    a.fate = *committed ? Fate::Marked : Fate::Unmarked;
    allMarked = allMarked && *committed;
    AppendToLog(a.logAddress, a.kindText, LogNote(a));
    told << ResolvedText(a, *committed);
  }
  pending_ = std::move(unresolved);
  if (!told.isEmpty())
    Tell(told.join(QStringLiteral("\n\n")), allMarked ? ui::vbInformation : ui::vbExclamation,
         QString::fromUtf8(kWriteTitle));
}

bool FrmConf::Allocate() {
  const Allocation a = Pool().Allocate(Kind() + 1, user_, computer_);
  // Nothing is written without an address of its own.
  if (!a.ok) {
    EndServer(ServerStep::Allocation, a.lost, a.error, a.poolExhausted);
    return false;
  }
  press_->Allocated(a.id);
  if (auto warning = PoolWarning(a.id)) ShowPoolWarning(*warning);
  const auto suffix = SuffixTexts(a.id);
  for (int i = 0; i < 3; ++i) TBMACwr_[3 + i]->setText(suffix[i]);
  return true;
}

// ---- Commands --------------------------------------------------------------

void FrmConf::CmdRead_Click() {
  // Offline, a write of kind 1 or 2 whose read went unanswered goes on: the
  // reply to this read continues it (WritePending).
  if (press_ && !press_->Ended() && press_->Lapsed() && press_->WritePending()) {
    press_->Resume();
    port_.DiscardPending();
  } else {
    BeginPress(PressKind::Read);
  }
  CmdRead_->setEnabled(false);
  SendRead();
}

void FrmConf::SendRead() {
  switch (static_cast<DeviceKind>(Kind())) {
    case DeviceKind::Olmin: Request(Kind0ReadRequest(), kKind0ReadReplyLength, Awaited::Read); return;
    case DeviceKind::Limvar: Request(Kind1Command(kKind1Read), kKind1Length, Awaited::Read); return;
    case DeviceKind::IpModem: Request(Kind2ReadRequest(), kKind2Length, Awaited::Read); return;
  }
}

void FrmConf::CmdSet_Click() {
  BeginPress(PressKind::Write);
  if (Online()) ResolvePendingMarks();
  Write();
}

void FrmConf::Write() {
  CmdSet_->setEnabled(false);
  const int kind = Kind();
  if (Online() && !Allocate()) return;
  ClearShownAddress();
  if (Online()) {
    // The device is read and checked first.
    if (kind == 1 || kind == 2) press_->SetWritePending(true);
    CmdRead_->setEnabled(false);
    SendRead();
    return;
  }
  switch (static_cast<DeviceKind>(kind)) {
    case DeviceKind::Olmin: SendWrite(); return;
    case DeviceKind::Limvar:
      CmdRead_->setEnabled(false);
      press_->SetWritePending(true);
      Request(Kind1CommandOn(outFrame_, kKind1Start), kKind1Length, Awaited::Start);
      return;
    case DeviceKind::IpModem:
      CmdRead_->setEnabled(false);
      press_->SetWritePending(true);
      Request(Kind2ReadRequest(), kKind2Length, Awaited::Read);
      return;
  }
}

void FrmConf::SendWrite() {
  // A press sends its first address and, in its rewrite, one more.
  if (!press_->MaySend()) return EndPress(Ending::Stopped, QStringLiteral("адреса этой записи исчерпаны"));
  const MacAddress mac = BoxAddress();
  // No address leaves the pool for a request that has no time left.
  if (press_->Grant(options_.replyTimeout) < options_.replyTimeout)
    return EndPress(Ending::OutOfTime, QStringLiteral("время, отведённое на запись, истекло"));
  if (Online()) {
    std::string error;
    if (!Pool().MarkSent(press_->AllocatedId(), user_, computer_, &error))
      return EndServer(ServerStep::TakingOut, central_->Lost(), error);
  }
  PressAddress a;
  a.id = Online() ? press_->AllocatedId() : 0;
  a.mac = mac;
  a.logAddress = LogAddress(mac);
  a.kindText = CmbTypeDevice_->currentText();
  press_->Sent(std::move(a));
  switch (static_cast<DeviceKind>(Kind())) {
    case DeviceKind::Olmin: Request(Kind0WriteRequest(mac), kKind0WriteReplyLength, Awaited::WriteAnswer); return;
    case DeviceKind::Limvar: Request(Kind1WriteAddress(outFrame_, mac), kKind1Length, Awaited::WriteAnswer); return;
    case DeviceKind::IpModem: Request(Kind2WriteRequest(outFrame_, mac), kKind2Length, Awaited::WriteAnswer); return;
  }
}

void FrmConf::ReadBack() {
  switch (static_cast<DeviceKind>(Kind())) {
    case DeviceKind::Olmin: Request(Kind0ReadRequest(), kKind0ReadReplyLength, Awaited::ReadBack); return;
    case DeviceKind::Limvar: Request(Kind1Command(kKind1Read), kKind1Length, Awaited::ReadBack); return;
    case DeviceKind::IpModem: Request(Kind2ReadRequest(), kKind2Length, Awaited::ReadBack); return;
  }
}

// ---- The port --------------------------------------------------------------

bool FrmConf::Request(Bytes frame, int replyLength, Awaited what) {
  outFrame_ = std::move(frame);
  if (!OpenPort(replyLength, 9600)) return false;
  // A device is given its whole time to answer, or not asked.
  if (press_->Grant(options_.replyTimeout) < options_.replyTimeout) {
    EndPress(Ending::OutOfTime, QStringLiteral("время, отведённое на запись, истекло"));
    return false;
  }
  press_->Await(what);
  StartExchangeView(options_.replyTimeout);
  return Send();
}

bool FrmConf::OpenPort(int receiveLength, int speed) {
  if (port_.Open(portNumber_, receiveLength, speed)) return true;
  EndingFacts f;
  f.ending = Ending::PortFailed;
  f.why = QStringLiteral("порт ") + PortNumberText().trimmed() + QStringLiteral(" отсутствует");
  // With an address at stake the ending says it all; else the port's own
  // message is the press's.
  if (!(Online() && press_->AtStake())) {
    Tell(QStringLiteral("Порт ") + PortNumberText() + QStringLiteral(" отсутствует! Измените настройки."),
         ui::vbCritical, QStringLiteral("Torvel Инициализация"));
    f.portSaid = true;
  }
  EndPress(std::move(f));
  return false;
}

bool FrmConf::Send() {
  if (!port_.Ready()) return false;
  try {
    Snd_Dat(outFrame_);
    return true;
  } catch (const serial::SerialError& e) {
    // A write request that may have left in part is a write sent.
    const QString why = QString::fromUtf8(e.what());
    ClosePortQuietly();
    if (press_ && !press_->Ended()) {
      EndPress(Ending::PortFailed, why);
    } else {
      ResetExchangeView();
      ui::MsgBox(why, ui::vbCritical, QStringLiteral("Ошибка связи"));
    }
    return false;
  }
}

void FrmConf::ReplyTimedOut() {
  clock_->RanOut(std::chrono::milliseconds(Timer1_->interval()));
  ResetExchangeView();
  if (!press_ || press_->Ended()) return;
  // Offline nothing is said, and a reply that still comes is taken.
  if (!Online()) return press_->Lapse();
  EndPress(Ending::NoAnswer, QStringLiteral("устройство не ответило"));
}

// ---- Replies ---------------------------------------------------------------

void FrmConf::OnComm(int event) {
  if (event != serial::comEvReceive) return;
  if (port_.ReceiveLength() == 0) return;
  inFrame_ = port_.Input();
  if (static_cast<int>(inFrame_.size()) < port_.ReceiveLength()) return;
  HandleReply(inFrame_);
}

void FrmConf::HandleReply(const Bytes& in) {
  const auto kind = static_cast<DeviceKind>(Kind());
  const auto reply = DecodeReply(kind, in);
  if (!reply || !press_) return;
  switch (StepOf(kind, reply->code, press_->Awaits(), press_->WritePending())) {
    case ReplyStep::Ignore: return;
    case ReplyStep::Address: return AddressRead(in, *reply->address);
    case ReplyStep::Started: return SendWrite();
    case ReplyStep::Taken: return WriteTaken(in);
    case ReplyStep::NotTaken:
      press_->SetWritePending(false);
      return WriteRefused(QStringLiteral("устройство ответило «не записан»"));
    case ReplyStep::ReadBack: return ConfirmReadBack(*reply->address);
    case ReplyStep::Closed: press_->Await(Awaited::Nothing); return ClosePortQuietly();
  }
}

void FrmConf::AddressRead(const Bytes& in, const MacAddress& read) {
  press_->Await(Awaited::Nothing);
  const auto kind = static_cast<DeviceKind>(Kind());
  outFrame_ = in;
  if (Online() && press_->Kind() == PressKind::Write) {
    SetShownAddress({});
    return CheckAndWrite(read);
  }
  ShowAddress(read);
  if (kind == DeviceKind::IpModem && press_->WritePending()) return SendWrite();
  if (kind != DeviceKind::Olmin) ResetExchangeView();
}

void FrmConf::WriteTaken(const Bytes& in) {
  const auto kind = static_cast<DeviceKind>(Kind());
  if (kind == DeviceKind::Olmin) return ReadBack();
  if (kind == DeviceKind::IpModem) ClosePortQuietly();
  press_->SetWritePending(false);
  if (!EchoMatches(kind, in, outFrame_))
    return WriteRefused(kind == DeviceKind::Limvar ? QStringLiteral("устройство вернуло другой адрес")
                                                   : QStringLiteral("устройство вернуло другие данные"));
  ReadBack();
}

void FrmConf::WriteRefused(const QString& why) {
  press_->Await(Awaited::Nothing);
  if (PressAddress* a = press_->Current(); a && a->fate == Fate::Sent) {
    a->fate = Fate::Refused;
    a->why = why;
  }
  EndPress(Ending::Refused, why);
}

void FrmConf::ConfirmReadBack(const MacAddress& read) {
  press_->Await(Awaited::Nothing);
  PressAddress* sent = press_->Current();
  if (!sent || sent->fate != Fate::Sent) return;
  if (read != sent->mac) return WriteRefused(QStringLiteral("прочитан другой адрес"));
  press_->SetWritePending(false);
  sent->fate = Fate::Confirmed;
  ShowAddress(read);
  if (!Online()) {
    sent->fate = Fate::Marked;
    return EndPress(Ending::Done);
  }
  MarkAndFinish(*sent);
}

// ---- The pool --------------------------------------------------------------

void FrmConf::MarkAndFinish(PressAddress& a) {
  const Marking m = Pool().Mark(a.id, user_, computer_);
  if (m.marked) {
    a.fate = Fate::Marked;
    return EndPress(Ending::Done);
  }
  a.fate = m.unknown ? Fate::Unknown : Fate::Unmarked;
  a.txid = m.txid;
  // Not marked for sure: the device is written once more with a fresh
  // address, and the check of that write marks this one when it can.
  if (options_.rewriteUnmarked && press_->MayRewrite()) {
    ClosePortQuietly();
    press_->BeginRewrite();
    return Write();
  }
  EndServer(ServerStep::Marking, m.lost, m.error);
}

void FrmConf::CheckAndWrite(const MacAddress& read) {
  if (PrefixText(read) != QLatin1String(kMacPrefixText)) return SendWrite();
  const std::int64_t id = SuffixNumber(read);
  const Lookup l = Pool().Look(id);
  // The pool cannot be asked: no write without the check.
  if (!l.ok) return EndServer(ServerStep::Check, l.lost, l.error);
  PressAddress* held = press_->Held();
  const bool ownWrite = held && held->mac == read;
  switch (JudgeDevice(l.row, user_, computer_, ownWrite)) {
    case DeviceVerdict::Write: return SendWrite();
    case DeviceVerdict::AlreadyProgrammed: return EndPress(Ending::Programmed);
    case DeviceVerdict::MarkHeld: {
      const Marking m = Pool().Mark(id, user_, computer_, Holder::Any);
      if (ownWrite) {
        if (m.marked) {
          held->fate = Fate::Marked;
          ShowAddress(read);
          return EndPress(Ending::Done);
        }
        if (m.unknown) {
          // Marked perhaps: the device keeps it, and its outcome is asked
          // for later.
          held->fate = Fate::Unknown;
          held->txid = m.txid;
          return EndServer(ServerStep::Marking, m.lost, m.error);
        }
        // A fresh address is written; the one the device holds stays out of
        // the pool.
        return SendWrite();
      }
      // An address an earlier press sent without confirmation.
      if (m.marked || m.unknown) {
        PressAddress earlier;
        earlier.id = id;
        earlier.mac = read;
        earlier.logAddress = LogAddress(read);
        earlier.kindText = CmbTypeDevice_->currentText();
        earlier.fate = m.marked ? Fate::Marked : Fate::Unknown;
        earlier.txid = m.txid;
        press_->FoundEarlier(std::move(earlier));
        ShowAddress(read);
        if (m.marked) return EndPress(Ending::Done);
      }
      return EndServer(ServerStep::Marking, m.lost, m.error);
    }
    case DeviceVerdict::MarkedAlready:
      // The write this press made again, marked after all.
      held->fate = Fate::Marked;
      ShowAddress(read);
      return EndPress(Ending::Done);
    case DeviceVerdict::Duplicate:
      if (ownWrite) held->fate = Fate::Duplicate;
      NameDuplicate(read, *l.row);
      return SendWrite();
  }
}

void FrmConf::NameDuplicate(const MacAddress& read, const PoolRow& row) {
  const QString holder =
      QString::fromStdString(row.user) + QStringLiteral(", ") + QString::fromStdString(row.workstation);
  AppendToLog(LogAddress(read), CmbTypeDevice_->currentText(),
              QStringLiteral("дубликат: адрес отмечен на сервере для другого устройства (") + holder +
                  QStringLiteral("); устройству записывается новый адрес"));
  // The device waits while the user reads it.
  Timer1_->stop();
  Tell(QStringLiteral("Устройство с адресом ") + ShownAddress(read).trimmed() +
           QStringLiteral(" — дубликат: этот адрес отмечен на сервере для другого устройства (") + holder +
           QStringLiteral("). Устройству записывается новый адрес."),
       ui::vbExclamation, QString::fromUtf8(kWriteTitle));
}

}  // namespace vx::macwriter
