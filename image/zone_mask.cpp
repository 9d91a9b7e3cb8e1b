#include "image/zone_mask.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "image/connection_functions.h"
#include "platform/db/error.h"
#include "platform/db/jet_functions.h"

namespace vx::image {

namespace {

// Fails the query with the zone's number in the text, through the layer's
// own error message ("vxerr:<number>:<text>"), so that the build's refusal
// names the zone rather than a failed statement.
void RefuseZone(sqlite3_context* context, sqlite3_value* number) {
  std::string zone = "двоичное значение";
  if (sqlite3_value_type(number) != SQLITE_BLOB) {
    const unsigned char* text = sqlite3_value_text(number);
    zone = text ? reinterpret_cast<const char*>(text) : "";
  }
  vx::db::ResultFailure(context, vx::db::err::InvalidProcedureCall,
                        "зона " + zone + ": номер зоны в маске ключа должен быть целым числом от 1 до 24");
}

void ZoneMaskStep(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* state = static_cast<ZoneMaskSum*>(sqlite3_aggregate_context(context, sizeof(ZoneMaskSum)));
  if (!state) {
    sqlite3_result_error_nomem(context);
    return;
  }
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) return;
  // A whole number from 1 to 24 (a number column may hold 3.0 as a real).
  const double number = sqlite3_value_double(argv[0]);
  const bool zone = (type == SQLITE_INTEGER || type == SQLITE_FLOAT) && number >= 1 && number <= 24 &&
                    number == static_cast<double>(static_cast<int>(number));
  if (!zone) {
    RefuseZone(context, argv[0]);
    return;
  }
  state->Add(static_cast<int>(number));
}

void ZoneMaskFinal(sqlite3_context* context) {
  const auto* state = static_cast<const ZoneMaskSum*>(sqlite3_aggregate_context(context, 0));
  if (!state || !state->Any()) {
    sqlite3_result_null(context);
    return;
  }
  sqlite3_result_int64(context, state->Result());
}

}  // namespace

void ZoneMaskSum::Add(int n) {
  const int bit = n - 1;
  sums[bit / 8] += std::uint64_t{1} << (bit % 8);
  mask |= std::int64_t{1} << bit;
}

std::int64_t ZoneMaskSum::Result() const {
  for (const std::uint64_t sum : sums)
    if (sum > 255) return kUnwritableMask;
  return mask;
}

bool ZoneMaskFunctionReady() {
  static std::weak_ptr<vx::db::Connection> made;
  return MadeOncePerConnection(made, [](sqlite3* handle) {
    return sqlite3_create_function_v2(handle, "vx_zone_mask", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                      &ZoneMaskStep, &ZoneMaskFinal, nullptr) == SQLITE_OK;
  });
}

}  // namespace vx::image
