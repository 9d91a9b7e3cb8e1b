// The loop type of a security zone (security_loop.h).
#include "model/security_loop.h"

#include <optional>

namespace vx::model {

bool SettleSecurityLoopType(Image& image, const ParametrField& loop) {
  const std::optional<vx::db::Value> v = ReadParametrValue(image, loop.offset, loop.typeValue, loop.sizeValue);
  if (!v || v->IsNull()) return false;
  const long type = v->ToLong();
  if (type != 0 && type != 1) return false;
  WriteParametrValue(image, loop.offset, loop.typeValue, loop.sizeValue, kStandardLoop);
  return true;
}

}  // namespace vx::model
