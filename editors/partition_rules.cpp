/*
 * Decides and writes the partition card's data in LocalBase without a window. It picks the block
 * and the lowest free number for a new partition, builds the zone list query and the key rows, and
 * checks a change before it is saved. PartitionKeyRows calls PartitionsOfKey once for each key,
 * and LinkKey uses DetachesFromOtherPartitions to keep a long-identifier key in one partition of
 * its panel. SavePartitionChange writes the partition, its zone memberships and its [Р-К] key
 * links with their journal rows in one transaction. DeleteCurrentPartition journals, releases and
 * cascade-deletes the current partition in one transaction, and refreshes the tree and commits the
 * panel marks only after the commit.
 */
#include "editors/partition_rules.h"

#include <QString>
#include <exception>
#include <stdexcept>
#include <vector>

#include "core/shared_state.h"
#include "library/display_names.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/part_deletes.h"
#include "library/selection_context.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "tree/cascade_delete.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

using vx::db::Recordset;
using vx::db::Value;

// A Null column reads as empty text, so Null names, owners and partition numbers show as "" in
// rows and joined lists.
std::string Text(const Value& v) { return v.IsNull() ? std::string() : v.ToText(); }
std::string Num(std::int64_t n) { return std::to_string(n); }

std::int32_t One(const std::string& sql, const std::vector<Value>& params = {}) {
  return core::Shared().LocalBase.FirstLong(sql, params);
}

// The key keeps only partition `partition` among those of `panel`.
void DetachKey(std::int32_t key, std::int32_t panel, std::int32_t partition) {
  // Only links to partitions of this panel other than `partition` are removed; the key's links to
  // partitions of other panels stay.
  core::Shared().LocalBase.Execute(
      "DELETE * FROM [Р-К] WHERE КОД_КЛЮЧА=? AND КОД_РАЗДЕЛА IN(SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?) "
      "AND КОД_РАЗДЕЛА<>?",
      {key, panel, partition});
}

void LinkKey(const PartitionChange::Key& k, std::int32_t panel, std::int32_t partition) {
  // The link is inserted before the detach, and the detach spares `partition` itself, so the new
  // link survives it.
  core::Shared().LocalBase.Execute("INSERT INTO [Р-К] (КОД_КЛЮЧА, КОД_РАЗДЕЛА) VALUES(?,?)", {k.code, partition});
  if (DetachesFromOtherPartitions(k.identifier)) DetachKey(k.code, panel, partition);
}

}  // namespace

std::int32_t NewPartitionBlock(std::int32_t panel, std::int32_t panelType) {
  // Only blocks of a kind that is mandatory for the panel's type and has ЕМКОСТЬ_РАЗДЕЛОВ above 0
  // qualify; One gives 0 when the query yields no block, and the refusal check then stops a new
  // partition.
  return One(
      "SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ПРИБОРА=? AND КОД_ТБ IN (SELECT КОД_ТБ FROM ТИП_БЛОКА WHERE "
      "КОД_ТП=? AND ОБЯЗАТЕЛЬНЫЙ=true AND ЕМКОСТЬ_РАЗДЕЛОВ>0)",
      {panel, panelType});
}

std::optional<int> FreePartitionNumber(std::int32_t panel) {
  // Index 0 is unused, so taken[n] marks number n directly. Example: numbers 1, 2 and 4 are taken,
  // so the loop below returns 3.
  std::vector<bool> taken(kMaxPartitionNumber + 1, false);
  for (Recordset rs = core::Shared().LocalBase.OpenRecordset(
           "SELECT DISTINCT НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=1 AND КОД_ПРИБОРА=?", {panel});
       !rs.Eof(); rs.MoveNext()) {
    // Null numbers and numbers outside 1 to kMaxPartitionNumber are ignored and never block a free
    // number.
    if (rs[0].IsNull()) continue;
    const std::int64_t n = rs[0].ToLong();
    if (n >= 1 && n <= kMaxPartitionNumber) taken[static_cast<size_t>(n)] = true;
  }
  for (int i = 1; i <= kMaxPartitionNumber; ++i)
    if (!taken[static_cast<size_t>(i)]) return i;
  return std::nullopt;
}

// The block's zones lead the join and each finds its partition by its key.
std::string PartitionZoneListQuery(std::int32_t block, std::int32_t panelType) {
  // The block code is spliced into the text as a number rather than bound as a parameter. The LEFT
  // JOIN keeps zones that have no partition, with Рзд left empty. The six numbers after the
  // closing brace line up with the six selected columns.
  return std::string("{SELECT ") + " НОМЕР_ЗОНЫ  as №," +
         " Switch(КОД_ТЗ=1,'Охранная',КОД_ТЗ=2,'Пожарная',КОД_ТЗ=3,'ТД',КОД_ТЗ=4,'Отключена',КОД_ТЗ=5,'Температурный "
         "датчик') AS Тип," +
         " РАЗДЕЛ.НОМЕР_РАЗДЕЛА as Рзд," + " ЗОНА.ХАРАКТЕРИСТИКА as Характеристика," +
         " ЗОНА.КОД_РАЗДЕЛА, ЗОНА.КОД_ЗОНЫ " + " From ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА = ЗОНА.КОД_РАЗДЕЛА" +
         " WHERE КОД_ТЗ<>3 " + (panelType == 11 ? " AND НОМЕР_ЗОНЫ Not in(3,4)" : "") +
         " AND ЗОНА.КОД_БЛОКА=" + Num(block) + " Order By ЗОНА.НОМЕР_ЗОНЫ}10;20;15;50;0;0";
}

