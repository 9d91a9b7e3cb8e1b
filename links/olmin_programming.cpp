// Programming a type-11 panel: its identity, the scramble table in two
// clear halves, three configuration commands, every key, the weekly, dated
// and holiday schedule records, the log clear of a first programming, and
// the written mark with its journal row. One request per step; each
// acknowledgement calls the step procedure again.
#include "core/shared_state.h"
#include "platform/db/recordset.h"
#include "library/panel_marks.h"
#include "links/panel_link.h"
#include "model/check_tables.h"
#include "model/schedule_layout.h"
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
constexpr ScheduleSection kWeekly = SentSection(49, model::ScheduleSectionKind::Weekly);
constexpr ScheduleSection kDated = SentSection(67, model::ScheduleSectionKind::Dated);
constexpr ScheduleSection kHoliday = SentSection(70, model::ScheduleSectionKind::Holiday);
constexpr std::size_t kHolidayOffset = kHoliday.offset, kHolidaySize = kHoliday.size;

db::Value One(const std::string& sql, const std::vector<db::Value>& params) {
  db::Recordset rs = core::Shared().LocalBase.OpenRecordset(sql, params);
  return rs.Eof() ? db::Value() : rs[0];
}

}  // namespace

bool PanelLink::SendOrFail(int command, bool rebuild, bool scramble) {
  if (SendStepCommand(command, rebuild, scramble, kOlminFamily)) return true;
  EndPanelExchange(ExchangeResult::JumperError);
  return false;
}

void PanelLink::ProgramOlminPanel() {
  core::SharedState& s = core::Shared();
  const std::int32_t panel = SelectedPanel();
  // The schedule goes out whole: a panel without its full schedule is not
  // programmed with a part of one.
  Bytes schedule;
  try {
    db::Recordset rs = s.LocalBase.OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
    if (rs.Eof()) return;
    if (!rs["РАСПИСАНИЕ"].IsNull() && rs["РАСПИСАНИЕ"].kind() == db::Value::Kind::Binary)
      schedule = rs["РАСПИСАНИЕ"].AsBytes();
  } catch (const std::exception&) {
    return;
  }
  if (schedule.size() < kScheduleSize) {
    ui::MsgBox(QStringLiteral("Расписание доступа прибора не заполнено или повреждено (") +
                   QString::number(schedule.size()) + QStringLiteral(" байт из 1152)! Программирование невозможно."),
               ui::vbCritical, QStringLiteral("Программирование прибора Ольмин-100"));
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
    programPanel_ = panel;
    const std::int32_t keys = One("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {db::Value(panel)}).ToLong();
    bar_ = {50 + keys, 1, "Пожалуйста, подождите!", false};
  } catch (const std::exception&) {
    EndPanelExchange(ExchangeResult::PanelError);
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
  } catch (const std::exception&) {
    EndPanelExchange(ExchangeResult::PanelError);
  }
}

bool PanelLink::OlminAction() {
  core::SharedState& s = core::Shared();
  const std::int32_t panel = programPanel_;
  switch (ProgramStep) {
    case 0:
    case 3:
    case 4:
    case 5: {
      static constexpr int kCommands[] = {120, 0, 0, 44, 119, 54};
      if (SendOrFail(kCommands[ProgramStep], true, true)) ++ProgramStep;
      return false;
    }
    case 1:
    case 2: {
      const auto& table = model::ScrambleTableValues();
      const std::size_t from = ProgramStep == 1 ? 0 : 64;
      ExportBuffer = {129, 1, static_cast<std::uint8_t>(ProgramStep)};
      ExportBuffer.insert(ExportBuffer.end(), table.begin() + static_cast<long>(from),
                          table.begin() + static_cast<long>(from + 64));
      if (!SendOrFail(129, false, false)) return false;
      if (ProgramStep++ == 2) Sleep(waits_.afterTable);
      return false;
    }
    case 6: {
      const db::Value next = One("SELECT Min(НОМЕР_КЛЮЧА) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? AND НОМЕР_КЛЮЧА>?",
                                 {db::Value(panel), db::Value(ProgramRecordNumber)});
      const int endMark = ProgramPanelVersion < 4 ? 1001 : 2001;
      ProgramRecordNumber = next.IsNull() ? endMark : next.ToLong();
      if (ProgramRecordNumber >= endMark) {
        ProgramRecordNumber = 0;
        ++ProgramStep;
        return true;
      }
      const db::Value key = One("SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? AND НОМЕР_КЛЮЧА=?",
                                {db::Value(panel), db::Value(ProgramRecordNumber)});
      s.CurrentSelection(model::sel::Code, model::cls::Key) = key.ToLong();
      SendOrFail(46, true, true);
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
      ExportBuffer.assign(1, 70);
      ExportBuffer.insert(ExportBuffer.end(), ProgramSchedule.begin() + static_cast<long>(kHolidayOffset),
                          ProgramSchedule.begin() + static_cast<long>(kHolidayOffset + kHolidaySize));
      if (SendOrFail(70, false, true)) ++ProgramStep;
      return false;
    }
    case 10:
      if (ClearLogOnProgramming) {
        ClearLogOnProgramming = false;
        if (!SendOrFail(22, true, true)) return false;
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
      library::MarkPanelWritten(panel);
      EndPanelExchange(ExchangeResult::Programmed);
      return false;
    default: return false;
  }
}

}  // namespace vx::links
