#pragma once
// The texts of an event's place: a block, partition or zone number of a
// panel's event-log record turned into the texts the viewer lists, from
// the configuration of the panel the file belongs to, together with the
// records that own the one found (its block, partition and site).
#include <QString>
#include <cstdint>

namespace vx::db {
class Database;
}

namespace vx::journals {

// The place texts of one event, and the panel they are looked up on.
struct EventPlace {
  std::int32_t panelId = 0;  // КОД_ПРИБОРА of the identified panel; 0 none
  QString block, partition, zone, site;
};

// The classes that can be resolved.
inline constexpr int kPlaceSite = 1;
inline constexpr int kPlacePartition = 3;
inline constexpr int kPlaceZone = 4;
inline constexpr int kPlaceBlock = 19;

// Writes the text of class `classId` for `number` (recordId 0) or for the
// record `recordId`, then those of its owners:
//  - block: "ЦБ" (0), "БИУ" (1), number − 5 as "000 ГНЗ4" (above 5); found:
//    "000 <type>" for loop and relay blocks, else " <type>"; then its site.
//    A number from 2 to 5 has no block and throws std::invalid_argument.
//  - partition: "Нет данных" (0) or "000"; found: "000 <name>"; then its
//    block and its site.
//  - zone: "000"; found: "000 <zone type>"; then its block, its partition
//    and its site.
//  - site: "Нет данных"; found: "0000 <name>".
// Only with a panel (panelId above 0) are records looked up. A query that
// fails throws.
void ResolveEventParameter(db::Database& db, EventPlace& place, int classId, std::int32_t number,
                           std::int32_t recordId = 0);

}  // namespace vx::journals
