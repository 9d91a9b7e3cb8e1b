#pragma once
// The loop type (zone parameter 400) of the security zones a data file
// already holds. A panel's image carries a security loop's type in two bits
// whose values 0 and 1 read back as a fire zone and as a zone of no type,
// so a security loop is of type 2 ("Тревожная кнопка") or 3 ("Стандартный")
// only. Earlier versions of the program offered 0 ("Охранный") and 1
// ("Входной") as well; such loops become standard ones, an entry loop with
// its entry delay (parameter 406) switched on.
#include "platform/db/database.h"

namespace vx::core {

// Brings every security zone (КОД_ТЗ 1) whose stored parameter 400 is 0 or 1
// to 3 (with parameter 406 = 1 where it was 1), through the linked ЗОНА of
// `localBase` and the Parametr rows there, in one transaction. Zones of
// other types, zones without ДАННЫЕ (they read the default, 3) and zones
// already of type 2 or 3 are left as they are. Returns how many zones were
// changed; a database error rolls back and reaches the caller.
int UpgradeSecurityLoopTypes(vx::db::Database& localBase);

}  // namespace vx::core
