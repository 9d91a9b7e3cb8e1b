#include "library/selection_context.h"

#include <exception>

#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::library {

std::int32_t QueryLongValue(const std::string& sql, const std::vector<db::Value>& params) {
  try {
    vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(sql, params);
    if (rs.Eof() || rs.FieldCount() < 1 || rs[0].IsNull()) return 0;
    return rs[0].ToLong();
  } catch (const std::exception&) {
    return 0;  // callers read 0 as "no value", which is what a failed query gives them
  }
}

}  // namespace vx::library
