#include "editors/output_rules.h"

namespace vx::editors {

// Builds the trigger sentence for an output from parameters 1 and 44. Example: p1 0, p44 1 gives
// "ШС3 и с ШС4" for n 3 and "ШС4 или с ШС3" for n 4. With p1 1, p44 0 and n 2 it gives "ШС3 или с
// ШС4".
std::optional<std::string> PpuTriggerText(std::int32_t p1, std::int32_t p44, std::int32_t n) {
  std::string a, joiner, b;
  if (p1 == 0 && p44 == 0) {
    a = std::to_string(n);
  } else if (p1 == 0 && p44 == 1) {
    a = std::to_string(n);
    const bool odd = n % 2 != 0;
    joiner = odd ? " и с ШС" : " или с ШС";
    b = std::to_string(odd ? n + 1 : n - 1);
  } else if (p1 == 1 && (p44 == 0 || p44 == 1)) {
    a = std::to_string(2 * n - 1);
    joiner = p44 == 0 ? " или с ШС" : " и с ШС";
    b = std::to_string(2 * n);
  } else {
    // Any other combination yields nothing, so the caller keeps the stored description.
    return std::nullopt;
  }
  return "Срабатываение ППУ" + std::to_string(n) + " происходит при поступлении сигналов с ШС" + a + joiner + b;
}

}  // namespace vx::editors
