// Dates: the date literal and date text readers on any text, and the OLE
// date conversions on any number (a DATETIME value of a data file can hold
// any double). A date the readers accept lies in the engine's range and its
// parts come back unchanged through the OLE number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/db/error.h"
#include "platform/db/ole_date.h"
#include "platform/db/value.h"

using namespace vx::db;

namespace {

[[noreturn]] void Fault(const char* what, double d) {
  std::fprintf(stderr, "ole_date: %s (%.17g)\n", what, d);
  std::abort();
}

void CheckParsed(std::optional<double> d) {
  if (!d) return;
  // Before 1899-12-30 the fraction counts forward from the (negative) day.
  const double day = std::trunc(*d);
  if (!(day >= kMinOleDate && day <= std::trunc(kMaxOleDate))) Fault("a date read outside the engine's range", *d);
  const DateParts p = FromOleDate(*d);
  const DateParts q = FromOleDate(ToOleDate(p));
  if (std::memcmp(&p, &q, sizeof p) != 0) Fault("a date's parts changed through its OLE number", *d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckParsed(ParseDateLiteral(text));
  CheckParsed(ParseDateText(text));

  if (size >= sizeof(double)) {
    double d;
    std::memcpy(&d, data, sizeof d);
    // Shown as text, a date outside the engine's range is an Overflow (6);
    // one inside it always has a text.
    try {
      (void)Value::Date(d).ToText();
      if (!(d >= kMinOleDate && d <= kMaxOleDate)) Fault("a date outside the range was shown", d);
    } catch (const DbError& e) {
      if (e.Number() != err::Overflow || (d >= kMinOleDate && d <= kMaxOleDate)) Fault("a date was not shown", d);
    }
    if (d >= kMinOleDate && d <= kMaxOleDate) {
      (void)FromOleDate(d);
      (void)OleWeekday(d);
      const std::int64_t s = OleToSeconds(d);
      if (OleToSeconds(SecondsToOle(s)) != s) Fault("the seconds line does not come back", d);
    }
  }
  return 0;
}
