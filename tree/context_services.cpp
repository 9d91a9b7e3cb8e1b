#include "tree/context_services.h"

#include "core/context_services.h"
#include "library/window_lock.h"
#include "tree/tree_engine.h"

namespace vx::tree {

void InstallContextServices() {
  core::ContextServices& s = core::Services();
  s.ExpandContextPlaceholders = [](const std::string& text) { return ExpandContextPlaceholders(text); };
  s.SetCurrentContext = [](std::int32_t classId, std::int32_t recordId) { SetCurrentContext(classId, recordId); };
  s.LockMainWindow = &library::LockMainWindow;
  s.UnlockMainWindow = &library::UnlockMainWindow;
}

}  // namespace vx::tree
