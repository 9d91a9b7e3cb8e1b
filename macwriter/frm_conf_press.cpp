// The presses of frmConf: the commands, the requests and replies of the
// exchange, the pool's check and marking, and the one ending of each press.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "macwriter/frm_conf.h"
#include "platform/app/save_file.h"
#include "platform/app/signals.h"
#include "platform/ui/cursor.h"
#include "platform/ui/message_box.h"

namespace vx::macwriter {

namespace {

const QString kClosed = QStringLiteral("окно программы закрыто");
const QString kMarkingUnrecorded =
    QStringLiteral("отметка не отправлена на сервер: сведения о ней не удалось сохранить");

}  // namespace

// ---- Presses ---------------------------------------------------------------

void FrmConf::BeginPress(PressKind kind) {
  StopPress(QStringLiteral("начата другая команда"));
  press_ = std::make_unique<Press>(kind, *clock_, options_.pressBudget);
  pressOwed_.clear();
  logUnwritten_.clear();
  linesOwed_ = false;
  unsettled_.clear();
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
  // Asked to close, the press ends because of it, whatever cut it short.
  if (closing_ && f.ending != Ending::Done && f.ending != Ending::Programmed) {
    f.ending = Ending::Closed;
    f.why = kClosed;
    f.lost = false;
    f.portSaid = false;
  }
  f.online = Online();
  f.writing = press_->Kind() == PressKind::Write;
  f.addresses = press_->Addresses();
  f.settled = press_->SettledEarlier();
  // Every address the press sent, or found in the device and marked, has
  // its line: marked with five fields, any other fate with a sixth saying
  // what became of it. A duplicate was logged when it was named. Logged,
  // an address is owed nothing more, but one whose marking's outcome is
  // unknown: it stays owed until the server tells it. One not logged stays
  // owed as it is.
  if (Online()) {
    f.logUnwritten = std::exchange(logUnwritten_, {});
    f.linesOwed = std::exchange(linesOwed_, false);
    f.unsettled = std::exchange(unsettled_, {});
    std::vector<std::int64_t> logging;
    for (PressAddress& a : f.addresses) {
      if (a.fate == Fate::Duplicate) continue;
      if (a.fate == Fate::Sent && a.why.isEmpty() && f.ending == Ending::Closed) a.why = f.why;
      logging.push_back(a.id);
      QString failure;
      const bool unknown = a.fate == Fate::Unknown;
      const OwedLine line{a.id,
                          Kind(),
                          a.mac,
                          OwedLine::State::Logging,
                          unknown ? a.txid : std::string(),
                          unknown ? a.stamp : std::string(),
                          {},
                          0,
                          LogLine(a.logAddress, a.kindText, LogNote(a)).toStdString()};
      if (!LogOwed(line, &failure)) {
        a.unlogged = true;
        f.linesOwed = true;
        if (f.logUnwritten.isEmpty()) f.logUnwritten = failure;
      }
    }
    for (std::int64_t id : pressOwed_)
      if (std::find(logging.begin(), logging.end(), id) == logging.end()) owed_.Remove(id);
    pressOwed_.clear();
    KeepOwed();
    f.owedUnsaved = std::exchange(owedUnsaved_, {});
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
  const auto m = EndingMessage(f);
  if (m && !silentEnding_ && !app::TerminationRequested()) ui::MsgBox(m->text, m->icon, m->title);
}

// ---- The server awaited -------------------------------------------------------

FrmConf::ServerCall FrmConf::Server() {
  central_->SetDeadline(press_ && !press_->Ended() ? std::optional(press_->Deadline()) : std::nullopt);
  return ServerCall(*this);
}

bool FrmConf::ServeWhileWaiting(bool waited) {
  if (waited && !unloaded_) {
    if (!waiting_) BeginServerWait();
    // The window repaints and takes the close request; the press's
    // commands are disabled, and the port and the timers wait their turn.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  // Asked to stop (SIGTERM): the press ends without a word, as the program
  // does.
  if (app::TerminationRequested()) closing_ = silentEnding_ = true;
  return !closing_;
}

void FrmConf::BeginServerWait() {
  waiting_ = true;
  waitView_.enabled.clear();
  for (QWidget* w : std::initializer_list<QWidget*>{CmdRead_, CmdSet_, CmdNew_, CmbTypeDevice_}) {
    waitView_.enabled.emplace_back(w, w->isEnabled());
    w->setEnabled(false);
  }
  waitView_.portMenu = comNum_->menuAction()->isEnabled();
  comNum_->menuAction()->setEnabled(false);
  waitView_.warning = LblWarning_->text();
  waitView_.warningPalette = LblWarning_->palette();
  QPalette p = LblWarning_->palette();
  p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  LblWarning_->setPalette(p);
  LblWarning_->setText(QStringLiteral("Ожидание ответа сервера адресов…"));
  ui::SetMousePointer(this, ui::vbHourglass);
}

void FrmConf::EndServerWait() {
  if (!waiting_) return;
  waiting_ = false;
  for (const auto& [w, enabled] : waitView_.enabled) w->setEnabled(enabled);
  comNum_->menuAction()->setEnabled(waitView_.portMenu);
  LblWarning_->setPalette(waitView_.warningPalette);
  LblWarning_->setText(waitView_.warning);
  ui::SetMousePointer(this, ui::vbDefault);
  // What came from the device meanwhile is taken now.
  if (portDeferred_) {
    portDeferred_ = false;
    QTimer::singleShot(0, this, [this] { TakeReplies(false); });
  }
}

// ---- What the write log is owed ---------------------------------------------

bool FrmConf::Owe(const OwedLine& line) {
  // A record this press makes anew is dropped as the press ends, unless the
  // press logs its address; one an earlier press left stays as it is.
  const bool fresh = !owed_.Find(line.id);
  std::string why;
  if (!owed_.Record(line, &why)) {
    OwedUnsaved(why);
    return false;
  }
  if (fresh) pressOwed_.push_back(line.id);
  return true;
}

void FrmConf::OwedUnsaved(const std::string& why) {
  if (owedUnsaved_.isEmpty()) owedUnsaved_ = QString::fromStdString(why);
}

bool FrmConf::KeepOwed() {
  std::string why;
  if (owed_.Save(&why)) return true;
  OwedUnsaved(why);
  return false;
}

void FrmConf::Logged(const OwedLine& line) {
  if (line.txid.empty())
    owed_.Remove(line.id);
  else
    owed_.Put({line.id, line.kind, line.mac, OwedLine::State::Marking, line.txid, line.stamp, {}, 0, {}});
  // Not written down: the file still says the line is being appended, and
  // the next settling finds it in the log.
  KeepOwed();
}

bool FrmConf::LogOwed(OwedLine line, QString* failure) {
  failure->clear();
  // A log that could not be made, or was moved away, is made again: the line
  // goes at the end of the log at its name.
  const bool open = log_.Ready();
  const std::optional<std::uint64_t> end = open ? log_.End() : std::nullopt;
  line.log = log_.FileName();
  line.at = end.value_or(0);
  // Appended only once the owed file says where: whatever ends the program
  // from here on, the next settling finds the line there, or appends it.
  std::string why;
  if (!owed_.Record(line, &why)) {
    OwedUnsaved(why);
    return false;
  }
  if (!end || !log_.Append(QString::fromStdString(line.line))) {
    *failure = CannotAppend(log_.FailureText());
    return false;
  }
  Logged(line);
  return true;
}

namespace {

// "об адресе 02 A7 C3 00 00 01" or "об адресах 02 A7 C3 00 00 01, 02 A7 C3 00 00 02".
QString AboutAddresses(const QStringList& octets) {
  return (octets.size() == 1 ? QStringLiteral("об адресе ") : QStringLiteral("об адресах ")) +
         octets.join(QStringLiteral(", "));
}

}  // namespace

FrmConf::SettleResult FrmConf::SettleOwed(bool atStart) {
  SettleResult r;
  // The lines left as they are, by why.
  QStringList noServer, notKnown;
  QString serverWhy;
  struct Unread {
    QString log, why;
    QStringList octets;
  };
  std::vector<Unread> unread;
  bool serverGone = false;
  for (const OwedLine& line : std::vector<OwedLine>(owed_.Lines())) {
    SettledAddress s{AddressOf(line), Settled::NotConfirmed};
    const QString octets = ShownAddress(line.mac).trimmed();
    if (line.state == OwedLine::State::Logging) {
      // Its log is looked at first, where the append put it: a line
      // appended there is not appended again. A log that cannot be read now
      // is looked at again later.
      const std::string log = options_.programFolder + "/" + line.log;
      int error = 0;
      const std::optional<bool> there = LogHoldsLine(log, QString::fromStdString(line.line), line.at, &error);
      if (!there) {
        const QString path = QString::fromStdString(log);
        auto it = std::find_if(unread.begin(), unread.end(), [&](const Unread& u) { return u.log == path; });
        if (it == unread.end()) it = unread.insert(unread.end(), {path, app::RefusalText(log, error), {}});
        it->octets << octets;
        continue;
      }
      if (*there) {
        Logged(line);
        continue;
      }
      QString failure;
      if (!LogOwed(line, &failure)) {
        r.linesOwed = true;
        r.logUnwritten = failure;
        break;
      }
      s.how = Settled::Logged;
      r.settled.push_back(std::move(s));
      continue;
    }
    // The server alone knows; one that cannot be asked now is asked at the
    // next press or start.
    if (serverGone) {
      noServer << octets;
      continue;
    }
    if (line.state == OwedLine::State::Marking) {
      std::string why;
      const std::optional<bool> committed = Server()->Committed(line.id, line.txid, line.stamp, &why);
      if (!committed) {
        if (central_->Stopped()) break;
        if (central_->Lost()) {
          serverGone = true;
          serverWhy = QString::fromStdString(why);
          noServer << octets;
        } else {
          notKnown << octets;
        }
        continue;
      }
      s.how = *committed ? Settled::Marked : Settled::NotMarked;
      s.address.fate = *committed ? Fate::Marked : Fate::Unmarked;
    } else {
      // Sent, and what became of it nobody logged: the server holds it
      // marked when its marking went out after all. An address still
      // reserved never left (it is sent only once taken out of the pool),
      // and one the pool has no row of is not kept from other devices.
      const Lookup l = Server()->Look(line.id);
      if (!l.ok) {
        if (central_->Stopped()) break;
        if (central_->Lost()) {
          serverGone = true;
          serverWhy = QString::fromStdString(l.error);
          noServer << octets;
        } else {
          notKnown << octets;
        }
        continue;
      }
      if (l.row && l.row->status == kReserved) {
        owed_.Remove(line.id);
        KeepOwed();
        continue;
      }
      if (l.row && l.row->status == kWritten) {
        s.how = Settled::Logged;
        s.address.fate = Fate::Marked;
      } else {
        s.address.why = QStringLiteral("программа завершилась до конца записи");
        if (!l.row) {
          s.how = Settled::NotInPool;
          s.address.kept = false;
        }
      }
    }
    QString failure;
    const OwedLine logging{line.id,
                           line.kind,
                           line.mac,
                           OwedLine::State::Logging,
                           {},
                           {},
                           {},
                           0,
                           LogLine(s.address.logAddress, s.address.kindText, LogNote(s.address)).toStdString()};
    if (!LogOwed(logging, &failure)) {
      r.linesOwed = true;
      r.logUnwritten = failure;
      break;
    }
    r.settled.push_back(std::move(s));
  }
  QStringList reasons;
  const QString later = QStringLiteral(" Программа допишет их при следующей записи или следующем запуске.");
  // A press that cannot reach the server says so itself.
  if (!noServer.isEmpty() && atStart)
    reasons << QStringLiteral("Строки журнала записи ") + AboutAddresses(noServer) +
                   QStringLiteral(" не дописаны: сервер адресов недоступен") +
                   (serverWhy.isEmpty() ? QString() : QStringLiteral(" (") + serverWhy + QLatin1Char(')')) +
                   QLatin1Char('.') + later;
  if (!notKnown.isEmpty())
    reasons << QStringLiteral("Строки журнала записи ") + AboutAddresses(notKnown) +
                   QStringLiteral(" не дописаны: сервер адресов пока не сообщил, отмечены ли они.") + later;
  for (const Unread& u : unread)
    reasons << QStringLiteral("Строки журнала записи ") + AboutAddresses(u.octets) +
                   QStringLiteral(" не дописаны: не удалось прочитать журнал записи ") + u.log +
                   QStringLiteral(", чтобы проверить, нет ли их в нём. ") + u.why + later;
  r.unsettled = reasons.join(QStringLiteral("\n\n"));
  return r;
}

void FrmConf::SettleAtStart() {
  if (unloaded_ || closing_ || !Online()) return;
  // A press under way settled it as it began; what it has to say waits for
  // its end.
  if (steps_ > 0 || (press_ && !press_->Ended())) {
    QTimer::singleShot(200, this, [this] { SettleAtStart(); });
    return;
  }
  Step step(*this);
  // What the start could not do, then what it settled: one message.
  QStringList texts;
  int icon = 0;
  if (!owedUnread_.empty()) {
    texts << QString::fromStdString(std::exchange(owedUnread_, {}));
    icon = ui::vbExclamation;
  }
  SettleResult r = SettleOwed(true);
  EndingFacts f;
  f.settled = std::move(r.settled);
  f.logUnwritten = r.logUnwritten;
  f.linesOwed = r.linesOwed;
  f.unsettled = r.unsettled;
  f.owedUnsaved = std::exchange(owedUnsaved_, {});
  const QString unmade = std::exchange(logUnmade_, {});
  if (!unmade.isEmpty() && !log_.IsOpen()) {
    // The log's own failure is said once, with what becomes of the lines.
    texts << unmade + QStringLiteral(
                          "\nСтроки журнала записи программа допишет, когда журнал удастся создать: при следующей "
                          "записи или следующем запуске.");
    icon = ui::vbExclamation;
    f.logUnwritten.clear();
    f.linesOwed = false;
  }
  if (const auto m = EndingMessage(f)) {
    texts << m->text;
    if (icon == 0 || m->icon == ui::vbCritical) icon = m->icon;
  }
  if (texts.isEmpty() || app::TerminationRequested()) return;
  ui::MsgBox(texts.join(QStringLiteral("\n\n")), icon, QString::fromUtf8(kWriteTitle));
}

bool FrmConf::Allocate() {
  const Allocation a = Server()->Allocate(Kind() + 1, user_, computer_);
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
  Step step(*this);
  if (closing_) return;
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
  Step step(*this);
  if (closing_) return;
  BeginPress(PressKind::Write);
  if (Online()) {
    SettleResult r = SettleOwed(false);
    for (SettledAddress& a : r.settled) press_->Settle(std::move(a));
    logUnwritten_ = r.logUnwritten;
    linesOwed_ = r.linesOwed;
    unsettled_ = r.unsettled;
  }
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
    // Owed its line before anything of it leaves, whatever ends the program
    // from here on; an address whose record cannot be kept is not sent.
    if (!Owe({press_->AllocatedId(), Kind(), mac, OwedLine::State::Sent, {}, {}, {}, 0, {}}))
      return EndPress(Ending::Unrecorded,
                      press_->Held() ? QStringLiteral("новый адрес не отправлен в устройство: сведения о нём не "
                                                      "удалось сохранить")
                                     : QString());
    std::string error;
    if (!Server()->MarkSent(press_->AllocatedId(), user_, computer_, &error))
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
  // Nothing more is asked of the device once the window is to close.
  if (closing_) {
    EndPress(Ending::Closed, kClosed);
    return false;
  }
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
  // The reply was taken and the server is being asked: the press goes on
  // from there.
  if (waiting_) return;
  Step step(*this);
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
  TakeReplies(false);
}

void FrmConf::TakeReplies(bool quiet) {
  // While the server is awaited, or a reply is being acted on (a message
  // shown meanwhile), what comes waits its turn.
  if (waiting_ || takingReplies_) {
    portDeferred_ = true;
    return;
  }
  if (port_.ReceiveLength() == 0 || Kind() < 0) return;
  Step step(*this);
  takingReplies_ = true;
  for (;;) {
    portDeferred_ = false;
    std::optional<Bytes> reply = TakeReply(static_cast<DeviceKind>(Kind()), port_.Received(), quiet);
    if (!reply) break;
    inFrame_ = std::move(*reply);
    HandleReply(inFrame_);
    // A reply that ended the exchange leaves nothing more to take.
    if (port_.ReceiveLength() == 0) break;
  }
  takingReplies_ = false;
  // Bytes that make no reply yet: looked at again once the line is quiet.
  if (port_.ReceiveLength() != 0 && !port_.Received().empty())
    Quiet_->start();
  else
    Quiet_->stop();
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
  const Marking m =
      Server()->Mark(a.id, user_, computer_, Holder::Own, [&](const std::string& txid, const std::string& stamp) {
        return Owe({a.id, Kind(), a.mac, OwedLine::State::Marking, txid, stamp, {}, 0, {}});
      });
  if (m.marked) {
    a.fate = Fate::Marked;
    return EndPress(Ending::Done);
  }
  a.fate = m.unknown ? Fate::Unknown : Fate::Unmarked;
  a.txid = m.txid;
  a.stamp = m.stamp;
  // Not committed, its record not kept: a rewrite could keep none either.
  if (m.unrecorded) return EndPress(Ending::Unrecorded, kMarkingUnrecorded);
  // Not marked for sure: the device is written once more with a fresh
  // address, and the check of that write marks this one when it can.
  if (options_.rewriteUnmarked && press_->MayRewrite() && !closing_) {
    ClosePortQuietly();
    press_->BeginRewrite();
    return Write();
  }
  EndServer(ServerStep::Marking, m.lost, m.error);
}

void FrmConf::CheckAndWrite(const MacAddress& read) {
  if (PrefixText(read) != QLatin1String(kMacPrefixText)) return SendWrite();
  const std::int64_t id = SuffixNumber(read);
  const Lookup l = Server()->Look(id);
  // The pool cannot be asked: no write without the check.
  if (!l.ok) return EndServer(ServerStep::Check, l.lost, l.error);
  PressAddress* held = press_->Held();
  const bool ownWrite = held && held->mac == read;
  switch (JudgeDevice(l.row, user_, computer_, ownWrite)) {
    case DeviceVerdict::Write: return SendWrite();
    case DeviceVerdict::AlreadyProgrammed: return EndPress(Ending::Programmed);
    case DeviceVerdict::MarkHeld: {
      const Marking m =
          Server()->Mark(id, user_, computer_, Holder::Any, [&](const std::string& txid, const std::string& stamp) {
            return Owe({id, Kind(), read, OwedLine::State::Marking, txid, stamp, {}, 0, {}});
          });
      if (m.unrecorded) return EndPress(Ending::Unrecorded, kMarkingUnrecorded);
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
          held->stamp = m.stamp;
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
        earlier.stamp = m.stamp;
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
  QString text = QStringLiteral("Устройство с адресом ") + ShownAddress(read).trimmed() +
                 QStringLiteral(" — дубликат: этот адрес отмечен на сервере для другого устройства (") + holder +
                 QStringLiteral("). Устройству записывается новый адрес.");
  // The address is another device's: its line is owed nothing, and one the
  // log does not take is said here.
  if (!AppendToLog(LogAddress(read), CmbTypeDevice_->currentText(),
                   QStringLiteral("дубликат: адрес отмечен на сервере для другого устройства (") + holder +
                       QStringLiteral("); устройству записывается новый адрес")))
    text += QStringLiteral("\n\n") + CannotAppend(log_.FailureText());
  // The device waits while the user reads it.
  Timer1_->stop();
  Tell(text, ui::vbExclamation, QString::fromUtf8(kWriteTitle));
}

}  // namespace vx::macwriter
