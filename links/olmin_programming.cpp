// Programming a type-11 panel: its identity, the scramble table in two
// clear halves, three configuration commands, every key, the weekly, dated
// and holiday schedule records, the log clear of a first programming, and
// the written mark with its journal row. One request per step; each
// acknowledgement calls the step procedure again.
#include <QStringList>

#include "core/shared_state.h"
#include "library/panel_marks.h"
#include "links/panel_link.h"
#include "model/check_tables.h"
#include "model/schedule_layout.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"

namespace vx::links {

namespace {

// The schedule column and the sections sent from it, each record with its
// command.
constexpr std::size_t kScheduleSize = model::kScheduleImageSize;
struct ScheduleSection {
  int command;
  std::size_t offset, size;
  int records;
};
constexpr ScheduleSection SentSection(int command, model::ScheduleSectionKind kind) {
  const model::ScheduleSectionLayout layout = model::ScheduleLayoutOf(kind);
  return {command, static_cast<std::size_t>(layout.offset), static_cast<std::size_t>(layout.recordSize),
          layout.recordCount};
}
constexpr ScheduleSection kWeekly = SentSection(olmin::kWeekly, model::ScheduleSectionKind::Weekly);
constexpr ScheduleSection kDated = SentSection(olmin::kDated, model::ScheduleSectionKind::Dated);
constexpr ScheduleSection kHoliday = SentSection(olmin::kHolidays, model::ScheduleSectionKind::Holiday);
constexpr std::size_t kHolidayOffset = kHoliday.offset, kHolidaySize = kHoliday.size;

db::Value One(const std::string& sql, const std::vector<db::Value>& params) {
  db::Recordset rs = core::Shared().LocalBase.OpenRecordset(sql, params);
  return rs.Eof() ? db::Value() : rs[0];
}

// The key loop sends the keys in ascending number and ends at the number
// 2001, or 1001 on a panel below version 4.
bool EndsKeys(std::int32_t number, std::int32_t version) { return number == 2001 || (version < 4 && number == 1001); }

// The numbers of the panel's keys that the key loop would not send: those
// of 0 or below, and those from an end number on.
std::vector<std::int32_t> KeysLeftOut(std::int32_t panel, std::int32_t version) {
  std::vector<std::int32_t> out;
  bool ended = false;
  for (db::Recordset rs = core::Shared().LocalBase.OpenRecordset(
           "SELECT НОМЕР_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? AND НОМЕР_КЛЮЧА IS NOT NULL ORDER BY НОМЕР_КЛЮЧА",
           {db::Value(panel)});
       !rs.Eof(); rs.MoveNext()) {
    const std::int32_t number = rs[0].ToLong();
    if (number > 0 && !ended) ended = EndsKeys(number, version);
    if (number <= 0 || ended) out.push_back(number);
  }
  return out;
}

}  // namespace

bool PanelLink::SendOrFail(int command, bool rebuild, bool scramble) {
  if (SendStepCommand(command, rebuild, scramble, kOlminFamily)) return true;
  EndAfterFailedSend();
  return false;
}

void PanelLink::ProgramOlminPanel() {
  const Call call(*this);
  if (!Claim(QStringLiteral("программирование прибора"))) return;
  core::SharedState& s = core::Shared();
  BeginExchange(Intent::Program, kOlminFamily, SelectedPanel());
  const std::int32_t panel = exchange_.panel;
  // The schedule goes out whole: a panel without its full schedule is not
  // programmed with a part of one.
  Bytes schedule;
  try {
    // The panel as it is before anything of it is read for the run.
    exchange_.stamp = library::ReadPanelChangeStamp(panel);
    db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
    if (rs.Eof()) return;
    if (!rs["РАСПИСАНИЕ"].IsNull() && rs["РАСПИСАНИЕ"].kind() == db::Value::Kind::Binary)
      schedule = rs["РАСПИСАНИЕ"].AsBytes();
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);  // nothing is sent
    return;
  }
  if (schedule.size() < kScheduleSize) {
    ui::MsgBox(QStringLiteral("Расписание доступа прибора не заполнено или повреждено (") +
                   QString::number(schedule.size()) + QStringLiteral(" байт из 1152)! Программирование невозможно."),
               ui::vbCritical, QStringLiteral("Программирование прибора Ольмин-100"));
    return;
  }
  // Every key goes out, or the panel is not programmed: a key the panel
  // would silently miss is named before anything is sent.
  try {
    const db::Value version = One("SELECT ВЕРСИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
    const std::int32_t v = version.IsNull() ? 0 : version.ToLong();
    const std::vector<std::int32_t> leftOut = KeysLeftOut(panel, v);
    if (!leftOut.empty()) {
      QStringList numbers;
      for (std::int32_t n : leftOut) numbers << QString::number(n);
      ui::MsgBox(QStringLiteral("Ключи № ") + numbers.join(QStringLiteral(", ")) +
                     QStringLiteral(" не могут быть записаны в прибор версии ") + QString::number(v) +
                     QStringLiteral("! Измените номера ключей и повторите попытку."),
                 ui::vbCritical, QStringLiteral("Программирование прибора Ольмин-100"));
      return;
    }
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);  // nothing is sent
    return;
  }
  if (!OpenPanelPort(11, true)) return;
  try {
    db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
    ClearLogOnProgramming = rs["ДАТА_ВВОДА"].IsNull();
    ProgramSchedule = schedule;
    ProgramPanelVersion = rs["ВЕРСИЯ"].IsNull() ? 0 : rs["ВЕРСИЯ"].ToLong();
    ProgramStep = 0;
    ProgramRecordNumber = 0;
    const std::int32_t keys = One("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {db::Value(panel)}).ToLong();
    bar_ = {50 + keys, 1, "Пожалуйста, подождите!", false};
  } catch (const std::exception& e) {
    EndPanelExchange(ExchangeResult::PanelError,
                     QStringLiteral("Не удалось прочитать прибор: ") + QString::fromUtf8(e.what()));
    return;
  }
  sequence_ = Sequence::Olmin;
  ShowBar();
  PumpEvents();
  OlminProgrammingStep(1);
}

void PanelLink::OlminProgrammingStep(int) {
  if (sequence_ != Sequence::Olmin) return;
  try {
    for (;;) {
      if (bar_.value != bar_.maximum) {
        ++bar_.value;
        ShowBar();
        PumpEvents();
      }
      if (!OlminAction()) return;
    }
  } catch (const std::exception& e) {
    EndPanelExchange(ExchangeResult::PanelError,
                     QStringLiteral("Программирование прервано: ") + QString::fromUtf8(e.what()));
  }
}

bool PanelLink::OlminAction() {
  core::SharedState& s = core::Shared();
  const std::int32_t panel = exchange_.panel;
  switch (ProgramStep) {
    case 0:
    case 3:
    case 4:
    case 5: {
      static constexpr int kCommands[] = {olmin::kIdentity,      0, 0, olmin::kPanelSettings, olmin::kZoneSettings,
                                          olmin::kOutputSettings};
      if (SendOrFail(kCommands[ProgramStep], true, true)) ++ProgramStep;
      return false;
    }
    case 1:
    case 2: {
      const auto& table = model::ScrambleTableValues();
      const std::size_t from = ProgramStep == 1 ? 0 : 64;
      ExportBuffer = {olmin::kScrambleTable, 1, static_cast<std::uint8_t>(ProgramStep)};
      ExportBuffer.insert(ExportBuffer.end(), table.begin() + static_cast<long>(from),
                          table.begin() + static_cast<long>(from + 64));
      if (!SendOrFail(olmin::kScrambleTable, false, false)) return false;
      if (ProgramStep++ == 2) Sleep(waits_.afterTable);
      return false;
    }
    case 6: {
      const db::Value next = One("SELECT Min(НОМЕР_КЛЮЧА) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? AND НОМЕР_КЛЮЧА>?",
                                 {db::Value(panel), db::Value(ProgramRecordNumber)});
      ProgramRecordNumber = next.IsNull() ? (ProgramPanelVersion < 4 ? 1001 : 2001) : next.ToLong();
      if (EndsKeys(ProgramRecordNumber, ProgramPanelVersion)) {
        ProgramRecordNumber = 0;
        ++ProgramStep;
        return true;
      }
      const db::Value key = One("SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? AND НОМЕР_КЛЮЧА=?",
                                {db::Value(panel), db::Value(ProgramRecordNumber)});
      // The key goes with the request; the selection names it as well.
      exchange_.key = key.ToLong();
      s.CurrentSelection(model::sel::Code, model::cls::Key) = exchange_.key;
      SendOrFail(olmin::kKey, true, true);
      return false;
    }
    case 7:
    case 8: {
      const ScheduleSection& section = ProgramStep == 7 ? kWeekly : kDated;
      if (ProgramRecordNumber == section.records) {
        ProgramRecordNumber = 0;
        ++ProgramStep;
        return true;
      }
      const int n = ++ProgramRecordNumber;
      ExportBuffer.assign(section.size + 3, 0);
      ExportBuffer[0] = static_cast<std::uint8_t>(section.command);
      ExportBuffer[1] = static_cast<std::uint8_t>(n);
      const std::size_t from = section.offset + static_cast<std::size_t>(n - 1) * section.size;
      std::copy(ProgramSchedule.begin() + static_cast<long>(from),
                ProgramSchedule.begin() + static_cast<long>(from + section.size), ExportBuffer.begin() + 2);
      SendOrFail(section.command, false, true);
      return false;
    }
    case 9: {
      ExportBuffer.assign(1, olmin::kHolidays);
      ExportBuffer.insert(ExportBuffer.end(), ProgramSchedule.begin() + static_cast<long>(kHolidayOffset),
                          ProgramSchedule.begin() + static_cast<long>(kHolidayOffset + kHolidaySize));
      if (SendOrFail(olmin::kHolidays, false, true)) ++ProgramStep;
      return false;
    }
    case 10:
      if (ClearLogOnProgramming) {
        ClearLogOnProgramming = false;
        if (!SendOrFail(olmin::kClearLog, true, true)) return false;
        ++ProgramStep;
        s.LocalBase.Execute("UPDATE ПРИБОР SET ДАТА_ВВОДА=Now WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
        return false;
      }
      ++ProgramStep;
      return true;
    case 11:
      bar_.value = bar_.maximum;
      ShowBar();
      PumpEvents();
      Sleep(waits_.beforeEnd);
      MarkProgrammed(true);
      return false;
    default: return false;
  }
}

}  // namespace vx::links
