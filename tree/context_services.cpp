#include "tree/context_services.h"

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/card_parameters.h"
#include "forms/parameters.h"
#include "library/block_creation.h"
#include "library/journal.h"
#include "library/window_lock.h"
#include "tree/tree_engine.h"

namespace vx::tree {

void InstallContextServices() {
  core::ContextServices& s = core::Services();
  s.ExpandContextPlaceholders = [](const std::string& text) { return ExpandContextPlaceholders(text); };
  s.SetCurrentContext = [](std::int32_t classId, std::int32_t recordId) { SetCurrentContext(classId, recordId); };
  s.AddJournalRecord = &library::AddJournalRecord;
  s.HoldMainWindow = &library::HoldMainWindow;
  // A new output's or zone's image comes from the parameter loader; the
  // parameter list of the card on screen is kept as it was.
  library::SetNewRecordImageSource([](int classId) {
    core::SharedState& shared = core::Shared();
    const forms::ParameterSet kept = forms::LoadedParameters();
    const int current = shared.CurrentClassId;
    shared.CurrentClassId = classId;
    forms::LoadClassParametrs(classId, 0);
    std::vector<std::uint8_t> image = forms::LoadedParameters().ParameterData;
    shared.CurrentClassId = current;
    forms::LoadedParameters() = kept;
    return image;
  });
}

}  // namespace vx::tree
