#pragma once
// The packed-parameter half of a card: loading the parameters of the
// current record into the program's parameter set, showing them in the
// card's parameter list, and storing them when the card is saved. The load
// and the save of a card call these three and nothing else of the
// parameters; the parameter list and its editor fill them in. Until then a
// card loads no parameters (ParameterCount 0), so there is nothing to show
// or to store.
#include <cstdint>

namespace vx::forms {

// Reloads the parameters of `classId` for the current record, from the
// parameter after `fromParametrId` on (0: all).
void LoadClassParametrs(std::int32_t classId, std::int32_t fromParametrId);
// Refills the bound parameter list from the parameter set.
void FillParametrList();
// Stores the parameter set for the current record of CurrentClassId; called
// by SaveClassForm, inside its transaction, after the record's code is in
// CurrentSelection.
void SaveClassParametrs();

}  // namespace vx::forms
