// The file of lines Torvel's write log is still owed, as the program folder
// holds it: any bytes are read or refused whole, never read past their end,
// and what is read is written back to the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "macwriter/owed_lines.h"

namespace mw = vx::macwriter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t badLine = 0;
  const auto lines = mw::ParseOwedLines(text, &badLine);
  if (!lines) {
    if (badLine == 0) {
      std::fprintf(stderr, "owed lines: a refusal that names no line\n");
      std::abort();
    }
    return 0;
  }
  const auto again = mw::ParseOwedLines(mw::FormatOwedLines(*lines));
  if (!again || *again != *lines) {
    std::fprintf(stderr, "owed lines: what was read is not written back to the same lines\n");
    std::abort();
  }
  return 0;
}
