#pragma once
// The Windows Cyrillic code page (CP1251), for the files the program writes
// and reads in it. Everything inside the program is UTF-8.
#include <string>
#include <string_view>

namespace vx::text {

// UTF-8 to CP1251. A character that CP1251 lacks becomes '?' (0x3F), one per
// character; invalid UTF-8 bytes become '?' too.
std::string Utf8ToCp1251(std::string_view utf8);
// CP1251 to UTF-8. The one unassigned byte, 0x98, becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);

}  // namespace vx::text