std::vector<PartitionKeyRow> PartitionKeyRows(std::int32_t panel, std::int32_t partition) {
  vx::db::Database& db = core::Shared().LocalBase;
  std::vector<PartitionKeyRow> rows;
  for (Recordset rs =
           db.OpenRecordset(std::string("SELECT") + " КЛЮЧИ.НОМЕР_КЛЮЧА as №," + " ТИП_КЛЮЧА.НАИМЕНОВАНИЕ  as Тип," +
                                " UCase(Left(ФАМИЛИЯ,1)) & LCase(Mid(ФАМИЛИЯ,2)) & ' ' & UCase(Left(ИМЯ,1)) & '. ' & "
                                "UCase(Left(ОТЧЕСТВО,1)) & '. -  ' & Trim(ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ)  as Владелец," +
                                " КЛЮЧИ.КОД_КЛЮЧА, КЛЮЧИ.ИДЕНТИФИКАТОР " + " From ((КЛЮЧИ" +
                                " LEFT JOIN ТИП_КЛЮЧА ON КЛЮЧИ.КОД_ТИПА_КЛЮЧА = ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА)" +
                                " LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА = ПЕРСОНАЛ.КОД_ПЕРСОНАЛА)" +
                                " LEFT JOIN ДОЛЖНОСТЬ ON ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ = ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ " +
                                " WHERE КЛЮЧИ.КОД_ПРИБОРА=? AND КЛЮЧИ.КОД_ТИПА_КЛЮЧА=2  Order By НОМЕР_КЛЮЧА",
                            {panel});
       !rs.Eof(); rs.MoveNext()) {
    PartitionKeyRow row;
    // Null number or code columns become 0, and a code of 0 then matches no [Р-К] row.
    row.number = rs[0].IsNull() ? 0 : rs[0].ToLong();
    row.type = Text(rs[1]);
    row.owner = Text(rs[2]);
    row.code = rs[3].IsNull() ? 0 : rs[3].ToLong();
    row.identifier = Text(rs[4]);
    // One more query runs per key row: it gives the numbers of the partitions the key opens and
    // whether `partition` is one of them.
    const KeyPartitions opens = PartitionsOfKey(row.code, partition);
    row.partitions = opens.numbers;
    row.linked = opens.includes;
    rows.push_back(std::move(row));
  }
  return rows;
}

KeyPartitions PartitionsOfKey(std::int32_t key, std::int32_t partition) {
  KeyPartitions out;
  for (Recordset parts = core::Shared().LocalBase.OpenRecordset(
           "SELECT КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE "
           "КОД_КЛЮЧА=?) ORDER BY КОД_РАЗДЕЛА",
           {key});
       !parts.Eof(); parts.MoveNext()) {
    // The numbers are joined in order of partition code, not number. Example: code 5 with number 3
    // and code 9 with number 1 give "3,1".
    if (!out.numbers.empty()) out.numbers += ",";
    out.numbers += Text(parts[1]);
    // A partition of 0 never matches, so on a new partition's card no key reads as linked.
    if (!parts[0].IsNull() && parts[0].ToLong() == partition && partition != 0) out.includes = true;
  }
  return out;
}

bool KeyMayLeavePartition(std::int32_t partition, std::int32_t key) {
  // Counts the key's links to any partition except this one, across all panels; a count of 0 means
  // the tick is its last link.
  return One("SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА<>? AND КОД_КЛЮЧА=?", {partition, key}) > 0;
}

bool DetachesFromOtherPartitions(const std::string& identifier) {
  // Length is counted in QString UTF-16 units: 14 or more detaches the key, while exactly 13 does
  // not.
  return QString::fromStdString(identifier).size() > static_cast<qsizetype>(kShortIdentifierLength);
}

std::string PartitionChangeRefusal(const PartitionChange& change) {
  // Every change needs a number in 1 to kMaxPartitionNumber. Example: 82 gets the
  // all-numbers-taken text.
  if (change.number < 1 || change.number > kMaxPartitionNumber)
    return "У прибора заняты все номера разделов (1-" + std::to_string(kMaxPartitionNumber) +
           "). Новый раздел не может быть создан.";
  // Only a new partition needs a block; an edited one keeps the block it has.
  if (change.isNew && change.block == 0)
    return "У прибора нет блока, которому может принадлежать раздел. Новый раздел не может быть создан.";
  return {};
}

