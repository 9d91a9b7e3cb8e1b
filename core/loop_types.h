#pragma once
// The loop type (zone parameter 400) of the security zones a data file
// already holds. A panel's image carries a security loop's type in two bits
// whose values 0 and 1 read back as a fire zone and as a zone of no type,
// so a security loop is of type 2 ("Тревожная кнопка") or 3 ("Стандартный")
// only. Earlier versions of the program offered 0 ("Охранный") and 1
// ("Входной") as well; such loops become standard ones, an entry loop with
// its entry delay (parameter 406) switched on.
//
// The start-up converts each zone once. The data file records, in the
// layer's catalogue table vx_loop_types (left out of the table-definition
// walk, copied with the file), the highest zone code whose loop type has
// been checked; a start reads only the zones above it. Zone codes are a
// counter that never gives a code twice, so zones a file gains later (the
// import of a version-1.0.2 database) lie above the record; a file without
// the record (one of an earlier version, or a copy of one put back) is
// checked whole; a file rolled back to the start-up's copy carries the
// record of the rows it holds.
#include <cstdint>
#include <optional>

#include "platform/db/database.h"

namespace vx::core {

// Brings every security zone (КОД_ТЗ 1) whose stored parameter 400 is 0 or 1
// to 3 (with parameter 406 = 1 where it was 1), through the linked ЗОНА of
// `localBase` and the Parametr rows there, in one transaction. Zones of
// other types, zones without ДАННЫЕ (they read the default, 3) and zones
// already of type 2 or 3 are left as they are. Returns how many zones were
// changed; a database error rolls back and reaches the caller. The zones
// are read a few hundred at a time, never the whole table at once.
int UpgradeSecurityLoopTypes(vx::db::Database& localBase);

// What the start-up's conversion did.
struct LoopTypesConversion {
  long read = 0;          // security zones whose image was read
  long held = 0;          // the most zone rows in memory at one time
  int changed = 0;        // zones whose image was rewritten
  bool recorded = false;  // the data file's record was written
};

// The start-up's conversion: as UpgradeSecurityLoopTypes, on the zones of
// the data file `dataFile` (ЗОНА of its own, not a link) above the recorded
// code, the Parametr rows read through `localBase`. When there are such
// zones, the changed images and the new record (the highest zone code) are
// written in one transaction; otherwise nothing is read or written.
LoopTypesConversion UpgradeSecurityLoopTypesOnce(vx::db::Database& localBase, vx::db::Database& dataFile);

// The highest zone code the data file records as checked; nullopt when the
// file has no record.
std::optional<std::int32_t> CheckedLoopTypesZone(vx::db::Database& dataFile);

}  // namespace vx::core
