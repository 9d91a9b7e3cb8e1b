#pragma once
// Deleting the parts of a panel that drive executive devices, each with the
// rows the database does not delete by itself:
//   DeleteSituation     an operator-command scenario and its reactions;
//   DeleteReactionZone  a reaction zone (a partition of a scenario type), the
//                       reactions of its scenarios, its scenarios and its
//                       zone links (the zones themselves stay);
//   DeleteAppliance     an executive device, the reactions that use its
//                       functions, its functions; its output lines are freed
//                       (they keep number, type, mode and parameters). On a
//                       panel whose display unit is older than version 3 the
//                       type-3 reaction zone with the device's number goes
//                       with it (journal text "Удаление вместе с устройством").
//
// Each writes its journal row (operation 14) before it deletes anything and
// runs as one transaction on LocalBase: a failing step rolls every change of
// the call back and the error (db::DbError) reaches the caller. A key without
// a row changes nothing and returns false. The tree nodes to remove (and, for
// a device, the panel node to refresh) are added to `changes`.
#include <cstdint>
#include <string>

#include "library/tree_changes.h"

namespace vx::library {

bool DeleteSituation(std::int32_t situation, const std::string& text, TreeChanges& changes);
bool DeleteReactionZone(std::int32_t partition, const std::string& text, TreeChanges& changes);
// When the device's panel has a display unit, writes the panel's changed
// mark in the same transaction and names the panel in
// `changes.markedPanel` (the caller tells it once everything is committed).
bool DeleteAppliance(std::int32_t device, const std::string& text, TreeChanges& changes);

// The journal text of the reaction zone deleted with its device.
inline constexpr char kDeletedWithDevice[] = "Удаление вместе с устройством";
// The journal text of the devices deleted with their block.
inline constexpr char kDeletedWithBlock[] = "Удаление вместе с блоком";

}  // namespace vx::library
