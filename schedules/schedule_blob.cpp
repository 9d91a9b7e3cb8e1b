/*
 * Keeps one section of a panel's schedule image as a byte vector and moves it between that vector
 * and the stored image. Byte and SetByte map a 1-based record and byte to a flat offset checked by
 * Place. Interval and SetInterval check the interval's last byte first, so they throw before
 * touching any of its four bytes. LoadScheduleSection and SaveScheduleSection read and write the
 * РАСПИСАНИЕ column of the panel's ПРИБОР row in the shared local database. The save runs in one
 * transaction together with the panel's changed mark.
 */
#include "schedules/schedule_blob.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/shared_state.h"
#include "library/panel_marks.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"

namespace vx::schedules {

// bytes_ is sized to the section's length and zero-filled, so Flat always holds exactly that many
// bytes.
ScheduleSection::ScheduleSection(ScheduleSectionKind kind)
    : kind_(kind), layout_(LayoutOf(kind)), bytes_(static_cast<std::size_t>(layout_.length), 0) {}

std::size_t ScheduleSection::Place(int record, int byte) const {
  if (record < 1 || record > layout_.recordCount || byte < 1 || byte > layout_.recordSize)
    throw std::out_of_range("schedule record " + std::to_string(record) + " byte " + std::to_string(byte));
  // offset = (record − 1) × recordSize + byte − 1. Record 1 byte 1 is offset 0, and record 2 byte
  // 1 is offset recordSize.
  return static_cast<std::size_t>((record - 1) * layout_.recordSize + byte - 1);
}

std::uint8_t ScheduleSection::Byte(int record, int byte) const { return bytes_[Place(record, byte)]; }

void ScheduleSection::SetByte(int record, int byte, std::uint8_t value) { bytes_[Place(record, byte)] = value; }

ScheduleInterval ScheduleSection::Interval(int record, int firstByte) const {
  // Checking byte firstByte + 3 first throws before anything is read when the interval would run
  // past the record.
  Place(record, firstByte + 3);
  return {Byte(record, firstByte), Byte(record, firstByte + 1), Byte(record, firstByte + 2),
          Byte(record, firstByte + 3)};
}

void ScheduleSection::SetInterval(int record, int firstByte, const ScheduleInterval& interval) {
  // The same check means SetInterval writes all four bytes or none.
  Place(record, firstByte + 3);
  SetByte(record, firstByte, interval.startHour);
  SetByte(record, firstByte + 1, interval.startMinute);
  SetByte(record, firstByte + 2, interval.endHour);
  SetByte(record, firstByte + 3, interval.endMinute);
}

void ScheduleSection::Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }

bool ScheduleSection::ReadFrom(const Bytes& image) {
  // Clearing first means a refused image leaves the section all zeros.
  Clear();
  if (image.size() < kScheduleImageSize) return false;
  std::copy_n(image.begin() + layout_.offset, layout_.length, bytes_.begin());
  return true;
}

bool ScheduleSection::WriteInto(Bytes& image) const {
  if (image.size() < kScheduleImageSize) return false;
  // Only the section's bytes are overwritten, starting at its offset; the rest of the image keeps
  // its bytes.
  std::copy(bytes_.begin(), bytes_.end(), image.begin() + layout_.offset);
  return true;
}

const char* ShortImageText() { return "Расписание прибора повреждено: в базе данных меньше 1152 байт."; }

namespace {

constexpr char kPanelQuery[] = "SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?";

}  // namespace

bool LoadScheduleSection(ScheduleSection& section, std::int32_t panel) {
  section.Clear();
  try {
    vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(kPanelQuery, {vx::db::Value(panel)});
    // A missing row or a NULL image is not an error: the section stays zero and the editor opens.
    if (rs.Eof() || rs["РАСПИСАНИЕ"].IsNull()) return true;
    if (!section.ReadFrom(rs["РАСПИСАНИЕ"].AsBytes())) {
      // Returning false makes FormLoad unload the editor before it is shown.
      ui::MsgBox(QString::fromUtf8(ShortImageText()), ui::vbCritical);
      return false;
    }
    return true;
  } catch (const std::exception&) {
    // The editor is not shown; the database keeps its error to itself.
    return false;
  }
}

bool SaveScheduleSection(const ScheduleSection& section, std::int32_t panel) {
  vx::db::Database& db = core::Shared().LocalBase;
  try {
    vx::db::Transaction transaction(db);
    vx::db::Recordset rs = db.OpenRecordset(kPanelQuery, {vx::db::Value(panel)});
    // Commit is the last step, so a throw from any earlier step never reaches it.
    if (rs.Eof()) throw std::runtime_error("no panel row");
    // A panel without a stored schedule (a copy or an import that left it
    // out) starts from the empty schedule a new panel gets.
    Bytes image = rs["РАСПИСАНИЕ"].IsNull() ? model::EmptyScheduleImage() : rs["РАСПИСАНИЕ"].AsBytes();
    // This fails for a stored image shorter than kScheduleImageSize.
    if (!section.WriteInto(image)) throw std::runtime_error("schedule image too short");
    rs.Edit();
    rs.Set("РАСПИСАНИЕ", vx::db::Value(std::move(image)));
    rs.Update();
    // The changed mark is written in the same transaction as the image.
    library::WritePanelChangedMark(panel);
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {
    // A disk that refused the save is named on a line of its own (a full
    // disk says so): the user can act on it.
    const std::string reason = vx::db::DiskFailureReason(e);
    // An empty reason adds no second line to the message.
    ui::MsgBox(QStringLiteral("Error saving schedule!") +
                   (reason.empty() ? QString() : QStringLiteral("\n") + QString::fromStdString(reason)),
               ui::vbCritical);
    return false;
  }
}

}  // namespace vx::schedules
