// Writing and reading connect texts: keys and values separated by ';',
// values that need it in braces (see connect_text.h).
#include "platform/db/connect_text.h"

#include <algorithm>
#include <cctype>

#include "platform/db/database.h"

namespace vx::db {

namespace {

bool NeedsBraces(std::string_view value) {
  if (value.find_first_of(";{}") != std::string_view::npos) return true;
  return !value.empty() && (std::isspace(static_cast<unsigned char>(value.front())) ||
                            std::isspace(static_cast<unsigned char>(value.back())));
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string ConnectPart(std::string_view key, std::string_view value) {
  std::string out = ";" + std::string(key) + "=";
  if (!NeedsBraces(value)) return out + std::string(value);
  out += '{';
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + '}';
}

std::string ConnectValue(std::string_view connect, std::string_view key) {
  std::size_t pos = 0;
  while (pos < connect.size()) {
    // One part: a key, '=', and a value up to the next ';' (or in braces).
    const std::size_t semi = connect.find(';', pos);
    const std::size_t eq = connect.find('=', pos);
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      if (semi == std::string_view::npos) break;
      pos = semi + 1;  // a part without a value, such as "MS Access"
      continue;
    }
    const std::string_view name = TrimBlanks(connect.substr(pos, eq - pos));
    std::size_t at = eq + 1;
    std::string value;
    if (at < connect.size() && connect[at] == '{') {
      for (++at; at < connect.size(); ++at) {
        if (connect[at] == '}') {
          if (at + 1 < connect.size() && connect[at + 1] == '}') {
            value += '}';
            ++at;
            continue;
          }
          break;
        }
        value += connect[at];
      }
      if (at >= connect.size()) return {};  // unclosed: the rest is this value, and no key follows
      const std::size_t next = connect.find(';', at);
      pos = next == std::string_view::npos ? connect.size() : next + 1;
    } else {
      const std::size_t end = semi == std::string_view::npos ? connect.size() : semi;
      value = std::string(connect.substr(at, end - at));
      pos = end + 1;
    }
    if (SameKey(name, key)) return value;
  }
  return {};
}

}  // namespace vx::db
