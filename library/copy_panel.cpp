#include "library/copy_panel.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/relay_starts.h"
#include "core/shared_state.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/relay_start.h"
#include "model/schedule_layout.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::library {

namespace {

using vx::db::Recordset;
using vx::db::Value;

vx::db::Database& Db() { return core::Shared().LocalBase; }

// One new row: its columns and values, written with bound values.
struct NewRow {
  std::vector<std::string> columns;
  std::vector<Value> values;
  NewRow& Set(const std::string& column, Value v) {
    columns.push_back(column);
    values.push_back(std::move(v));
    return *this;
  }
  // The source row's value of each column, unchanged.
  NewRow& Copy(const Recordset& source, std::initializer_list<const char*> names) {
    for (const char* name : names) Set(name, source[name]);
    return *this;
  }
  void Insert(const std::string& table) const {
    std::string sql = "INSERT INTO " + table + " (", marks;
    for (size_t i = 0; i < columns.size(); ++i) {
      sql += (i ? "," : "") + columns[i];
      marks += i ? ",?" : "?";
    }
    Db().Execute(sql + ") VALUES (" + marks + ")", values);
  }
};

std::int32_t NewId(const std::string& key, const std::string& table) {
  Recordset rs = Db().OpenRecordset("SELECT Max(" + key + ") as NewId FROM " + table);
  return rs["NewId"].ToLong();
}

// The first field of a lookup's first row; Null when it finds nothing.
Value Lookup(const std::string& sql, const std::vector<Value>& params = {}) {
  Recordset rs = Db().OpenRecordset(sql, params);
  return rs.Eof() ? Value() : rs[0];
}

class PanelCopy {
 public:
  PanelCopy(std::int32_t source, const Recordset& panel)
      : source_(source),
        site_(panel["КОД_ОБЪЕКТА"]),
        text_(std::string(kCopyJournalText) + panel["НОМЕР_ПРИБОРА"].ToText()) {}

  std::int32_t Run(const Recordset& panel, model::Progress& progress) {
    const Value next = Lookup("SELECT Max(НОМЕР_ПРИБОРА)+1 as NewNumber FROM ПРИБОР");
    NewRow()
        .Set("КОД_ОБЪЕКТА", site_)
        .Set("НОМЕР_ПРИБОРА", next.IsNull() ? Value(1) : next)
        .Set("ДАТА_ВВОДА", Now())
        .Copy(panel, {"КОД_ТП", "РЕЖИМ", "ВЕРСИЯ", "ХАРАКТЕРИСТИКА", "ДАННЫЕ"})
        .Set("РАСПИСАНИЕ", NewSchedule(panel["КОД_ТП"]))
        .Insert("ПРИБОР");
    panel_ = NewId("КОД_ПРИБОРА", "ПРИБОР");
    // It has never been programmed.
    WritePanelChangedMark(panel_);
    Journal(panel_, model::cls::Panel);
    progress.Start(10, kCopyingStructure, 4);
    // Every block with its devices and outputs first, then what the blocks'
    // partitions hold: a zone keeps its own block, and a reaction finds the
    // function of a device of any block.
    for (Recordset b =
             Db().OpenRecordset("SELECT * FROM БЛОК WHERE КОД_ПРИБОРА=? Order by КОД_ТБ DESC, КОД_БЛОКА", {source_});
         !b.Eof(); b.MoveNext())
      CopyBlock(b);
    for (const auto& [source, block] : blockOrder_) CopyBlockPartitions(source, block);
    for (Recordset s = Db().OpenRecordset("SELECT * FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА=0 and КОД_ПРИБОРА=?", {source_});
         !s.Eof(); s.MoveNext()) {
      NewRow()
          .Set("КОД_ПРИБОРА", panel_)
          .Set("КОД_РАЗДЕЛА", 0)
          .Set("КОД_СОБЫТИЯ", 0)
          .Copy(s, {"НОМЕР_СИТУАЦИИ", "НАИМЕНОВАНИЕ", "КОД_ТИПА_РАЗДЕЛА", "УПРАВЛЕНИЕ"})
          .Insert("СИТУАЦИЯ");
      CopyReactions(s["КОД_СИТУАЦИИ"].ToLong(), NewId("КОД_СИТУАЦИИ", "СИТУАЦИЯ"));
    }
    CopyZoneLinks();
    PointOutputsAtTheirPartitions();
    return panel_;
  }

 private:
  static Value Now() { return Value::Date(vx::db::OleNow()); }
  // The schedule a new panel of the type gets: the empty one of a type-11
  // panel (the source's is not copied), none for the other types.
  static Value NewSchedule(const Value& type) {
    if (type.IsNull() || type.ToLong() != model::kSchedulePanelType) return Value();
    return Value(model::EmptyScheduleImage());
  }
  void Journal(std::int32_t record, int classId) {
    AddJournalRecord(JournalOperation::Created, record, classId, text_);
  }

