#pragma once
// The keys of the nodes of every metadata-driven tree: the class node's
// letter, the node's kind (1 a group node, 2 a record node) and the codes
// of the records on the way down, seven decimal digits each:
//   "A20000001"          the record node of site 1
//   "B10000001"          the group node of the panels of site 1
//   "B200000010000005"   the record node of panel 5 of site 1
#include <cstdint>
#include <string>

#include "platform/db/value.h"

namespace vx::model {

// The digit of a node key after the class letter.
inline constexpr int kGroupNode = 1;
inline constexpr int kRecordNode = 2;
// The digits of one record code in a key.
inline constexpr int kNodeCodeDigits = 7;

// A record code as the seven digits of a node key. A code outside 0 to
// 9,999,999 would make a longer group whose last seven digits name another
// record: it raises DbError 6 instead.
std::string FormatNodeCode(std::int64_t code);
std::string FormatNodeCode(const vx::db::Value& code);

// The code of the last record of a key: its last seven digits. DbError 13
// for a key shorter than a letter, a kind and seven digits, or one whose
// last seven characters are not all digits.
std::int32_t LastNodeCode(const std::string& key);

}  // namespace vx::model
