// Creating a block with its outputs, partitions and zones (block_creation.h).
#include "library/block_creation.h"

#include <string>

#include "core/shared_state.h"
#include "library/journal.h"
#include "library/selection_context.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::library {

namespace {

namespace sel = model::sel;
namespace cls = model::cls;
using vx::db::Value;

NewRecordImageFn& ImageSource() {
  static NewRecordImageFn source;
  return source;
}

std::string N(std::int64_t v) { return std::to_string(v); }

std::int32_t MaxCode(vx::db::Database& db, const char* column, const char* table) {
  vx::db::Recordset rs = db.OpenRecordset(std::string("SELECT MAX(") + column + ") FROM " + table);
  if (rs.Eof() || rs[0].IsNull()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  return rs[0].ToLong();
}

std::int32_t FirstLong(vx::db::Database& db, const std::string& sql, const std::vector<Value>& params) {
  return db.FirstLong(sql, params);
}

// Sets the three cells of a class before a row of it is made.
void Describe(int classId, std::int32_t code, std::int32_t type, std::int32_t number) {
  model::SelectionArray& cur = core::Shared().CurrentSelection;
  cur(sel::Code, classId) = code;
  cur(sel::Type, classId) = type;
  cur(sel::Number, classId) = number;
}

// The steps of one block, inside the caller's transaction.
void MakeBlock(int kind, std::int32_t number, std::int32_t version) {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  model::SelectionArray& cur = s.CurrentSelection;
  const std::int32_t site = cur(sel::Code, cls::Site);
  const std::int32_t panel = cur(sel::Code, cls::Panel);
  const std::int32_t panelType = cur(sel::Type, cls::Panel);

  // The kind's reference row first: a kind without one makes nothing.
  vx::db::Recordset kindRow = db.OpenRecordset("SELECT * FROM ТИП_БЛОКА WHERE КОД_ТБ=?", {Value(kind)});
  if (kindRow.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord, "ТИП_БЛОКА " + N(kind));
  const int partitions = kindRow["ЕМКОСТЬ_РАЗДЕЛОВ"].IsNull() ? 0 : kindRow["ЕМКОСТЬ_РАЗДЕЛОВ"].ToLong();
  const int zones = kindRow["ЕМКОСТЬ_ЗОН"].IsNull() ? 0 : kindRow["ЕМКОСТЬ_ЗОН"].ToLong();

  Describe(cls::Block, 0, kind, number);
  if (kind == kDisplayUnit) {
    vx::db::Recordset p = db.OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {Value(panel)});
    if (!p.Eof() && !p["ВЕРСИЯ"].IsNull()) version = DisplayUnitVersion(kind, p["ВЕРСИЯ"].ToLong(), version);
  }
  db.Execute("INSERT INTO БЛОК (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА, ВЕРСИЯ) VALUES (?, ?, ?, ?, ?)",
             {Value(site), Value(panel), Value(kind), Value(number), Value(version)});
  const std::int32_t block = MaxCode(db, "КОД_БЛОКА", "БЛОК");
  cur(sel::Code, cls::Block) = block;

  // Outputs.
  vx::db::Recordset sets = db.OpenRecordset("SELECT * FROM [Б-В] WHERE КОД_ТБ=?", {Value(kind)});
  for (; !sets.Eof(); sets.MoveNext()) {
    const std::int32_t type = sets["КОД_ТИПА_ВЫХОДА"].ToLong();
    const int count = sets["КОЛИЧЕСТВО"].IsNull() ? 0 : sets["КОЛИЧЕСТВО"].ToLong();
    for (int i = 1; i <= count; ++i) {
      if (kind == kRelayBlock && 20 + 4 * number + i > kLastLine) break;
      const std::int32_t n =
          kind == kRelayBlock
              ? 20 + 4 * number + i
              : FirstLong(db,
                          "SELECT IIF(IsNull(MAX(НОМЕР_ВЫХОДА))=true,1,MAX(НОМЕР_ВЫХОДА)+1) FROM ВЫХОД WHERE "
                          "КОД_ТИПА_ВЫХОДА=? AND КОД_ПРИБОРА=?",
                          {Value(type), Value(panel)});
      Describe(cls::Output, 0, type, n);
      std::vector<std::uint8_t> image = NewRecordImage(cls::Output);
      if (panelType == 11 && !image.empty() &&
          QueryLongValue("Select РЕЖИМ from ПРИБОР where КОД_ПРИБОРА=?", {Value(panel)}) == 5)
        image[0] = 1;
      db.Execute(
          "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, "
          "КОД_РАЗДЕЛА, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР, ХАРАКТЕРИСТИКА, ДАННЫЕ) VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, "
          "'', ?)",
          {Value(site), Value(panel), Value(block), Value(type), Value(n), Value(vx::db::Bytes(image))});
      cur(sel::Code, cls::Output) = MaxCode(db, "КОД_ВЫХОДА", "ВЫХОД");
      AddJournalRecord(JournalOperation::Created, 0, cls::Output, std::string());
    }
  }

  // Partitions.
  for (int i = 1; i <= partitions; ++i) {
    const std::int32_t n = FirstLong(
        db, "SELECT IIF(IsNull(Max(НОМЕР_РАЗДЕЛА))=True,1, Max(НОМЕР_РАЗДЕЛА)+1) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?",
        {Value(panel)});
    Describe(cls::Partition, cur(sel::Code, cls::Partition), 1, n);
    db.Execute(
        "INSERT INTO РАЗДЕЛ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
        "VALUES (?, ?, ?, 1, ?, ?)",
        {Value(site), Value(panel), Value(block), Value(n), Value("Раздел №" + N(n))});
    cur(sel::Code, cls::Partition) = MaxCode(db, "КОД_РАЗДЕЛА", "РАЗДЕЛ");
    AddJournalRecord(JournalOperation::Created, 0, cls::Partition, std::string());
  }

  // Zones.
  for (int i = 1; i <= zones; ++i) {
    const std::int32_t n = kind == kLoopBlock ? 20 + 4 * number + i : i;
    if (n > kLastLine) break;
    const std::int32_t type = n < 3 ? 1 : 2;
    const std::int32_t partition = cur(sel::Code, cls::Partition);
    Describe(cls::Zone, 0, type, n);
    const std::vector<std::uint8_t> image = NewRecordImage(cls::Zone);
    db.Execute(
        "INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА, "
        "ДАННЫЕ) VALUES (?, ?, ?, ?, ?, ?, '', ?)",
        {Value(site), Value(panel), Value(block), Value(partition), Value(type), Value(n),
         Value(vx::db::Bytes(image))});
    cur(sel::Code, cls::Zone) = MaxCode(db, "КОД_ЗОНЫ", "ЗОНА");
    AddJournalRecord(JournalOperation::Created, 0, cls::Zone, std::string());
  }
}

}  // namespace

