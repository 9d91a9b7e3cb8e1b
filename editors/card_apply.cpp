#include "editors/card_apply.h"

#include "tree/tree_engine.h"

namespace vx::editors {

void FollowSavedRecord(int classId, std::int32_t code, bool isNew) {
  tree::RefreshTree(2, classId, code, 1, isNew ? 0 : 1, false);
}

}  // namespace vx::editors
