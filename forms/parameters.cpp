/*
 * Holds the program's single parameter set, created on first use, and finds its entries by
 * ParametrID.
 */
#include "forms/parameters.h"

#include <algorithm>

#include "core/shared_state.h"

namespace vx::forms {

ParameterSet& LoadedParameters() {
  static ParameterSet set;
  return set;
}

std::int16_t GetParametrOffset(std::int32_t parametrId) {
  return vx::model::GetParametrOffset(vx::core::Shared().LocalBase, parametrId);
}

std::int16_t FindParametrIndex(const ParameterSet& set, std::int32_t parametrId) {
  // The scan stops at ParameterCount or the vector's last position, whichever is lower, and skips
  // position 0.
  const int last = std::min<int>(set.ParameterCount, static_cast<int>(set.Parameters.size()) - 1);
  for (int i = 1; i <= last; ++i)
    if (set.Parameters[static_cast<std::size_t>(i)].ParametrID == parametrId) return static_cast<std::int16_t>(i);
  return 0;
}

std::int16_t FindParametrIndex(std::int32_t parametrId) { return FindParametrIndex(LoadedParameters(), parametrId); }

}  // namespace vx::forms
