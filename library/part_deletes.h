#pragma once
// What goes with the partitions, zones and blocks of a panel when they are
// deleted, so that no row is left naming one that is gone:
//   ReleasePartitions  the partitions' key and zone links, their scenarios
//                      with the scenarios' reactions; zones, outputs and
//                      readers elsewhere that named one of them name none
//                      (КОД_РАЗДЕЛА 0). A relay that started from one of
//                      them (output parameter 522), of whatever panel,
//                      starts from another (core/relay_starts.h): one of
//                      the partition's own panel from none, one of another
//                      panel from its own panel's partition of the same
//                      type and number that stays, or none. The relays
//                      read are the partitions' panels' and those the data
//                      file's check has not seen. The panel of a relay
//                      pointed at none (of whatever panel) is marked
//                      changed (its image loses that number) and returned,
//                      so that the caller tells of it once committed. The
//                      partition rows themselves stay for the caller (its
//                      cascade or its own delete).
//   ReleaseZones       the zones' partition links and temperature
//                      thresholds; the zone rows stay for the caller.
//   DeleteBlockParts   everything a block carries: its executive devices
//                      (DeleteAppliance, with its journal text), outputs,
//                      partitions and zones (released as above) and readers,
//                      and marks the block's panel changed (a block of any
//                      type takes its lines out of what the panel receives):
//                      `changes.markedPanel` names the panel, and
//                      `changes.otherMarkedPanels` the other panels whose
//                      relays were pointed at none. The block's row stays
//                      for the caller.
//
// The rows are chosen by an SQL list with one bound value: `codes` is "?"
// (one record) or a subquery with one "?" (e.g. the partitions of a block).
// They run inside the caller's transaction; a failing statement reaches the
// caller as db::DbError.
#include <cstdint>
#include <string>
#include <vector>

#include "library/tree_changes.h"
#include "platform/db/value.h"

namespace vx::library {

std::vector<std::int32_t> ReleasePartitions(const std::string& codes, const vx::db::Value& value);
void ReleaseZones(const std::string& codes, const vx::db::Value& value);
void DeleteBlockParts(std::int32_t block, TreeChanges& changes);

// Whether the block is of a type that every panel of its panel type has
// (ТИП_БЛОКА.ОБЯЗАТЕЛЬНЫЙ) and the panel has no other block of that type
// that the tree shows (УДАЛЕН False; a block marked УДАЛЕН is hidden and
// does not stand in for it). No command makes such a block again, so it
// goes only with its panel. False for a block without a row.
bool IsMandatoryBlock(std::int32_t block);
// The name of the block's type (ТИП_БЛОКА.НАИМЕНОВАНИЕ); empty when none.
std::string BlockTypeName(std::int32_t block);

}  // namespace vx::library
