/*
 * Turns record codes into the seven-digit groups of node keys and reads a key's last group back,
 * raising database errors where a code or a key does not fit.
 */
#include "model/node_key.h"

#include "platform/db/error.h"

namespace vx::model {

std::string FormatNodeCode(std::int64_t code) {
  if (code < 0 || code > 9999999)
    throw vx::db::DbError(vx::db::err::Overflow,
                          "Код записи " + std::to_string(code) + " не помещается в семь цифр ключа узла");
  std::string digits(kNodeCodeDigits, '0');
  // Digits fill from the right over a run of zeros: 5 gives "0000005", and 0 skips the loop,
  // leaving "0000000".
  for (auto i = digits.size(); code != 0; code /= 10) digits[--i] = static_cast<char>('0' + code % 10);
  return digits;
}

std::string FormatNodeCode(const vx::db::Value& code) { return FormatNodeCode(code.ToInt64()); }

std::int32_t LastNodeCode(const std::string& key) {
  if (key.size() < 2 + kNodeCodeDigits) vx::db::Raise(vx::db::err::TypeMismatch);
  const std::string digits = key.substr(key.size() - kNodeCodeDigits);
  for (char c : digits)
    if (c < '0' || c > '9') vx::db::Raise(vx::db::err::TypeMismatch);
  // "B200000010000005" yields 5; seven digits always fit an int32.
  return std::stoi(digits);
}

}  // namespace vx::model
