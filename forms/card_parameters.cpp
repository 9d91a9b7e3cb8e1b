#include "forms/card_parameters.h"

#include "forms/parameters.h"

namespace vx::forms {

void LoadClassParametrs(std::int32_t /*classId*/, std::int32_t fromParametrId) {
  if (fromParametrId == 0) LoadedParameters().Clear();
}

void FillParametrList() {}

void SaveClassParametrs() {}

}  // namespace vx::forms
