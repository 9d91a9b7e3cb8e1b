// Torvel's write log read back for a line it may hold (the settling of a
// line that was being appended when the program ended): any bytes, split
// into a line and the log's bytes from the line's offset on at the first
// NUL, are looked at without reading past their end, and a line is held
// only when those bytes begin with it whole, CR LF and all.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "macwriter/write_log.h"
#include "platform/text/cp1251.h"

namespace mw = vx::macwriter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\0');
  if (cut == std::string_view::npos) return 0;
  const QString line = QString::fromUtf8(input.data(), static_cast<qsizetype>(cut));
  const std::string_view bytes = input.substr(cut + 1);
  if (!mw::LineAt(bytes, line)) return 0;
  const std::string whole = vx::text::Utf8ToCp1251((line + QStringLiteral("\r\n")).toStdString());
  if (bytes.substr(0, whole.size()) != whole) {
    std::fprintf(stderr, "write log: a line held that its bytes do not begin with\n");
    std::abort();
  }
  return 0;
}
