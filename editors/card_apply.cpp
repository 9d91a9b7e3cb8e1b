/*
 * Passes a record a card has saved to the tree refresh, flagging whether it is new.
 */
#include "editors/card_apply.h"

#include "tree/tree_engine.h"

namespace vx::editors {

void FollowSavedRecord(int classId, std::int32_t code, bool isNew) {
  tree::RefreshTree(tree::RefreshKind::Refresh, classId, code, 1, isNew ? 0 : 1, false);
}

}  // namespace vx::editors
