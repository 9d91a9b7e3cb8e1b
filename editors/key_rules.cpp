/*
 * Holds the key card's decisions that need only the local base: a panel's key limit, whether an
 * identifier may become a virtual key, the lowest free key number, how partition ticks answer a
 * click, and the reading and writing of key-to-partition links in [Р-К]. SaveKeyLinks brackets
 * WriteKeyLinks with two reads of the key's links so the caller learns whether anything changed.
 * KeyPartitionRows fills the linked flags that WriteKeyLinks later trusts when it chooses between
 * insert and delete.
 */
#include "editors/key_rules.h"

#include <algorithm>

#include "core/shared_state.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"

namespace vx::editors {

namespace {

using vx::db::Recordset;

}  // namespace

std::optional<int> PanelKeyLimit(std::int32_t panel, std::int32_t panelType) {
  Recordset rs =
      core::Shared().LocalBase.OpenRecordset("SELECT КОЛИЧЕСТВО_КЛЮЧЕЙ FROM ТИП_ПРИБОРА WHERE КОД_ТП=?", {panelType});
  if (rs.Eof()) return std::nullopt;
  // A type row with a NULL count gives limit 0, which still counts as a known limit rather than
  // nothing.
  int limit = rs[0].IsNull() ? 0 : rs[0].ToLong();
  // The version lookup runs only for type 11; version 4 overrides the table's count with 2000.
  if (panelType == 11 && library::QueryLongValue("Select ВЕРСИЯ from ПРИБОР where КОД_ПРИБОРА=?", {panel}) == 4)
    limit = 2000;
  return limit;
}

int DisplayUnitVersion(std::int32_t panel) {
  return library::QueryLongValue("SELECT ВЕРСИЯ FROM БЛОК WHERE КОД_ТБ=9 and КОД_ПРИБОРА=?", {panel});
}

bool MayBeVirtualKey(const std::string& identifier, int displayVersion) {
  // Example: "12345" with display version 1 qualifies; 16 digits, "12a4" or display version 0 do
  // not.
  if (displayVersion <= 0 || identifier.empty() || identifier.size() >= 16) return false;
  return std::all_of(identifier.begin(), identifier.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> FreeKeyNumber(std::int32_t panel, int first, int last) {
  if (first < 1 || last < first) return std::nullopt;
  // One flag per number from first to last; the query bounds the numbers, so every index stays
  // inside the vector.
  std::vector<bool> taken(static_cast<size_t>(last - first + 1), false);
  for (Recordset rs = core::Shared().LocalBase.OpenRecordset(
           "SELECT НОМЕР_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? AND НОМЕР_КЛЮЧА>=? AND НОМЕР_КЛЮЧА<=?",
           {panel, first, last});
       !rs.Eof(); rs.MoveNext()) {
    if (!rs[0].IsNull()) taken[static_cast<size_t>(rs[0].ToLong() - first)] = true;
  }
  // The first untaken flag is the lowest free number; for example, with 1, 2 and 4 taken in 1..5
  // the result is 3.
  for (size_t i = 0; i < taken.size(); ++i)
    if (!taken[i]) return first + static_cast<int>(i);
  return std::nullopt;
}

std::string NoFreeKeyNumberText(bool isVirtual) {
  return isVirtual ? "В приборе заняты все номера виртуальных ключей (256-511). Ключ не добавлен."
                   : "В приборе заняты все номера ключей. Ключ не добавлен.";
}

std::vector<bool> AfterKeyTick(std::vector<bool> ticks, std::size_t row, int keyType, int keyNumber) {
  // A row outside the list leaves the ticks unchanged.
  if (row >= ticks.size()) return ticks;
  if (ticks[row]) {
    // Example: ticks [T,F,T] after row 2 is ticked on security key 10 become [F,F,T]; only the
    // first other ticked row is cleared. Key 300 or an access key keeps both.
    if (keyNumber < kFirstVirtualKey && keyType == kKeySecurity) {
      for (size_t i = 0; i < ticks.size(); ++i) {
        if (i != row && ticks[i]) {
          ticks[i] = false;
          break;
        }
      }
    }
  } else if (std::none_of(ticks.begin(), ticks.end(), [](bool t) { return t; })) {
    ticks[row] = true;
  }
  return ticks;
}

namespace {

// The partitions the key opens, by code.
std::vector<std::int32_t> LinksOfKey(std::int32_t key) {
  std::vector<std::int32_t> out;
  for (Recordset rs = core::Shared().LocalBase.OpenRecordset(
           "SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=? ORDER BY КОД_РАЗДЕЛА", {key});
       !rs.Eof(); rs.MoveNext())
    out.push_back(rs[0].ToLong());
  return out;
}

void WriteKeyLinks(std::int32_t key, std::int32_t panel, int keyType, std::vector<KeyLinkRow>& rows) {
  vx::db::Database& db = core::Shared().LocalBase;
  // A common key loses every link, including links on other panels, and no row stays linked.
  if (keyType == kKeyCommon) {
    db.Execute("DELETE * FROM [Р-К] WHERE КОД_КЛЮЧА=?", {key});
    for (KeyLinkRow& r : rows) r.linked = false;
    return;
  }
  for (KeyLinkRow& r : rows) {
    // Each row's linked flag must match the base: an insert for a row already linked would
    // duplicate it, and a stale false flag would skip a needed delete.
    if (r.ticked && !r.linked)
      db.Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (?,?)", {r.partition, key});
    else if (!r.ticked && r.linked)
      db.Execute("DELETE * FROM [Р-К] WHERE КОД_РАЗДЕЛА=? AND КОД_КЛЮЧА=?", {r.partition, key});
    r.linked = r.ticked;
  }
  // The partitions of the other kind on this panel lose the key.
  std::vector<std::int32_t> other;
  // A security key drops its links to type-2 partitions and an access key drops its links to
  // type-1 partitions, limited to this panel.
  for (Recordset rs =
           db.OpenRecordset("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА IN(" +
                                std::string(keyType == kKeySecurity ? "2" : "1") +
                                ") AND КОД_ПРИБОРА=? AND КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE "
                                "КОД_КЛЮЧА=?)",
                            {panel, key});
       !rs.Eof(); rs.MoveNext())
    other.push_back(rs[0].ToLong());
  // Codes are gathered first and deleted afterwards, so no rows are deleted while their recordset
  // is still being read.
  for (std::int32_t p : other) db.Execute("DELETE * FROM [Р-К] WHERE КОД_КЛЮЧА=? AND КОД_РАЗДЕЛА=?", {key, p});
}

}  // namespace

bool SaveKeyLinks(std::int32_t key, std::int32_t panel, int keyType, std::vector<KeyLinkRow>& rows) {
  const std::vector<std::int32_t> before = LinksOfKey(key);
  WriteKeyLinks(key, panel, keyType, rows);
  // Any insert or delete that alters the ordered code list makes the result true.
  return LinksOfKey(key) != before;
}

std::vector<KeyPartitionRow> KeyPartitionRows(std::int32_t panel, std::int32_t key, int keyType) {
  std::vector<KeyPartitionRow> out;
  // Common keys get an empty list, matching WriteKeyLinks, which unlinks them entirely.
  if (keyType == kKeyCommon) return out;
  vx::db::Database& db = core::Shared().LocalBase;
  for (Recordset rs = db.OpenRecordset(
           " SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА, РАЗДЕЛ.НАИМЕНОВАНИЕ, РАЗДЕЛ.КОД_РАЗДЕЛА, "
           "(SELECT Count(*) FROM [Р-К] WHERE [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА AND [Р-К].КОД_КЛЮЧА=?) FROM РАЗДЕЛ "
           "WHERE РАЗДЕЛ.КОД_ПРИБОРА=? AND КОД_ТИПА_РАЗДЕЛА=? ORDER BY НОМЕР_РАЗДЕЛА",
           {key, panel, keyType == kKeyAccess ? 2 : 1});
       !rs.Eof(); rs.MoveNext()) {
    KeyPartitionRow r;
    r.number = rs[0].IsNull() ? 0 : rs[0].ToLong();
    r.name = rs[1].IsNull() ? std::string() : rs[1].ToText();
    r.code = rs[2].ToLong();
    // The count subquery is greater than 0 exactly when the key already has a [Р-К] row for this
    // partition.
    r.linked = !rs[3].IsNull() && rs[3].ToLong() > 0;
    out.push_back(r);
  }
  return out;
}

}  // namespace vx::editors
