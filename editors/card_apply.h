#pragma once
// What the editors' cards do after the one apply step (forms/card_apply.h)
// has saved a record.
#include <cstdint>

namespace vx::editors {

// The tree follows the record of `classId` a card has saved: its node is
// added (a new record) or refreshed.
void FollowSavedRecord(int classId, std::int32_t code, bool isNew);

}  // namespace vx::editors
