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
#include <optional>
#include <string>
#include <string_view>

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
// to 3, a reader, keys 1 and 2, and journal rows about keys as the journal
// names them: panel 1's key 1 twice, panel 11's key 1, panel 1's key 2
// whose identifier holds "0001".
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
    "INSERT INTO Journal (B, C, D, E, F, G) VALUES (1, 1, 7, 40000, 'C011C021C071', '1, 00000000B1C2D3E4')",
    "INSERT INTO Journal (B, C, D, E, F, G) VALUES (2, 1, 7, 45000, 'C011C021C071', '1, 00000000B1C2D3E5')",
    "INSERT INTO Journal (B, C, D, E, F, G) VALUES (1, 5, 7, 41000, 'C011C0211C075', '1, 0000000000000011')",
    "INSERT INTO Journal (B, C, D, E, F, G) VALUES (1, 3, 7, 42000, 'C011C021C073', '2, 0000000019F0AA01')",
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
  links::LogKeyNames keys;
  try {
    row = links::DecodeLogEvent(reply, panelType, panel, number, code, date, keys);
  } catch (const std::exception& e) {
    Fault(e.what());
  }
  db.Rollback();
  // A key is named by a journal text that states its number, or by the
  // number itself.
  if (!row.key.isEmpty()) {
    const std::string key = row.key.toStdString();
    const std::optional<int> stated = links::JournalKeyNumber(key);
    const bool digits = key.size() >= 4 && key.find_first_not_of("0123456789") == std::string::npos;
    if (!stated && !digits) Fault("a key text that states no number");
    if (stated && (*stated <= 0 || !key.starts_with(std::to_string(*stated)))) Fault("a key stated wrongly");
  }
  // The reply read as a journal text: a number stated is the text's head,
  // written as a number is, followed by the end or a comma.
  const std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
  if (const std::optional<int> n = links::JournalKeyNumber(text)) {
    const std::string head = std::to_string(*n);
    if (!text.starts_with(head) || (text.size() > head.size() && text[head.size()] != ','))
      Fault("a stated number that is not the text's head");
  }
  if (row.number != QString::number(number)) Fault("the number is not the event's");
  if (row.date.isEmpty()) Fault("no date text");
  if (date == 0 && !(row.event.isEmpty() && row.partition.isEmpty() && row.zone.isEmpty() && row.key.isEmpty()))
    Fault("an event without a date was decoded");
  return 0;
}
