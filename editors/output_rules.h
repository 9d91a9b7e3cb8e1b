#pragma once
// What the output card decides without a window.
#include <cstdint>
#include <optional>
#include <string>

namespace vx::editors {

// The sentence a ППУ output (output type 8) shows in its description: which
// alarm loops trigger output `n`, by panel parameter 1 (`p1`: 0 one loop
// per output, 1 two) and 44 (`p44`: 0 either loop, 1 both). Nothing for
// other values: the description keeps its stored text.
std::optional<std::string> PpuTriggerText(std::int32_t p1, std::int32_t p44, std::int32_t n);

}  // namespace vx::editors
