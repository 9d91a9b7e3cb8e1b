#include "library/selection_context.h"

#include <exception>

#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::library {

std::int32_t QueryLongValue(const std::string& sql, const std::vector<db::Value>& params) {
  try {
    return core::Shared().LocalBase.FirstLong(sql, params);
  } catch (const std::exception&) {
    return 0;  // callers read 0 as "no value", which is what a failed query gives them
  }
}

}  // namespace vx::library