void SetNewRecordImageSource(NewRecordImageFn source) { ImageSource() = std::move(source); }

std::vector<std::uint8_t> NewRecordImage(int classId) {
  if (!ImageSource()) vx::db::Raise(91, "no parameter image source");
  return ImageSource()(classId);
}

std::int32_t FreeBlockNumber(std::int32_t panel, int kind) {
  vx::db::Database& db = core::Shared().LocalBase;
  // Loop and relay blocks share their numbers; any other kind counts alone.
  const bool shared = kind == kLoopBlock || kind == kRelayBlock;
  const std::string kinds = shared ? "10,12" : "?";
  for (int i = 1; i <= kMaxBlockNumber; ++i) {
    std::vector<Value> params;
    if (!shared) params.emplace_back(kind);
    params.insert(params.end(), {Value(panel), Value(i)});
    vx::db::Recordset rs = db.OpenRecordset(
        "SELECT Count(*) FROM БЛОК WHERE КОД_ТБ IN(" + kinds + ") AND КОД_ПРИБОРА=? AND НОМЕР_БЛОКА=?", params);
    if (!rs.Eof() && rs[0].ToLong() == 0) return i;
  }
  return 0;
}

std::int32_t DisplayUnitVersion(int kind, std::int32_t panelVersion, std::int32_t version) {
  if (kind != kDisplayUnit) return version;
  switch (panelVersion) {
    case 2: return 0;
    case 3: return 1;
    case 4: return 3;
    default: return version;
  }
}

bool CreateBlock(int kind, std::int32_t number, std::int32_t version) {
  core::SharedState& s = core::Shared();
  if (number == 0) {
    number = FreeBlockNumber(s.CurrentSelection(sel::Code, cls::Panel), kind);
    if (number == 0) return false;
  }
  const model::SelectionArray before = s.CurrentSelection;
  vx::db::Database& db = s.LocalBase;
  try {
    db::InTransaction(db, [&] { MakeBlock(kind, number, version); });
  } catch (...) {
    s.CurrentSelection = before;
    throw;
  }
  return true;
}

}  // namespace vx::library
