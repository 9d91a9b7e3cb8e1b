#pragma once
// Small conversions between texts, numbers, flags and dates, and the form in
// which a numeric password enters a panel image as a key identifier.
//
// Flags that come from the database or from VB-style code are 16-bit
// Booleans: True is -1. The overloads taking bool map true to -1.
#include <cstdint>
#include <string>

namespace vx::library {

// The value with bit `bit` (0 = least significant) set when state is True
// (-1) and cleared for any other state; a bit above 7 leaves it unchanged.
std::uint8_t SetByteBit(std::uint8_t value, std::uint8_t bit, std::int16_t state);
std::uint8_t SetByteBit(std::uint8_t value, std::uint8_t bit, bool state);

// "PW" + the PIN's characters swapped pair by pair ("F" standing in for a
// missing second character of the last pair), filled up with "F" to 10
// characters (never cut) + "0102". A PIN of up to 9 characters gives 16
// characters. The text is taken as it is (UTF-8, character by character).
std::string MakePinPseudoKey(const std::string& pin);

// One or two hexadecimal digits (either case) as a byte; 0 for an empty
// text, a longer one or any other character.
std::uint8_t ParseHexByte(const std::string& text);

// True (-1) gives 1, anything else (1 included) 0.
std::uint8_t BoolToByte(std::int16_t value);
std::uint8_t BoolToByte(bool value);

// 0 is false, anything else true.
bool LongToBool(std::int32_t value);

// Whole minutes with at least three digits, ":", the remaining seconds with
// two: 75 → "001:15", 60000 → "1000:00".
std::string SecondsToText(std::int32_t seconds);

// An OLE date as "m/d/yyyy h:n:s" (monthFirst) or "d.m.yyyy h:n:s", no part
// padded with zeros: for date literals of an SQL text.
std::string DateToText(double oleDate, bool monthFirst);

}  // namespace vx::library
