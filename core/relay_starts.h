#pragma once
// The partition that starts a relay (output parameter 522, named by its
// КОД_РАЗДЕЛА) belongs to the relay's own panel. Earlier versions of the
// program copied a panel with its relays still naming the source panel's
// partitions, and files taken over from them hold such relays: the copy's
// image then reads the source's partition (its number changes when the
// source's does, and is lost when the source's partition goes).
//
// The start-up checks each output of a data file once and points a relay
// that names another panel's partition at its own panel's partition of the
// same type and number (whose number the image carries, so its bytes stay
// what they were), or at none (0) when its panel has no such partition or
// the partition it names has no row; the panel of a relay pointed at none
// is marked changed with it (core/changed_mark.h), as its image loses that
// number. The data file records, in the layer's catalogue table
// vx_relay_starts (left out of the table-definition walk, copied with the
// file), the highest output code checked; a start reads only the outputs
// above it (one index step on a file that has none).
// Output codes are a counter that never gives a code twice, and nothing the
// program does makes a relay name another panel's partition (the output
// card offers the panel's own partitions, a copy points its relays at its
// own), so every output at or below the record names a partition of its
// own panel or none. The outputs above it (made since, imported since, or
// every output of a file never checked) are unknown: a partition's delete
// reads them besides its own panel's outputs (library/part_deletes.h).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/db/database.h"

namespace vx::core {

// The partition of `panel` that a relay of it names in place of
// `partition`: `partition` itself when it is one of the panel's; else the
// panel's partition of the same type and number (the lowest code of them);
// 0 when there is none or `partition` has no row. Reads `db` (the data file,
// or a front end linked to it); errors reach the caller.
std::int32_t OwnPartitionFor(vx::db::Database& db, const vx::db::Value& panel, std::int64_t partition);

// What the start-up's check did.
struct RelayStartsCheck {
  long read = 0;                     // outputs whose parameters were read
  long held = 0;                     // the most output rows in memory at one time
  int changed = 0;                   // outputs whose parameters were rewritten
  std::vector<std::int32_t> marked;  // the panels of relays pointed at none, marked changed, in order
  bool recorded = false;             // the data file's record was written
};

// The start-up's check of the outputs of the data file `dataFile` (ВЫХОД of
// its own, not a link) above the recorded code, the Parametr rows read
// through `localBase`. When there are such outputs, the rewritten
// parameters, the changed marks and the new record (the highest output
// code) are written in one transaction; otherwise nothing is read past the
// highest code and nothing is written. A database error rolls back and
// reaches the caller.
RelayStartsCheck PointRelaysAtOwnPartitionsOnce(vx::db::Database& localBase, vx::db::Database& dataFile);

// The highest output code the data file records as checked; nullopt when it
// has no record. `db` is the data file, or a front end linked to it (the
// catalogue table is found in the linked file by its name).
std::optional<std::int32_t> CheckedRelayStartOutput(vx::db::Database& db);

}  // namespace vx::core