  // A block with its executive devices and outputs.
  void CopyBlock(const Recordset& b) {
    const std::int32_t source = b["КОД_БЛОКА"].ToLong();
    NewRow()
        .Set("КОД_ОБЪЕКТА", site_)
        .Set("КОД_ПРИБОРА", panel_)
        .Copy(b, {"КОД_ТБ", "НОМЕР_БЛОКА", "ВЕРСИЯ", "ХАРАКТЕРИСТИКА", "УДАЛЕН"})
        .Insert("БЛОК");
    const std::int32_t block = NewId("КОД_БЛОКА", "БЛОК");
    blocks_[source] = block;
    blockOrder_.emplace_back(source, block);
    Journal(block, model::cls::Block);
    for (Recordset d = Db().OpenRecordset("SELECT * FROM УСТРОЙСТВО WHERE КОД_БЛОКА=?", {source}); !d.Eof();
         d.MoveNext()) {
      NewRow()
          .Set("КОД_ПРИБОРА", panel_)
          .Set("КОД_БЛОКА", block)
          .Set("ВРЕМЯ_СОСТОЯНИЯ", Now())
          .Copy(d, {"НАИМЕНОВАНИЕ", "НОМЕР_УСТРОЙСТВА", "СОСТОЯНИЕ", "КОД_ТИПА_УСТРОЙСТВА", "УПРАВЛЕНИЕ", "ТАЙМАУТ",
                    "Ignor"})
          .Insert("УСТРОЙСТВО");
      const std::int32_t device = NewId("КОД_УСТРОЙСТВА", "УСТРОЙСТВО");
      for (Recordset f = Db().OpenRecordset("SELECT * FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА=?",
                                            {Value(d["КОД_УСТРОЙСТВА"].ToLong())});
           !f.Eof(); f.MoveNext())
        NewRow()
            .Set("КОД_УСТРОЙСТВА", device)
            .Set("ВРЕМЯ_СОСТОЯНИЯ", Now())
            .Copy(f, {"КОД_ТИПА_ФУНКЦИИ", "КОД_ТИПА_СОСТОЯНИЯ"})
            .Insert("ФУНКЦИЯ");
    }
    for (Recordset o = Db().OpenRecordset("SELECT * FROM ВЫХОД WHERE КОД_БЛОКА=?", {source}); !o.Eof(); o.MoveNext()) {
      NewRow row;
      row.Set("КОД_ОБЪЕКТА", site_).Set("КОД_ПРИБОРА", panel_).Set("КОД_БЛОКА", block);
      const Value& device = o["КОД_УСТРОЙСТВА"];
      if (!device.IsNull() && device.ToLong() > 0) {
        const Value copy = Lookup(
            "SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО where КОД_БЛОКА=? and НОМЕР_УСТРОЙСТВА "
            "in(Select НОМЕР_УСТРОЙСТВА from УСТРОЙСТВО where КОД_УСТРОЙСТВА=?)",
            {block, Value(device.ToLong())});
        if (!copy.IsNull()) row.Set("КОД_УСТРОЙСТВА", copy);
      }
      row.Copy(o, {"КОД_ТИПА_ВЫХОДА", "НОМЕР_ВЫХОДА", "КОД_РЕЖИМА", "ХАРАКТЕРИСТИКА", "ДАННЫЕ", "ХАРАКТЕРИСТИКА_ЛК",
                   "ЛОКАЛЬНЫЙ_НОМЕР"})
          .Insert("ВЫХОД");
      Journal(NewId("КОД_ВЫХОДА", "ВЫХОД"), model::cls::Output);
    }
  }

  // A block's partitions with what they hold, then its zones and readers
  // that are in none of the panel's partitions.
  void CopyBlockPartitions(std::int32_t source, std::int32_t block) {
    for (Recordset p = Db().OpenRecordset(
             "SELECT * FROM РАЗДЕЛ WHERE КОД_БЛОКА=? ORDER BY КОД_ТИПА_РАЗДЕЛА DESC, КОД_РАЗДЕЛА", {source});
         !p.Eof(); p.MoveNext())
      CopyPartition(p, block);
    // The block's zones and readers in no partition of the panel (a type-11
    // panel's line zone 4 in modes 1 to 5, what a partition's delete left
    // with partition 0, a partition that is gone) go with the block.
    const auto inNoPartition = [&](const std::string& table) {
      return Db().OpenRecordset("SELECT * FROM " + table +
                                    " AS T WHERE T.КОД_БЛОКА=? AND NOT EXISTS (SELECT * FROM РАЗДЕЛ AS R INNER JOIN "
                                    "БЛОК AS B ON R.КОД_БЛОКА=B.КОД_БЛОКА WHERE R.КОД_РАЗДЕЛА=T.КОД_РАЗДЕЛА AND "
                                    "B.КОД_ПРИБОРА=?)",
                                {source, source_});
    };
    for (Recordset z = inNoPartition("ЗОНА"); !z.Eof(); z.MoveNext()) CopyZone(z, block, 0);
    for (Recordset r = inNoPartition("СЧИТЫВАТЕЛЬ"); !r.Eof(); r.MoveNext()) CopyReader(r, block, 0);
  }

