// Torvel's write log read back for a line it may hold (the settling of a
// line that was being appended when the program ended): any bytes, split
// into a line and a log's text at the first NUL, are looked through without
// reading past their end, and a line is held only as a whole line of its
// own.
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
  const std::string_view text = input.substr(cut + 1);
  if (!mw::TextHoldsLine(text, line)) return 0;
  const std::string bytes = vx::text::Utf8ToCp1251((line + QStringLiteral("\r\n")).toStdString());
  const std::string whole = "\r\n" + std::string(text);
  if (whole.find("\r\n" + bytes) == std::string::npos) {
    std::fprintf(stderr, "write log: a line held that is not a whole line of the text\n");
    std::abort();
  }
  return 0;
}
