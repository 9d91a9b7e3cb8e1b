/*
 * Writes an evaluated value into a byte image at a given position, in the form selected by a
 * conversion code, and computes a check byte over a range of the image. ConversionCode turns the
 * trimmed conversion text into a code from 1 to 10, or 0 when it matches none. WriteConverted
 * dispatches on that code. Every write first passes NeedRoom, so an out-of-range write raises
 * before any byte changes.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "image/export_value.h"
#include "library/conversions.h"
#include "model/parameter_image.h"
#include "platform/db/error.h"
#include "platform/text/cp1251.h"

// How an evaluated value is put into the image: the conversions by their
// code, the check byte, and the bounds every write keeps to.
namespace vx::image {

using vx::db::Value;

namespace {

// Writes the low `count` bytes of v, least significant first; for example, v=0x1234 with count 2
// stores 0x34 then 0x12.
void PutLittleEndian(Image& image, std::int32_t position, std::uint32_t v, int count) {
  NeedRoom(image, position, count);
  for (int i = 0; i < count; ++i)
    image[static_cast<std::size_t>(position + i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void NotNull(const Value& v, int code) {
  if (v.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull, "преобразование " + std::to_string(code));
}

}  // namespace

std::string TrimBlanks(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Computed in 64 bits so that position+count cannot overflow; with a 10-byte image, position 8 and
// count 4 raise for bytes 8..11.
void NeedRoom(const Image& image, std::int64_t position, std::int64_t count) {
  if (position < 0 || position + count > static_cast<std::int64_t>(image.size()))
    vx::db::Raise(9, "байты " + std::to_string(position) + ".." + std::to_string(position + count - 1) +
                         " лежат за пределами образа из " + std::to_string(image.size()) + " байт");
}

// Only the trimmed texts "1" to "10" match, so "01" or "11" give 0, which WriteConverted ignores.
int ConversionCode(const std::string& conversion) {
  const std::string code = TrimBlanks(conversion);
  for (int i = 1; i <= 10; ++i)
    if (code == std::to_string(i)) return i;
  return 0;
}

// Returns 255 minus the sum mod 256 of the bytes, leaving out `skip`, the check byte's own slot;
// bytes 10 and 20 give 225. An empty range (last < first) gives 255 without checking bounds.
std::uint8_t CheckByte(const Image& image, std::int32_t first, std::int32_t last, std::int32_t skip) {
  if (last < first) return 255;
  NeedRoom(image, first, static_cast<std::int64_t>(last) - first + 1);
  std::uint32_t sum = 0;
  for (std::int32_t i = first; i <= last; ++i)
    if (i != skip) sum += image[static_cast<std::size_t>(i)];
  return static_cast<std::uint8_t>(255 - (sum % 256));
}

void WriteConverted(Image& image, std::int32_t position, int code, const Value& value) {
  switch (code) {
    case 1: {
      NotNull(value, code);
      // Null raises, while text that is blank after trimming writes nothing.
      const std::string bytes = text::Utf8ToCp1251(TrimBlanks(value.ToText()));
      if (bytes.empty()) return;
      NeedRoom(image, position, static_cast<std::int64_t>(bytes.size()));
      for (std::size_t i = 0; i < bytes.size(); ++i)
        image[static_cast<std::size_t>(position) + i] = static_cast<std::uint8_t>(bytes[i]);
      return;
    }
    case 2: {
      // A Null value counts as 1 for codes 2 through 5 and as 0 for code 10.
      const std::uint8_t b = model::ToByteValue(value.IsNull() ? Value(1) : value);
      PutLittleEndian(image, position, b, 1);
      return;
    }
    case 3: {
      const std::int16_t v = model::ToInt16Value(value.IsNull() ? Value(1) : value);
      PutLittleEndian(image, position, static_cast<std::uint16_t>(v), 2);
      return;
    }
    case 4:
    case 10: {
      const Value v = value.IsNull() ? Value(code == 4 ? 1 : 0) : value;
      PutLittleEndian(image, position, static_cast<std::uint32_t>(model::ToInt32Value(v)), 4);
      return;
    }
    case 5: {
      const std::int32_t v = model::ToInt32Value(value.IsNull() ? Value(1) : value);
      // std::abs of the smallest int32 cannot be represented, so that value raises Overflow first.
      if (v == std::numeric_limits<std::int32_t>::min()) vx::db::Raise(vx::db::err::Overflow);
      PutLittleEndian(image, position, model::ToByteValue(Value(std::abs(v))), 1);
      return;
    }
    case 6: {
      NotNull(value, code);
      const std::string t = TrimBlanks(value.ToText());
      // Text that is blank or longer than two characters writes nothing.
      if (t.empty() || t.size() > 2) return;
      PutLittleEndian(image, position, library::ParseHexByte(t), 1);
      return;
    }
    case 8: {
      NotNull(value, code);
      // Stores the complement of the byte value, so 3 becomes 252.
      PutLittleEndian(image, position, static_cast<std::uint8_t>(255 - model::ToByteValue(value)), 1);
      return;
    }
    default:  // 9 and codes that match none: nothing
      return;
  }
}

}  // namespace vx::image
