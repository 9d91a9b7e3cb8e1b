/*
 * Builds and writes the rows of the administrator journal. PrepareJournalRecord collects
 * everything a row holds from the shared state: the component path of the current selection, the
 * record's display name and the chain of its parents. While it does so, the selection is rebuilt
 * around the record and then put back. WriteJournalRecord or WriteJournalRecords inserts that data
 * later and takes the time stamp only at that point. AddJournalRecord prepares and writes in one
 * step. The path helpers build the pieces of column F and search for them.
 */
#include "library/journal.h"

#include <QString>

#include "core/context_services.h"
#include "core/selection_state.h"
#include "library/display_names.h"
#include "library/selection_context.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"

namespace vx::library {

namespace {

constexpr int kColumnLength = 255;

// Trimmed and cut to its first 255 characters.
std::string Cut(const std::string& text) {
  // Working in UCS-4 counts whole characters, so the cut never splits a character that UTF-16
  // stores as two units.
  const QList<uint> ucs = QString::fromStdString(text).trimmed().toUcs4();
  const auto n = std::min<qsizetype>(ucs.size(), kColumnLength);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), n).toStdString();
}

}  // namespace

std::string JournalPathPiece(std::int32_t classId, std::int32_t code) {
  std::string c = std::to_string(classId);
  // Only a one-digit class is padded: class 3 with code 40 gives "C0340", and class 12 with code 5
  // gives "C125".
  if (c.size() < 2) c = "0" + c;
  return "C" + c + std::to_string(code);
}

std::string JournalComponentPath(const model::SelectionArray& selection, int maxClassId) {
  std::string path;
  // The loop stops at the smaller of maxClassId and the selection's upper bound, and a class whose
  // code is 0 adds no piece.
  for (int c = 1; c <= maxClassId && c <= selection.UBound(); ++c) {
    const std::int32_t code = selection(model::sel::Code, c);
    if (code != 0) path += JournalPathPiece(c, code);
  }
  return path;
}

bool JournalPathHasPiece(const std::string& path, std::int32_t classId, std::int32_t code) {
  const std::string piece = JournalPathPiece(classId, code);
  // Each occurrence is tried, and the search resumes one character past it. In "C03401C0340" the
  // piece "C0340" first matches before the digit 1 and is rejected, then matches again at the end.
  for (size_t at = path.find(piece); at != std::string::npos; at = path.find(piece, at + 1)) {
    const size_t after = at + piece.size();
    if (after == path.size() || path[after] < '0' || path[after] > '9') return true;
  }
  return false;
}

PreparedJournalRecord PrepareJournalRecord(JournalOperation operation, std::int32_t record, std::int32_t classId,
                                           const std::string& text) {
  core::SharedState& s = core::Shared();
  core::SelectionSnapshot selection(core::SnapshotPlace::Own);
  PreparedJournalRecord row;
  if (classId == 0) classId = s.CurrentClassId;
  // A given record has the selection rebuilt around it, so the path below holds that record and
  // its parents. Without a record, the class's current code is the one journalled.
  if (record != 0)
    core::SetRecordContext(classId, record);
  else
    record = s.CurrentSelection(model::sel::Code, classId);
  // An empty Class table gives a Null maximum, which is raised as an invalid use of Null before
  // anything is written.
  vx::db::Recordset max = s.LocalBase.OpenRecordset("SELECT Max(ClassID) FROM Class");
  if (max.Eof() || max[0].IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
  row.path = JournalComponentPath(s.CurrentSelection, max[0].ToLong());
  // The names are grown so that index classId exists; slot 0 receives the description made with
  // the chain flag set.
  if (s.SelectionNames.size() <= static_cast<size_t>(classId)) s.SelectionNames.resize(classId + 1);
  s.SelectionNames[static_cast<size_t>(classId)] = GetRecordDescription(record, classId, false);
  s.SelectionNames[0] = GetRecordDescription(record, classId, true);
  row.name = Cut(s.SelectionNames[static_cast<size_t>(classId)]);
  row.parents = Cut(s.SelectionNames[0]);
  // The selection goes back to what the snapshot held before the remaining fields are filled,
  // because those fields do not need the selection.
  selection.Restore();
  // OfCurrentCommand takes the code of the command now running; any other operation is stored as
  // its own code.
  row.operation = operation == JournalOperation::OfCurrentCommand ? s.CurrentCommand : static_cast<int>(operation);
  row.record = record;
  row.classId = classId;
  row.text = Cut(text);
  return row;
}

void WriteJournalRecord(const PreparedJournalRecord& row) {
  // H is always written as Null, and E is the time of this call, not the time of the preparation.
  core::Shared().LocalBase.Execute(
      "INSERT INTO Journal (B, C, D, E, F, G, H, I, J) VALUES (?, ?, ?, ?, ?, ?, Null, ?, ?)",
      {vx::db::Value(row.operation), vx::db::Value(row.record), vx::db::Value(row.classId),
       vx::db::Value::Date(vx::db::OleNow()), vx::db::Value(row.path), vx::db::Value(row.name),
       vx::db::Value(row.parents), vx::db::Value(row.text)});
}

void WriteJournalRecords(const PreparedJournalRecord& row, const std::string& rows,
                         const std::vector<vx::db::Value>& params) {
  std::vector<vx::db::Value> values{vx::db::Value(row.operation), vx::db::Value(row.record),
                                    vx::db::Value(row.classId),   vx::db::Value::Date(vx::db::OleNow()),
                                    vx::db::Value(row.path),      vx::db::Value(row.name),
                                    vx::db::Value(row.parents),   vx::db::Value(row.text)};
  // The row's eight values fill the SELECT's placeholders first, so `params` must follow in the
  // order in which their placeholders appear in `rows`.
  values.insert(values.end(), params.begin(), params.end());
  // The constant SELECT list is repeated for every row that `rows` yields, so all the inserted
  // rows share one time stamp.
  core::Shared().LocalBase.Execute(
      "INSERT INTO Journal (B, C, D, E, F, G, H, I, J) SELECT ?, ?, ?, ?, ?, ?, Null, ?, ? " + rows, values);
}

void AddJournalRecord(JournalOperation operation, std::int32_t record, std::int32_t classId, const std::string& text) {
  WriteJournalRecord(PrepareJournalRecord(operation, record, classId, text));
}

}  // namespace vx::library