std::int32_t SavePartitionChange(const PartitionChange& change) {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  namespace cls = model::cls;
  // The transaction opens before the try, so a throw inside leaves it uncommitted.
  vx::db::Transaction transaction(db);
  try {
    std::int32_t p = change.code;
    if (change.isNew) {
      db.Execute(
          "INSERT INTO РАЗДЕЛ(КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ, КОД_БЛОКА) "
          "VALUES(?,?,1,?,?,?)",
          {change.site, change.panel, change.number, Value(change.name), change.block});
      // The new partition's code is read back as the largest КОД_РАЗДЕЛА, inside the same
      // transaction as the insert.
      p = One("SELECT MAX(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
    } else {
      db.Execute("UPDATE РАЗДЕЛ SET НОМЕР_РАЗДЕЛА=?, НАИМЕНОВАНИЕ=? WHERE КОД_РАЗДЕЛА=?",
                 {change.number, Value(change.name), p});
    }
    s.CurrentSelection(model::sel::Code, cls::Partition) = p;
    s.CurrentSelection(model::sel::Number, cls::Partition) = change.number;
    library::AddJournalRecord(change.isNew ? library::JournalOperation::Created : library::JournalOperation::Changed, p,
                              cls::Partition, std::string());
    // The description is read once, after the insert or rename, so every zone and key journal row
    // names the partition as saved.
    const std::string desc = library::GetRecordDescription(p, cls::Partition, false);
    for (std::int32_t zone : change.zones) {
      // The zone's old partition is read before the update so an edit can tell whether the zone
      // really moved.
      const std::int32_t before = One("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=?", {zone});
      if (change.isNew)
        db.Execute("UPDATE ЗОНА SET ЗОНА.КОД_РАЗДЕЛА=? WHERE КОД_ЗОНЫ=?", {p, zone});
      else
        db.Execute("UPDATE ЗОНА SET ЗОНА.КОД_РАЗДЕЛА=?,КОД_ОБЪЕКТА=?   WHERE КОД_ЗОНЫ=?", {p, change.site, zone});
      // On an edit, a zone already in this partition is rewritten but gets no journal row and
      // leaves PanelChanged alone. On a new partition every ticked zone counts as a move.
      if (!change.isNew && before == p) continue;  // already here: no journal row
      s.PanelChanged = true;
      library::AddJournalRecord(
          library::JournalOperation::Changed, zone, cls::Zone,
          (change.isNew ? "Назначение зоны разделу: " : "Назначение зоны в другой раздел: ") + desc);
    }
    for (const PartitionChange::Key& k : change.keys) {
      // A new partition links every ticked key; an edit links only ticked keys that were not
      // linked, and unlinks keys that were linked and are now unticked. A ticked linked key or an
      // unticked unlinked one is left as it is.
      if (k.ticked && (change.isNew || !k.linked)) {
        LinkKey(k, change.panel, p);
        library::AddJournalRecord(
            library::JournalOperation::Changed, k.code, cls::Key,
            (change.isNew ? "Назначение ключа разделy: " : "Назначение ключа в другой раздел: ") + desc);
        s.PanelChanged = true;
      } else if (!change.isNew && !k.ticked && k.linked) {
        db.Execute("DELETE * FROM [Р-К] WHERE КОД_РАЗДЕЛА=? AND КОД_КЛЮЧА=?", {p, k.code});
        s.PanelChanged = true;
      }
    }
    // The journal rows above moved the selection to the records they name.
    s.CurrentSelection(model::sel::Code, cls::Partition) = p;
    transaction.Commit();
    return p;
  } catch (...) {
    // Any failure clears PanelChanged, even when it was already set before this call, and
    // rethrows.
    s.PanelChanged = false;
    throw;
  }
}

void DeleteCurrentPartition() {
  core::SharedState& s = core::Shared();
  namespace cls = model::cls;
  const std::int32_t p = s.CurrentSelection(model::sel::Code, cls::Partition);
  // With no current partition nothing is written.
  if (p == 0) return;
  // The selection is copied first because the journal call below moves CurrentSelection; the panel
  // is read from the saved copy.
  library::CopySelectionState(s.CurrentSelection, s.SavedSelection, false);
  const std::int32_t panel = s.SavedSelection(model::sel::Code, cls::Panel);
  vx::db::Database& db = s.LocalBase;
  // The journal row and the panel's changed mark go with the delete: a
  // delete that fails leaves neither the rows changed, nor a row saying
  // they went, nor the panel marked.
  vx::db::Transaction transaction(db);
  library::AddJournalRecord(library::JournalOperation::Deleted, p, cls::Partition, std::string());
  // Relays of other panels that started from it and start from none now
  // mark their panels too.
  const std::vector<std::int32_t> marked = library::ReleasePartitions("?", p);
  // A failed cascade throws, so the transaction is never committed and the journal row, releases
  // and mark are not kept.
  if (!tree::DeleteRecordCascade(cls::Partition, p)) throw std::runtime_error("Раздел не удален.");
  library::WritePanelChangedMark(panel);
  transaction.Commit();
  // The tree removal and the committed marks run only after the commit; if the commit throws, none
  // of them happen.
  tree::RefreshTree(tree::RefreshKind::Remove, cls::Partition, p, 1, 0, false);
  library::PanelChangedMarkCommitted(panel);
  for (std::int32_t other : marked)
    if (other != panel) library::PanelChangedMarkCommitted(other);
}

}  // namespace vx::editors
