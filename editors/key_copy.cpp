/*
 * Copies a list of keys onto the panel of a target partition. CopyKeys first reads the target's
 * panel, site and partition type. For each source key it either records a skipped line, when the
 * panel already has a key whose identifier ends the same, or inserts a copy whose type comes from
 * CopiedKeyType and whose number comes from CopyKeyNumber. The inserts, partition links, journal
 * rows and the panel's changed mark all run inside one transaction that is committed only after
 * the last key. Running out of numbers throws the local FullPanel marker, which skips the commit
 * and empties the outcome.
 */
#include "editors/key_copy.h"

#include <cstdio>

#include "core/shared_state.h"
#include "editors/key_rules.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

using vx::db::Recordset;
using vx::db::Value;

std::string Num(std::int64_t n) { return std::to_string(n); }
// NULL columns come back as "" and 0, so a key with no owner or no identifier reads without a
// check at each use.
std::string Text(const Value& v) { return v.IsNull() ? std::string() : v.ToText(); }
std::int32_t Long(const Value& v) { return v.IsNull() ? 0 : v.ToLong(); }

// The columns a copy takes from its source, after the ones it gets anew.
constexpr const char* kCopiedColumns[] = {"КОД_ПЕРСОНАЛА", "ИДЕНТИФИКАТОР", "ХАРАКТЕРИСТИКА",   "БЛОКИРОВКА",
                                          "ТИХАЯ_ТРЕВОГА", "ДАННЫЕ",        "AllowedDirection", "RunCollector"};

// Thrown only inside CopyKeys' try block, so a full panel abandons the whole batch rather than
// leaving some keys copied.
struct FullPanel {};

}  // namespace

int CopiedKeyType(int sourceType, int targetPanelType, int targetPartitionType) {
  // Example: a common key (1) copied to a panel of type 11 stays 1, but on a type-8 panel it
  // becomes 2; any other key becomes 3 in a partition of type 2 and 2 otherwise.
  if (sourceType == kKeyCommon) return targetPanelType > 9 ? kKeyCommon : kKeySecurity;
  return targetPartitionType == 2 ? kKeyAccess : kKeySecurity;
}

std::optional<int> CopyKeyNumber(std::int32_t panel, int limit) {
  if (limit < 1) return std::nullopt;
  Recordset rs = core::Shared().LocalBase.OpenRecordset(
      "SELECT Max(НОМЕР_КЛЮЧА) FROM КЛЮЧИ WHERE НОМЕР_КЛЮЧА<? AND КОД_ПРИБОРА=?", {limit + 1, panel});
  // The query caps at limit + 1 so numbers above the limit are ignored. Example: with limit 100
  // and highest 57 the candidate is 58; with no keys it is 1.
  const int candidate = rs.Eof() || rs[0].IsNull() ? 1 : rs[0].ToLong() + 1;
  if (candidate <= limit) return candidate;
  // Example: with limit 100 and key 100 taken, the candidate 101 is too high, so the lowest gap
  // from 1 is searched instead.
  return FreeKeyNumber(panel, 1, limit);
}

std::string IdentifierTail(const std::string& identifier) {
  // Example: a 16-character identifier keeps its last 14 characters; 14 or fewer are kept whole.
  return identifier.size() > 14 ? identifier.substr(identifier.size() - 14) : identifier;
}