  // The copy of a zone's or reader's own block; the block of its partition
  // (`partitionBlock`) when its own is none of the panel's.
  std::int32_t OwnBlock(const Recordset& row, std::int32_t partitionBlock) const {
    const Value& own = row["КОД_БЛОКА"];
    if (own.IsNull()) return partitionBlock;
    const auto copy = blocks_.find(own.ToInt64());
    return copy == blocks_.end() ? partitionBlock : copy->second;
  }

  void CopyPartition(const Recordset& p, std::int32_t block) {
    const std::int32_t source = p["КОД_РАЗДЕЛА"].ToLong();
    NewRow()
        .Set("КОД_ПРИБОРА", panel_)
        .Set("КОД_БЛОКА", block)
        .Set("КОД_ОБЪЕКТА", site_)
        .Copy(p, {"КОД_ТИПА_РАЗДЕЛА", "НОМЕР_РАЗДЕЛА", "НАИМЕНОВАНИЕ", "CardCollector", "УДАЛЕН"})
        .Insert("РАЗДЕЛ");
    const std::int32_t partition = NewId("КОД_РАЗДЕЛА", "РАЗДЕЛ");
    partitions_[source] = partition;
    Journal(partition, model::cls::Partition);
    for (Recordset z = Db().OpenRecordset("SELECT * FROM ЗОНА WHERE КОД_РАЗДЕЛА=?", {source}); !z.Eof(); z.MoveNext())
      CopyZone(z, block, partition);
    for (Recordset s = Db().OpenRecordset("SELECT * FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА=?", {source}); !s.Eof();
         s.MoveNext()) {
      NewRow()
          .Set("КОД_ПРИБОРА", panel_)
          .Set("КОД_РАЗДЕЛА", partition)
          .Copy(s, {"КОД_СОБЫТИЯ", "НОМЕР_СИТУАЦИИ", "НАИМЕНОВАНИЕ", "КОД_ТИПА_РАЗДЕЛА", "УПРАВЛЕНИЕ"})
          .Insert("СИТУАЦИЯ");
      CopyReactions(s["КОД_СИТУАЦИИ"].ToLong(), NewId("КОД_СИТУАЦИИ", "СИТУАЦИЯ"));
    }
    for (Recordset r = Db().OpenRecordset("SELECT * FROM СЧИТЫВАТЕЛЬ WHERE КОД_РАЗДЕЛА=?", {source}); !r.Eof();
         r.MoveNext())
      CopyReader(r, block, partition);
  }

  void CopyZone(const Recordset& z, std::int32_t block, std::int32_t partition) {
    NewRow()
        .Set("КОД_ПРИБОРА", panel_)
        .Set("КОД_БЛОКА", OwnBlock(z, block))
        .Set("КОД_РАЗДЕЛА", partition)
        .Set("КОД_ОБЪЕКТА", site_)
        .Copy(z, {"КОД_ТЗ", "НОМЕР_ЗОНЫ", "ХАРАКТЕРИСТИКА", "КРУГЛОСУТОЧНАЯ", "ДАННЫЕ"})
        .Insert("ЗОНА");
    const std::int32_t zone = NewId("КОД_ЗОНЫ", "ЗОНА");
    zones_.emplace_back(z["КОД_ЗОНЫ"].ToLong(), zone);
    Journal(zone, model::cls::Zone);
  }

  void CopyReader(const Recordset& r, std::int32_t block, std::int32_t partition) {
    NewRow()
        .Set("КОД_ПРИБОРА", panel_)
        .Set("КОД_БЛОКА", OwnBlock(r, block))
        .Set("КОД_РАЗДЕЛА", partition)
        .Set("КОД_ОБЪЕКТА", site_)
        .Copy(r, {"НОМЕР", "НАПРАВЛЕНИЕ"})
        .Insert("СЧИТЫВАТЕЛЬ");
  }

