// The working mode of a type-11 panel in its zones, access points and
// readers (panel_regime.h).
#include "library/panel_regime.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/shared_state.h"
#include "model/security_loop.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::library {

namespace {

std::string N(std::int64_t v) { return std::to_string(v); }

// Zone types (ЗОНА.КОД_ТЗ).
constexpr int kSecurity = 1, kFire = 2, kLine = 3, kOff = 4;

// Writes the rows of one mode through LocalBase, so each statement lands in the transaction
// ApplyPanelRegime opened. The loop-type field is looked up once; without it zones still change
// type but no image is settled.
class Layout {
 public:
  Layout(std::int32_t site, std::int32_t panel, std::int32_t block)
      : db_(core::Shared().LocalBase),
        site_(site),
        panel_(panel),
        block_(block),
        loop_(model::FindParametrField(db_, model::kLoopTypeParametr)) {}

  // Updates the zone of this number on the panel, whatever block it sits on; it inserts nothing,
  // so a number with no zone row changes nothing.
  void Zone(int number, int type, std::int32_t partition) {
    db_.Execute("UPDATE ЗОНА SET КОД_ТЗ=?, КОД_РАЗДЕЛА=? WHERE НОМЕР_ЗОНЫ=? AND КОД_ПРИБОРА=?",
                {type, partition, number, panel_});
    // Follows the UPDATE so that SettleLoopTypes, which selects by КОД_ТЗ=1, already finds the
    // zone.
    if (type == kSecurity) SettleLoopTypes(number);
  }
  // The new row's code is taken as the largest КОД_РАЗДЕЛА of the whole table, read right after
  // the insert.
  std::int32_t AccessPoint(int number) {
    db_.Execute(
        "INSERT INTO РАЗДЕЛ(КОД_ТИПА_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, "
        "НАИМЕНОВАНИЕ)  VALUES(2,?,?,?,?,'Точка доступа')",
        {site_, panel_, block_, number});
    vx::db::Recordset rs = db_.OpenRecordset("SELECT MAX(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
    return rs[0].ToLong();
  }
  void Reader(int number, std::int32_t partition) {
    db_.Execute("INSERT INTO СЧИТЫВАТЕЛЬ(КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ)  VALUES(?,?,?,?,0)",
                {panel_, block_, partition, number});
  }
  // The partitions of the panel that are not access points go; rows that
  // point at them are detached first.
  void KeepAccessPointsOnly() {
    // The subquery carries its own marker, so each statement that embeds it binds the panel once
    // more; hence two values for the UPDATEs.
    const std::string gone = "(SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА<>2 AND КОД_ПРИБОРА=?)";
    for (const char* table : {"ЗОНА", "ВЫХОД", "СЧИТЫВАТЕЛЬ"})
      db_.Execute(std::string("UPDATE ") + table + " SET КОД_РАЗДЕЛА=0 WHERE КОД_ПРИБОРА=? AND КОД_РАЗДЕЛА IN " + gone,
                  {panel_, panel_});
    // Key links are deleted, not detached; these steps precede the partition delete because the
    // subquery finds the partitions only while their rows exist.
    db_.Execute("DELETE * FROM [Р-К] WHERE КОД_РАЗДЕЛА IN " + gone, {panel_});
    db_.Execute("DELETE * FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА<>2 AND КОД_ПРИБОРА=?", {panel_});
  }
  void ReadersOfSite() { db_.Execute("UPDATE СЧИТЫВАТЕЛЬ SET КОД_ОБЪЕКТА=? WHERE КОД_ПРИБОРА=?", {site_, panel_}); }

 private:
  // A zone that becomes a security zone keeps its image, and with it the
  // fire tactic or the "Нет" of its former type as its loop type; one that
  // no security loop's image carries becomes the standard loop. A zone
  // without an image reads the standard loop already.
  void SettleLoopTypes(int number) {
    if (!loop_) return;
    // Rewrites are gathered and run once the walk is done, so no UPDATE of ЗОНА is issued while
    // its recordset is open.
    std::vector<std::pair<vx::db::Value, model::Image>> changed;
    for (vx::db::Recordset z =
             db_.OpenRecordset("SELECT КОД_ЗОНЫ, ДАННЫЕ FROM ЗОНА WHERE НОМЕР_ЗОНЫ=? AND КОД_ПРИБОРА=? AND КОД_ТЗ=?",
                               {number, panel_, kSecurity});
         !z.Eof(); z.MoveNext()) {
      if (z[1].kind() != vx::db::Value::Kind::Binary) continue;
      model::Image image = z[1].AsBytes();
      if (model::SettleSecurityLoopType(image, *loop_)) changed.emplace_back(z[0], std::move(image));
    }
    for (auto& [code, image] : changed)
      db_.Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=?", {vx::db::Value(std::move(image)), code});
  }

  vx::db::Database& db_;
  std::int32_t site_, panel_, block_;
  std::optional<model::ParametrField> loop_;
};

// Within each case an access point is inserted before the zones and readers that name it, since
// its code exists only once AccessPoint returns; e.g. mode 2 makes A1, points zone 3 and reader 1
// at it, then makes A2 for zone 2 and reader 2.
void LayOut(Layout& l, std::int32_t mode, std::int32_t p) {
  switch (mode) {
    case 0:
      l.Zone(1, kSecurity, p);
      l.Zone(2, kFire, p);
      l.Zone(3, kOff, 0);
      l.Zone(4, kOff, 0);
      l.Reader(1, p);
      l.Reader(2, p);
      break;
    case 1: {
      l.Zone(1, kSecurity, p);
      l.Zone(2, kFire, p);
      const std::int32_t a1 = l.AccessPoint(1);
      l.Zone(3, kLine, a1);
      l.Zone(4, kLine, 0);
      l.Reader(1, a1);
      l.Reader(2, a1);
      break;
    }
    case 2: {
      l.Zone(1, kSecurity, p);
      l.Zone(4, kLine, 0);
      const std::int32_t a1 = l.AccessPoint(1);
      l.Zone(3, kLine, a1);
      l.Reader(1, a1);
      const std::int32_t a2 = l.AccessPoint(2);
      l.Zone(2, kLine, a2);
      l.Reader(2, a2);
      break;
    }
    case 3: {
      l.Zone(1, kSecurity, p);
      l.Zone(4, kLine, 0);
      const std::int32_t a1 = l.AccessPoint(1);
      l.Zone(3, kLine, a1);
      l.Reader(1, a1);
      l.Zone(2, kLine, a1);
      l.Reader(2, a1);
      break;
    }
    case 4: {
      l.Zone(1, kSecurity, p);
      l.Zone(2, kFire, p);
      l.Zone(4, kLine, 0);
      const std::int32_t a1 = l.AccessPoint(1);
      l.Zone(3, kLine, a1);
      l.Reader(1, a1);
      l.Reader(2, a1);
      break;
    }
    case 5: {
      l.Zone(1, kOff, 0);
      l.Zone(2, kLine, 0);
      const std::int32_t a1 = l.AccessPoint(1);
      // Zone 2 is written a second time, now with A1, which is the partition it keeps.
      l.Zone(2, kLine, a1);
      l.Zone(3, kLine, a1);
      l.Zone(4, kLine, 0);
      l.Reader(1, a1);
      l.Reader(2, a1);
      // Runs after A1 exists, and A1 has type 2, so it survives; zones and readers already pointed
      // at it are left alone.
      l.KeepAccessPointsOnly();
      break;
    }
    default: break;
  }
}

}  // namespace

void ApplyPanelRegime(std::int32_t panel, std::int32_t block, std::int32_t partition, std::int32_t) {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  vx::db::Transaction transaction(db);
  vx::db::Recordset row = db.OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panel});
  // The missing row is caught before any write, so the transaction holds nothing when it is
  // abandoned.
  if (row.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord, "ПРИБОР " + N(panel));
  const vx::db::Value mode = row["РЕЖИМ"];
  // The site comes from the selection at call time, not from the panel row.
  Layout layout(s.CurrentSelection(model::sel::Code, model::cls::Site), panel, block);
  if (!mode.IsNull()) LayOut(layout, mode.ToLong(), partition);
  layout.ReadersOfSite();
  transaction.Commit();
}

}  // namespace vx::library