KeyCopyOutcome CopyKeys(const std::vector<std::int32_t>& keys, std::int32_t target, int sourcePanelNumber) {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  namespace cls = model::cls;
  KeyCopyOutcome out;
  // Set before the queries so the context already names the target partition while keys are
  // inserted.
  tree::SetCurrentContext(cls::Partition, target);
  std::int32_t panel = 0, site = 0;
  int partitionType = 0;
  {
    Recordset rs =
        db.OpenRecordset("SELECT КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТИПА_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?", {target});
    // An unknown partition returns an empty outcome before any transaction starts.
    if (rs.Eof()) return out;
    panel = Long(rs[0]);
    site = Long(rs[1]);
    partitionType = Long(rs[2]);
  }
  const std::int32_t panelType = library::QueryLongValue("SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panel});
  // Read once for the whole batch; every copy's number is checked against this same limit.
  const int limit = library::QueryLongValue("SELECT КОЛИЧЕСТВО_КЛЮЧЕЙ FROM ТИП_ПРИБОРА WHERE КОД_ТП=?", {panelType});
  try {
    vx::db::Transaction transaction(db);
    for (std::int32_t key : keys) {
      Recordset src = db.OpenRecordset("SELECT * FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?", {key});
      // A source code with no row is passed over without a skipped line.
      if (src.Eof()) continue;
      const std::string identifier = Text(src["ИДЕНТИФИКАТОР"]);
      Recordset found = db.OpenRecordset(
          "SELECT НОМЕР_КЛЮЧА,ФАМИЛИЯ,НАИМЕНОВАНИЕ  FROM (КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON "
          "КЛЮЧИ.КОД_ПЕРСОНАЛА=ПЕРСОНАЛ.КОД_ПЕРСОНАЛА) LEFT JOIN ТИП_КЛЮЧА ON "
          "КЛЮЧИ.КОД_ТИПА_КЛЮЧА=ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА WHERE КОД_ПРИБОРА=? AND Right(ИДЕНТИФИКАТОР,14)=?",
          {panel, Value(IdentifierTail(identifier))});
      if (!found.Eof()) {
        char number[16];
        // Example: key 7 of type "Общий" owned by a person surnamed X gives "007  Общий  X".
        std::snprintf(number, sizeof number, "%03d", Long(found[0]));
        out.skipped.push_back(std::string(number) + "  " + Text(found[2]) + "  " + Text(found[1]));
        continue;
      }
      const int type = CopiedKeyType(Long(src["КОД_ТИПА_КЛЮЧА"]), panelType, partitionType);
      const std::optional<int> number = CopyKeyNumber(panel, limit);
      if (!number) throw FullPanel{};
      std::string columns = "КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, КОД_ОБЪЕКТА";
      std::string marks = "?,?,?,?";
      std::vector<Value> values = {panel, type, *number, site};
      for (const char* c : kCopiedColumns) {
        columns += std::string(", ") + c;
        marks += ",?";
        values.push_back(src[c]);
      }
      db.Execute("INSERT INTO КЛЮЧИ (" + columns + ") VALUES (" + marks + ")", values);
      // The copy's code is taken as the highest КОД_КЛЮЧА right after the insert, within the same
      // transaction.
      const std::int32_t copy = library::QueryLongValue("SELECT Max(КОД_КЛЮЧА) as NewId FROM КЛЮЧИ");
      s.CurrentSelection(model::sel::Code, cls::Key) = copy;
      // Common keys get no [Р-К] row; security and access copies are linked to the target
      // partition.
      if (type != kKeyCommon) db.Execute("Insert into [Р-К](КОД_РАЗДЕЛА, КОД_КЛЮЧА) values (?,?)", {target, copy});
      library::AddJournalRecord(library::JournalOperation::Created, copy, cls::Key,
                                "Копирование ключей прибора №" + Num(sourcePanelNumber));
      out.copied.push_back(copy);
    }
    // Written before Commit so that the mark is rolled back along with the keys when anything
    // fails.
    if (!out.copied.empty()) library::WritePanelChangedMark(panel);
    transaction.Commit();
  } catch (const FullPanel&) {
    // The reset also drops the skipped lines, so a full panel reports only panelFull.
    out = KeyCopyOutcome{};
    out.panelFull = true;
  }
  // Runs only when the commit happened: after a FullPanel throw, copied is empty.
  if (!out.copied.empty()) library::PanelChangedMarkCommitted(panel);
  tree::SetCurrentContext(cls::Partition, target);
  return out;
}

std::string SkippedKeysText(const std::vector<std::string>& skipped) {
  if (skipped.empty()) return std::string();
  std::string text = "В ПРИБОРЕ УЖЕ ИМЕЛИСЬ И НЕ БЫЛИ СКОПИРОВАНЫ КЛЮЧИ:";
  for (const std::string& line : skipped) text += "\r\n    -  " + line;
  return text;
}

std::string FullPanelCopyText() {
  return "В приборе нет свободных номеров для всех выбранных ключей. Ключи не скопированы.";
}

}  // namespace vx::editors