  // The partition of the copy that stands for the source's `partition`: the
  // copy of the source's own partition that a relay or zone of the source
  // names in its place (core/relay_starts.h: the partition itself, or the
  // source's partition of the same type and number when it is another
  // panel's); 0 when there is none.
  std::int64_t CopyOfPartition(std::int64_t partition) const {
    const std::int32_t own = core::OwnPartitionFor(Db(), Value(source_), partition);
    const auto copy = partitions_.find(own);
    return copy == partitions_.end() ? 0 : copy->second;
  }

  // The copied zones' links to partitions, once every partition has its
  // copy: a zone of an early block keeps its tie to a reaction zone of a
  // later one.
  void CopyZoneLinks() {
    for (const auto& [source, zone] : zones_)
      for (Recordset l = Db().OpenRecordset("SELECT КОД_РАЗДЕЛА FROM [Р-З] WHERE КОД_ЗОНЫ=?", {source}); !l.Eof();
           l.MoveNext()) {
        if (l[0].IsNull()) continue;
        const std::int64_t copy = CopyOfPartition(l[0].ToInt64());
        if (copy != 0)
          Db().Execute("Insert into [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) values (?,?)",
                       {zone, Value(static_cast<long long>(copy))});
      }
  }

  // The reactions of a scenario, each tied to the copy's function of the same
  // type on the device of the same number; one without a function, or whose
  // function has no copy yet, is copied without one.
  void CopyReactions(std::int32_t sourceSituation, std::int32_t situation) {
    for (Recordset r = Db().OpenRecordset("SELECT * FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=?", {sourceSituation}); !r.Eof();
         r.MoveNext()) {
      NewRow row;
      const Value& function = r["КОД_ФУНКЦИИ"];
      if (!function.IsNull()) {
        const Value f(function.ToLong());
        const Value copy = Lookup(
            "SELECT КОД_ФУНКЦИИ FROM ФУНКЦИЯ  where КОД_ТИПА_ФУНКЦИИ in(Select КОД_ТИПА_ФУНКЦИИ from ФУНКЦИЯ where "
            "КОД_ФУНКЦИИ=?)  and КОД_УСТРОЙСТВА in(Select КОД_УСТРОЙСТВА from УСТРОЙСТВО where КОД_ПРИБОРА=? and "
            "НОМЕР_УСТРОЙСТВА in(Select НОМЕР_УСТРОЙСТВА from УСТРОЙСТВО where КОД_УСТРОЙСТВА in(Select "
            "КОД_УСТРОЙСТВА from ФУНКЦИЯ where КОД_ФУНКЦИИ=?)))",
            {f, Value(panel_), f});
        if (!copy.IsNull()) row.Set("КОД_ФУНКЦИИ", copy);
      }
      row.Set("КОД_СИТУАЦИИ", situation).Copy(r, {"ЗАДЕРЖКА", "КОД_ТИПА_СОСТОЯНИЯ"}).Insert("РЕАКЦИЯ");
    }
  }

  // An output's parameters name the partition that starts its relay by the
  // partition's code. Outputs are copied before the partitions, so once
  // every partition has its copy, each copied output is pointed at the copy
  // of the partition it named; one that named another panel's partition, at
  // the copy of the source's partition of that type and number, as the
  // start-up's check points the source's relay (none when there is none).
  void PointOutputsAtTheirPartitions() {
    RepointRelayStartPartitions(
        "SELECT КОД_ВЫХОДА, ДАННЫЕ, КОД_ПРИБОРА FROM ВЫХОД WHERE КОД_ПРИБОРА=?", {Value(panel_)},
        [](std::int64_t) { return true; },
        [this](std::int64_t source, const Value&) { return CopyOfPartition(source); });
  }

  std::int32_t source_;
  Value site_;
  // The code of each copied block and partition by its source's code; the
  // blocks also in the order they were copied, and the zones as pairs of
  // the source's code and the copy's.
  std::map<std::int64_t, std::int32_t> blocks_, partitions_;
  std::vector<std::pair<std::int32_t, std::int32_t>> blockOrder_, zones_;
  std::string text_;
  std::int32_t panel_ = 0;
};

}  // namespace

std::int32_t CopyPanel(std::int32_t sourcePanel, model::Progress& progress) {
  Recordset panel = Db().OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {sourcePanel});
  if (panel.Eof()) return 0;
  progress.Start(10, kCopyingPanel, 5);
  try {
    db::Transaction t(Db());
    PanelCopy copy(sourcePanel, panel);
    const std::int32_t result = copy.Run(panel, progress);
    t.Commit();
    progress.Finish();
    return result;
  } catch (...) {
    progress.Finish();
    throw;
  }
}

}  // namespace vx::library
