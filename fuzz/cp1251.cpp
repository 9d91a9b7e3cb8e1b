// The Windows Cyrillic code page, both ways. Every CP1251 text comes back
// byte for byte through UTF-8 (save the unassigned 0x98, which becomes
// '?'); what any bytes read as UTF-8 give is never longer than they are;
// and CP1251 read into UTF-8 is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/cp1251.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "cp1251: %s\n", what);
  std::abort();
}

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = vx::text::Cp1251ToUtf8(bytes);
  if (!ValidUtf8(utf8)) Fault("CP1251 read into invalid UTF-8");
  std::string expected(bytes);
  for (char& c : expected)
    if (static_cast<unsigned char>(c) == 0x98) c = '?';
  if (vx::text::Utf8ToCp1251(utf8) != expected) Fault("a CP1251 text did not come back through UTF-8");

  if (vx::text::Utf8ToCp1251(bytes).size() > bytes.size()) Fault("CP1251 longer than the UTF-8 it came from");
  return 0;
}
