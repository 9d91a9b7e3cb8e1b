/*
 * Moves parameter values into and out of a class's packed byte image, with each field's offset,
 * kind and size taken from Parametr rows. Offsets and image lengths are SQL sums of SizeValue, and
 * FieldWidth turns a kind into a byte count. WriteParametrValue and ReadParametrValue bounds-check
 * the field with Inside, then encode or decode it as little-endian integers or as CP1251 text.
 * Numbers pass through ToWhole, which rounds and range-checks them before any byte is written.
 */
#include "model/parameter_image.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/text/cp1251.h"

namespace vx::model {

namespace {

// The database error raised for a field lying outside the image.
constexpr int kSubscriptOutOfRange = 9;

// A number of the value, rounded half to even, checked against [lo, hi].
std::int64_t ToWhole(const vx::db::Value& v, double lo, double hi) {
  if (v.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
  double d = 0;
  if (v.kind() == vx::db::Value::Kind::Integer) {
    const std::int64_t i = v.ToInt64();
    if (static_cast<double>(i) < lo || static_cast<double>(i) > hi) vx::db::Raise(vx::db::err::Overflow);
    return i;
  }
  d = v.ToDouble();
  // nearbyint in the default rounding mode rounds half to even: 2.5 gives 2 and 3.5 gives 4. A
  // non-finite result raises Overflow, and so does one past the bounds, such as 255.5 rounding to
  // 256 for a byte.
  const double r = std::nearbyint(d);
  if (!std::isfinite(r) || r < lo || r > hi) vx::db::Raise(vx::db::err::Overflow);
  return static_cast<std::int64_t>(r);
}

bool Inside(std::size_t size, int offset, int width) {
  // The sum is taken in size_t so a large offset cannot overflow int. Offset 1150 with width 4 in
  // 1152 bytes reaches 1154 and fails.
  return offset >= 0 && width >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(width) <= size;
}

bool IsText(int typeValue) {
  // Texts get past the zero-width early exits, so a text field of size 0 is still bounds-checked
  // and handled.
  return typeValue == kind::Text || typeValue == kind::Text8 || typeValue == kind::DigitText;
}

}  // namespace

std::int16_t GetParametrOffset(vx::db::Database& localBase, std::int32_t parametrId) {
  auto rs = localBase.OpenRecordset(
      " SELECT Sum(SizeValue) FROM Parametr WHERE ParametrID<? AND ClassID IN(SELECT ClassID FROM Parametr "
      "WHERE ParametrID=?)",
      {parametrId, parametrId});
  // A Null sum means the class has no row with a smaller ParametrID, or no row has this one:
  // offset 0. With rows 10, 11 and 12 of sizes 1, 2 and 4, parameter 12 starts at 3.
  if (rs.Eof() || rs[0].IsNull()) return 0;
  return ToInt16Value(rs[0]);
}

std::optional<ParametrField> FindParametrField(vx::db::Database& localBase, std::int32_t parametrId) {
  auto rs = localBase.OpenRecordset("SELECT TypeValue, SizeValue FROM Parametr WHERE ParametrID=?", {parametrId});
  if (rs.Eof() || rs[0].IsNull() || rs[1].IsNull()) return std::nullopt;
  return ParametrField{GetParametrOffset(localBase, parametrId), static_cast<int>(rs[0].ToLong()),
                       static_cast<int>(rs[1].ToLong())};
}

std::int32_t ClassImageSize(vx::db::Database& localBase, std::int32_t classId) {
  auto rs = localBase.OpenRecordset("SELECT Sum(SizeValue) FROM Parametr WHERE ClassId=?", {classId});
  if (rs.Eof() || rs[0].IsNull()) return 0;
  return rs[0].ToLong();
}

Image NewClassImage(vx::db::Database& localBase, std::int32_t classId) {
  const std::int32_t size = ClassImageSize(localBase, classId);
  // A negative sum gives an empty image rather than a huge size_t.
  return Image(static_cast<std::size_t>(size > 0 ? size : 0), 0);
}

int FieldWidth(int typeValue, int sizeValue) {
  switch (typeValue) {
    case kind::Byte:
    case kind::Switch: return 1;
    case kind::Int16: return 2;
    case kind::Int32:
    case kind::ListInt32: return 4;
    case kind::Text:
    case kind::Text8:
    case kind::DigitText: return sizeValue > 0 ? sizeValue : 0;
    default: return 0;
  }
}

std::uint8_t ToByteValue(const vx::db::Value& v) { return static_cast<std::uint8_t>(ToWhole(v, 0, 255)); }

std::int16_t ToInt16Value(const vx::db::Value& v) {
  return static_cast<std::int16_t>(
      ToWhole(v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::int32_t ToInt32Value(const vx::db::Value& v) {
  return static_cast<std::int32_t>(
      ToWhole(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

vx::db::Value WriteParametrValue(Image& image, int offset, int typeValue, int sizeValue, const vx::db::Value& v) {
  const int width = FieldWidth(typeValue, sizeValue);
  // Uninterpreted kinds leave the image alone and return Null before any bounds check.
  if (width == 0 && !IsText(typeValue)) return {};
  if (!Inside(image.size(), offset, width)) vx::db::Raise(kSubscriptOutOfRange);
  auto* at = image.data() + offset;
  // Each case converts before it writes, so a conversion that raises leaves the field unchanged.
  switch (typeValue) {
    case kind::Byte: {
      const std::uint8_t b = ToByteValue(v);
      at[0] = b;
      return vx::db::Value(static_cast<int>(b));
    }
    case kind::Switch: {
      // The value must still fit a byte: 7 stores 1, while 300 raises Overflow.
      const std::uint8_t b = ToByteValue(v) != 0 ? 1 : 0;
      at[0] = b;
      return vx::db::Value(static_cast<int>(b));
    }
    case kind::Int16: {
      const auto u = static_cast<std::uint16_t>(ToInt16Value(v));
      // Low byte first: -2 is 0xFFFE, stored as FE FF.
      at[0] = static_cast<std::uint8_t>(u & 0xFF);
      at[1] = static_cast<std::uint8_t>(u >> 8);
      return vx::db::Value(static_cast<int>(static_cast<std::int16_t>(u)));
    }
    case kind::Int32:
    case kind::ListInt32: {
      const std::int32_t i = ToInt32Value(v);
      const auto u = static_cast<std::uint32_t>(i);
      for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>((u >> (8 * k)) & 0xFF);
      return vx::db::Value(static_cast<int>(i));
    }
    default: {  // the texts
      const std::string bytes = vx::text::Utf8ToCp1251(v.ToText());
      // CP1251 takes one byte per character, so a cut at width never splits one. "ABCDE" in a
      // 3-byte field stores and returns "ABC", and "AB" stores A, B, 0.
      const std::size_t n = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(width));
      for (int k = 0; k < width; ++k)
        at[k] = static_cast<std::size_t>(k) < n ? static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(k)]) : 0;
      return vx::db::Value(vx::text::Cp1251ToUtf8(bytes.substr(0, n)));
    }
  }
}

std::optional<vx::db::Value> ReadParametrValue(const Image& image, int offset, int typeValue, int sizeValue) {
  const int width = FieldWidth(typeValue, sizeValue);
  if (width == 0 && !IsText(typeValue)) return vx::db::Value{};
  if (!Inside(image.size(), offset, width)) return std::nullopt;
  const auto* at = image.data() + offset;
  switch (typeValue) {
    case kind::Byte:
    case kind::Switch: return vx::db::Value(static_cast<int>(at[0]));
    // The cast to int16 sign-extends, so bytes FE FF read as -2.
    case kind::Int16: return vx::db::Value(static_cast<int>(static_cast<std::int16_t>(at[0] | (at[1] << 8))));
    case kind::Int32:
    case kind::ListInt32: {
      std::uint32_t u = 0;
      for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(at[k]) << (8 * k);
      return vx::db::Value(static_cast<int>(static_cast<std::int32_t>(u)));
    }
    case kind::DigitText: {
      std::string s;
      for (int k = 0; k < width; ++k)
        if ((at[k] >= '0' && at[k] <= '9') || at[k] == '.') s.push_back(static_cast<char>(at[k]));
      return vx::db::Value(s);
    }
    // Kinds 1 and 8 return all width bytes, trailing zeros included.
    default: {
      const std::string raw(reinterpret_cast<const char*>(at), static_cast<std::size_t>(width));
      return vx::db::Value(vx::text::Cp1251ToUtf8(raw));
    }
  }
}

}  // namespace vx::model
