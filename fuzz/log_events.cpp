// The decoding of a panel's log events (types 11 and 17) against a scratch
// data file holding one panel of each type with partitions, zones, a reader,
// keys and journal rows about a key: the first bytes choose the panel type,
// the event code, the event's number and date, the rest is the reply.
//  - The decoding raises nothing: a reply too short or a failing lookup
//    ends it with what was built.
//  - The number and the date are always there; no date, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/shared_state.h"
#include "fuzz/support/scratch_database.h"
#include "links/log_events.h"
#include "platform/db/error.h"

using namespace vx;

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "log_events: %s\n", what);
  std::abort();
}

// Panels 1 (type 11) and 2 (type 17), each with two partitions, zones 1
// to 3, a reader, keys 1 and 2, and journal rows about key 1.
const std::vector<std::string> kRows = {
    "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ) VALUES (1, 1, 11, 1, 1)",
    "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ) VALUES (2, 1, 17, 2, 0)",
    "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
    "VALUES (1, 1, 1, 1, 'Склад')",
    "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (2, 1, 2, 2)",
    "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) "
    "VALUES (3, 2, 1, 1, 'Офис')",
    "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА) VALUES (1, 1, 1, 1, 'Дверь')",
    "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР_ЗОНЫ) VALUES (2, 1, 2, 2)",
    "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР_ЗОНЫ) VALUES (3, 2, 3, 1)",
    "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) VALUES (1, 2, 1, 1)",
    "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, НОМЕР_КЛЮЧА, ХАРАКТЕРИСТИКА) VALUES (1, 1, 1, 'Иванов')",
    "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, НОМЕР_КЛЮЧА) VALUES (2, 2, 1)",
    "INSERT INTO Journal (B, C, D, E, G) VALUES (1, 1, 7, 40000, 'Ключ 1 Иванов')",
    "INSERT INTO Journal (B, C, D, E, G) VALUES (2, 1, 7, 45000, 'Ключ 1 Петров')",
};

std::uint32_t Take(const std::uint8_t*& data, std::size_t& size, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n && size > 0; ++i, ++data, --size) v |= static_cast<std::uint32_t>(*data) << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ScratchDatabase& scratch = fuzz::ScratchDatabase::Get();
  db::Database& db = scratch.Begin();
  for (const std::string& sql : kRows) {
    try {
      db.Execute(sql);
    } catch (const db::DbError& e) {
      std::fprintf(stderr, "log_events: %s: %s\n", sql.c_str(), e.Description().c_str());
    }
  }
  // The rows stay in this first transaction; each input reads inside one
  // of its own, nested in it.
  core::Shared().LocalBase = db;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t head = Take(data, size, 1);
  const int panelType = (head & 1) ? 17 : 11;
  const std::int32_t panel = static_cast<std::int32_t>((head >> 1) & 3);  // 0 to 3: none, ours, no such panel
  const int code = static_cast<int>(Take(data, size, 1));
  const int number = static_cast<int>(Take(data, size, 2));
  // Dates in the journal's range and around it, and none.
  const std::uint32_t day = Take(data, size, 2);
  const double date = day == 0 ? 0.0 : 30000.0 + day + (day % 7) / 8.0;
  const links::Bytes reply(data, data + size);

  db::Database& db = fuzz::ScratchDatabase::Get().Begin();
  links::LogRow row;
  try {
    row = links::DecodeLogEvent(reply, panelType, panel, number, code, date);
  } catch (const std::exception& e) {
    Fault(e.what());
  }
  db.Rollback();
  if (row.number != QString::number(number)) Fault("the number is not the event's");
  if (row.date.isEmpty()) Fault("no date text");
  if (date == 0 && !(row.event.isEmpty() && row.partition.isEmpty() && row.zone.isEmpty() && row.key.isEmpty()))
    Fault("an event without a date was decoded");
  return 0;
}
