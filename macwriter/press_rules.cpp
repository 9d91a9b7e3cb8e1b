/*
 * Turns the facts of a press into decisions the window carries out. StepOf maps a device reply
 * code and the awaited stage to what the reply does. LogNote gives the write log's note for an
 * address's fate. EndingMessage builds the single message a press ends with. It puts texts of
 * earlier addresses settled at the start first, then the press's own message from PressMessage,
 * then the log and owed-file causes and the unsettled lines, and it shows the gravest icon among
 * them. These functions keep no state.
 */
#include "macwriter/press_rules.h"

#include <QStringList>
#include <algorithm>

#include "platform/ui/message_box.h"

namespace vx::macwriter {

namespace {

const QString kWriteTitle = QStringLiteral("Запись параметров");
const QString kLinkTitle = QStringLiteral("Ошибка связи");
const QString kNoServer = QStringLiteral("Нет связи с сервером адресов.");

// A reason as a sentence of its own: a capital first, a full stop last.
QString Sentence(QString why) {
  // An empty reason stays empty, which also keeps why[0] from indexing an empty string. For
  // example, "port busy" becomes "Port busy.".
  if (why.isEmpty()) return why;
  why[0] = why[0].toUpper();
  if (!why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
  return why;
}

// A server's failure for the user: the lost-link text first when the server
// could not be reached, then the server's text on its own line.
QString ServerWhy(const EndingFacts& f) {
  // When the server was reached, its own text is the whole reason. When it was not, kNoServer
  // leads, and a non-empty server text follows on a new line.
  if (!f.lost) return f.why;
  return kNoServer + (f.why.isEmpty() ? QString() : QLatin1Char('\n') + f.why);
}

// Trimmed so that the address sits inside a sentence without surrounding whitespace.
QString Octets(const PressAddress& a) { return ShownAddress(a.mac).trimmed(); }

// What ended a write whose address the device holds unmarked, as the last
// line of the message.
QString HeldWhy(const EndingFacts& f) {
  // Refused gets a fixed sentence. Unrecorded falls back to a fixed reason when why is empty.
  // Every other ending passes why through Sentence.
  switch (f.ending) {
    case Ending::ServerFailed: return ServerWhy(f);
    case Ending::Refused: return QStringLiteral("Устройство не приняло новый адрес.");
    case Ending::Unrecorded:
      return Sentence(f.why.isEmpty() ? QStringLiteral("сведения о нём не удалось сохранить") : f.why);
    default: return Sentence(f.why);
  }
}

// The text depends on the failed step and on whether the server was lost, and `detail` appends the
// server's why on a line of its own. An exhausted pool is checked before lost, so it wins when
// both are set. Check and Marking share their texts.
std::optional<Message> ServerMessage(const EndingFacts& f) {
  const QString detail = f.why.isEmpty() ? QString() : QLatin1Char('\n') + f.why;
  switch (f.step) {
    case ServerStep::Allocation:
      if (f.poolExhausted)
        return Message{
            QStringLiteral("Адреса выделенного диапазона закончились. Запись невозможна. Сообщите об этом в ОИТ."),
            ui::vbCritical, kWriteTitle};
      if (f.lost)
        return Message{kNoServer +
                           QStringLiteral(" Запись не выполнена. Проверьте подключение к сети и повторите "
                                          "запись.") +
                           detail,
                       ui::vbCritical, kLinkTitle};
      return Message{QStringLiteral("Не удалось получить MAC-адрес с сервера. Запись не выполнена.") + detail,
                     ui::vbCritical, kLinkTitle};
    case ServerStep::TakingOut:
      if (f.lost)
        return Message{kNoServer +
                           QStringLiteral(" Запись не выполнена. Проверьте подключение к сети и повторите "
                                          "запись.") +
                           detail,
                       ui::vbCritical, kLinkTitle};
      return Message{
          QStringLiteral("Адрес для записи не удалось закрепить на сервере. Запись не выполнена: повторите запись.") +
              detail,
          ui::vbCritical, kWriteTitle};
    case ServerStep::Check:
    case ServerStep::Marking:
      if (f.lost)
        return Message{kNoServer + QStringLiteral(" Запись не выполнена.") + detail, ui::vbCritical, kLinkTitle};
      return Message{QStringLiteral("Адрес устройства не удалось проверить на сервере. Запись не выполнена.") + detail,
                     ui::vbCritical, kLinkTitle};
  }
  // Reached only for a step value outside the enumeration.
  return std::nullopt;
}

}  // namespace

// A reply counts only in the stage that awaits it. The same read code gives Address while a read
// is awaited and ReadBack after a write, and it is Ignore otherwise, so a late or unasked reply
// changes nothing.
ReplyStep StepOf(DeviceKind kind, int code, Awaited awaited, bool writePending) {
  switch (kind) {
    case DeviceKind::Olmin:
      switch (code) {
        case kKind0ReadReply:
          return awaited == Awaited::ReadBack ? ReplyStep::ReadBack
                 : awaited == Awaited::Read   ? ReplyStep::Address
                                              : ReplyStep::Ignore;
        // The write's answers name no address: taken only while the write
        // request awaits its answer.
        case kKind0Written: return awaited == Awaited::WriteAnswer ? ReplyStep::Taken : ReplyStep::Ignore;
        case kKind0NotWritten: return awaited == Awaited::WriteAnswer ? ReplyStep::NotTaken : ReplyStep::Ignore;
        default: return ReplyStep::Ignore;
      }
    case DeviceKind::Limvar:
      switch (code) {
        // Replies of this kind are matched as the request's command code plus 128. For example,
        // the answer to kKind1Start is kKind1Start + 128.
        case kKind1Read + 128:
          return awaited == Awaited::ReadBack ? ReplyStep::ReadBack
                 : awaited == Awaited::Read   ? ReplyStep::Address
                                              : ReplyStep::Ignore;
        case kKind1Start + 128:
          // Command 1's answer moves on only while a write is pending. Without one it is ignored
          // even though Start is awaited.
          return awaited == Awaited::Start && writePending ? ReplyStep::Started : ReplyStep::Ignore;
        case kKind1WriteAddress + 128: return awaited == Awaited::WriteAnswer ? ReplyStep::Taken : ReplyStep::Ignore;
        case kKind1End + 128: return awaited == Awaited::End ? ReplyStep::Closed : ReplyStep::Ignore;
        default: return ReplyStep::Ignore;
      }
    case DeviceKind::IpModem:
      // Code 1 is this kind's read reply, and it splits into Address or ReadBack like the other
      // kinds' read replies.
      if (code == 1)
        return awaited == Awaited::ReadBack ? ReplyStep::ReadBack
               : awaited == Awaited::Read   ? ReplyStep::Address
                                            : ReplyStep::Ignore;
      // Any other code is the write reply.
      return awaited == Awaited::WriteAnswer ? ReplyStep::Taken : ReplyStep::Ignore;
  }
  // Reached only for a device kind outside the enumeration.
  return ReplyStep::Ignore;
}

// `kept` chooses the tail, depending on whether the pool still keeps the address from reuse.
// Marked and Duplicate get an empty note, and Confirmed is logged like Unmarked. Only Sent and
// Refused carry why, in parentheses, and only when it is non-empty.
QString LogNote(const PressAddress& a) {
  const QString kept =
      a.kept ? QStringLiteral(": адрес не выдаётся повторно") : QStringLiteral(": адреса нет на сервере адресов");
  const QString why = a.why.isEmpty() ? QString() : QStringLiteral(" (") + a.why + QLatin1Char(')');
  switch (a.fate) {
    case Fate::Marked: return {};
    case Fate::Sent: return QStringLiteral("запись не подтверждена") + why + kept;
    case Fate::Refused: return QStringLiteral("устройство не приняло адрес") + why + kept;
    case Fate::Confirmed:
    case Fate::Unmarked: return QStringLiteral("записан в устройство, не отмечен на сервере") + kept;
    case Fate::Unknown: return QStringLiteral("записан в устройство, ответ сервера на отметку потерян") + kept;
    case Fate::Duplicate: return {};
  }
  return {};
}

namespace {

// The press's own message, without what it settled of earlier presses.
std::optional<Message> PressMessage(const EndingFacts& f) {
  // Cases are tried in a fixed order: a marked address, then a programmed device, then an address
  // held unmarked in the device, then the last sent address's fate, and last the ending. `last`
  // returns the latest address matching a predicate, so after a rewrite the later address decides.
  const auto& all = f.addresses;
  auto last = [&](auto pick) {
    const auto it = std::find_if(all.rbegin(), all.rend(), pick);
    return it == all.rend() ? nullptr : &*it;
  };
  // A marked address is the press's result.
  if (const PressAddress* m = last([](const PressAddress& a) { return a.fate == Fate::Marked; })) {
    // This press's own marked and logged address is plain success. Its own but unlogged address is
    // success with a warning that the log line is owed. An address from an earlier press means the
    // device was already programmed and its old address is now marked.
    if (!m->earlier && !m->unlogged)
      return Message{QStringLiteral("Запись параметров выполнена успешно !"), ui::vbInformation, kWriteTitle};
    if (!m->earlier)
      return Message{QStringLiteral("Адрес ") + Octets(*m) +
                         QStringLiteral(" записан в устройство и отмечен на сервере, но журнал записи не дописан."),
                     ui::vbExclamation, kWriteTitle};
    return Message{QStringLiteral("Данное устройство уже запрограммировано!\nЕго адрес ") + Octets(*m) +
                       QStringLiteral(" был записан без подтверждения; теперь он прочитан из устройства и отмечен на "
                                      "сервере как записанный."),
                   ui::vbInformation, kWriteTitle};
  }
  // Checked after marked addresses, so a device found programmed whose earlier address got marked
  // reports that instead.
  if (f.ending == Ending::Programmed)
    return Message{QStringLiteral("Данное устройство уже запрограммировано!"), ui::vbInformation, kWriteTitle};
  // An address read back from the device and not marked: the device holds
  // it (or, after a rewrite that did not end, it or the one sent after it).
  if (const PressAddress* h = last([](const PressAddress& a) {
        return a.fate == Fate::Confirmed || a.fate == Fate::Unmarked || a.fate == Fate::Unknown;
      })) {
    // Unknown means the marking's commit went unanswered and its outcome is left to a later run.
    // Confirmed and Unmarked fall to the next message.
    if (h->fate == Fate::Unknown)
      return Message{QStringLiteral("Адрес ") + Octets(*h) +
                         QStringLiteral(" записан в устройство, но ответ сервера на его отметку потерян. Отмечен ли "
                                        "он, программа выяснит при следующей записи или следующем запуске и допишет "
                                        "журнал записи; другим "
                                        "устройствам этот адрес выдан не будет.\n") +
                         HeldWhy(f),
                     ui::vbExclamation, kWriteTitle};
    // The address is shown as the write log carries it, through logAddress, rather than through
    // Octets.
    return Message{QStringLiteral("Адрес, записанный в устройство, не удалось отметить на сервере. Другим "
                                  "устройствам этот адрес (") +
                       h->logAddress.trimmed() +
                       QStringLiteral(") выдан не будет; чтобы отметить его, повторите запись этого устройства.\n") +
                       HeldWhy(f),
                   ui::vbCritical, kWriteTitle};
  }
  // Only the last entry can count as sent, and only if it is this press's own and not a duplicate.
  // If the last entry was found from an earlier press, sent is null and the ending alone decides.
  const PressAddress* sent =
      all.empty() || all.back().earlier || all.back().fate == Fate::Duplicate ? nullptr : &all.back();
  if (sent && sent->fate == Fate::Refused)
    return Message{QStringLiteral("Запись параметров не выполнена !"), ui::vbCritical, kWriteTitle};
  // An unconfirmed send is named only online. Offline it falls through to the ending's message.
  if (sent && sent->fate == Fate::Sent && f.online)
    return Message{QStringLiteral("Запись адреса ") + Octets(*sent) + QStringLiteral(" не подтверждена. ") +
                       Sentence(f.why) +
                       QStringLiteral("\nЭтот адрес не будет выдан другим устройствам. Повторите запись этого "
                                      "устройства: если адрес в нём, он будет отмечен на сервере."),
                   ui::vbExclamation, kWriteTitle};
  // Reached when no address settled the message, so the ending alone decides it.
  switch (f.ending) {
    case Ending::Refused:
      return Message{QStringLiteral("Запись параметров не выполнена !"), ui::vbCritical, kWriteTitle};
    case Ending::ServerFailed: return ServerMessage(f);
    case Ending::OutOfTime:
      return Message{QStringLiteral("Время, отведённое на запись, истекло: сервер адресов или устройство отвечали "
                                    "слишком долго. Запись не выполнена: повторите запись."),
                     ui::vbCritical, kLinkTitle};
    case Ending::PortFailed:
      // The port's own message was already shown, so nothing more is said.
      if (f.portSaid) return std::nullopt;
      return Message{f.why, ui::vbCritical, kLinkTitle};
    case Ending::Closed:
      // Closing while not writing ends silently.
      if (!f.writing) return std::nullopt;
      return Message{QStringLiteral("Запись не выполнена: ") + f.why + QLatin1Char('.'), ui::vbExclamation,
                     kWriteTitle};
    case Ending::Unrecorded:
      return Message{QStringLiteral("Запись не выполнена: сведения об адресе не удалось сохранить для журнала "
                                    "записи, поэтому адрес не отправлен в устройство и не отмечен на сервере."),
                     ui::vbCritical, kWriteTitle};
    // Endings not listed here, among them NoAnswer and Stopped, end without a word.
    default: return std::nullopt;
  }
}

// The more serious of two icons.
int Graver(int a, int b) {
  // Unknown icons rank 0, so any known icon beats the 0 used when there is no own message. On a
  // tie `a` is kept. For example, Graver(vbInformation, vbExclamation) gives vbExclamation.
  const auto rank = [](int icon) {
    return icon == ui::vbCritical ? 3 : icon == ui::vbExclamation ? 2 : icon == ui::vbInformation ? 1 : 0;
  };
  return rank(a) >= rank(b) ? a : b;
}

// What stays owed is written at the next chance.
const QString kOwedLater = QStringLiteral(
    "Строки журнала записи, которые не удалось дописать, программа допишет при следующей записи или следующем "
    "запуске.");

int SettledIcon(Settled how) {
  // Only Marked and Logged are good news. Every other settled outcome warns.
  return how == Settled::Marked || how == Settled::Logged ? ui::vbInformation : ui::vbExclamation;
}

}  // namespace

std::optional<Message> EndingMessage(const EndingFacts& f) {
  std::optional<Message> own = PressMessage(f);
  QStringList texts;
  int icon = own ? own->icon : 0;
  // Settled texts come before the press's own text, each one possibly raising the icon.
  for (const SettledAddress& s : f.settled) {
    // Found in the device and marked by this press: its message says so,
    // and what was settled before it is no longer so.
    const bool markedNow = std::any_of(f.addresses.begin(), f.addresses.end(), [&](const PressAddress& a) {
      return a.earlier && a.fate == Fate::Marked && a.id == s.address.id;
    });
    // A settled entry for an address this press has now marked is dropped unless it was itself
    // Marked. For example, a NotMarked entry for id 7 whose address is found in the device and
    // marked now is skipped, and PressMessage's already-programmed text tells the outcome instead.
    if (markedNow && s.how != Settled::Marked) continue;
    texts << SettledText(s);
    icon = Graver(icon, SettledIcon(s.how));
  }
  if (own) texts << own->text;
  // Each cause once: the log's, then the owed file's; what stays owed is
  // said after them.
  QStringList causes;
  // Each cause is given once, in a fixed order: the log's cause, then the owed file's, then the
  // note that owed lines will be written later.
  if (!f.logUnwritten.isEmpty()) causes << f.logUnwritten;
  if (!f.owedUnsaved.isEmpty()) causes << f.owedUnsaved;
  if (f.linesOwed) causes << kOwedLater;
  // The causes form one paragraph joined by single newlines, and any cause raises the icon to at
  // least exclamation.
  if (!causes.isEmpty()) {
    texts << causes.join(QLatin1Char('\n'));
    icon = Graver(icon, ui::vbExclamation);
  }
  if (!f.unsettled.isEmpty()) {
    texts << f.unsettled;
    icon = Graver(icon, ui::vbExclamation);
  }
  // With no own message and nothing settled or owed, the press ends silently.
  if (texts.isEmpty()) return std::nullopt;
  // Paragraphs are separated by a blank line. The title comes from the own message, or is the
  // write title when only settled or owed texts exist, as at the start.
  return Message{texts.join(QStringLiteral("\n\n")), icon, own ? own->title : kWriteTitle};
}

QString SettledText(const SettledAddress& s) {
  // Each settled outcome gets a fixed text around the trimmed address.
  const QString octets = Octets(s.address);
  switch (s.how) {
    case Settled::Marked:
      return QStringLiteral("Адрес ") + octets +
             QStringLiteral(
                 ", записанный в устройство ранее, отмечен на сервере как записанный: ответ сервера на "
                 "отметку был потерян, теперь отметка подтверждена. Журнал записи дополнен.");
    case Settled::NotMarked:
      return QStringLiteral("Адрес ") + octets +
             QStringLiteral(
                 ", записанный в устройство ранее, на сервере не отмечен: отметка не состоялась. Другим "
                 "устройствам он выдан не будет; чтобы отметить его, повторите запись того устройства.");
    case Settled::Logged:
      return QStringLiteral("Строка журнала записи об адресе ") + octets +
             QStringLiteral(", которую не удалось дописать раньше, дописана.");
    case Settled::NotConfirmed:
      return QStringLiteral("Запись адреса ") + octets +
             QStringLiteral(
                 " не была завершена: адрес отправлен в устройство, но не отмечен на сервере как записанный. "
                 "Другим устройствам этот адрес выдан не будет; повторите запись того устройства: если адрес в "
                 "нём, он будет отмечен на сервере. Журнал записи дополнен.");
    case Settled::NotInPool:
      return QStringLiteral("Запись адреса ") + octets +
             QStringLiteral(
                 " не была завершена: адрес отправлен в устройство, но на сервере адресов его больше нет, и он "
                 "может быть выдан другому устройству. Проверьте этот адрес по серверу адресов. Журнал записи "
                 "дополнен.");
  }
  // Reached only for a value outside the enumeration.
  return {};
}

}  // namespace vx::macwriter
