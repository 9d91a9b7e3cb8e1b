#pragma once
// Packed parameters: the ParameterBlob image that panels, zones, outputs and
// keys keep in their column ДАННЫЕ, laid out by the metadata table Parametr.
// The fields of a class follow one another in ascending ParametrID with no
// header or separator; a field starts at the sum of the SizeValue of the
// class's rows with a smaller ParametrID, and an image is as long as the sum
// of SizeValue over all rows of the class.
//
// The encodings of the kinds (TypeValue), little-endian throughout, texts one
// byte per character in code page 1251:
//   1, 8  text of SizeValue bytes, zero-padded; read back whole (zeros too)
//   7     text of digits and dots: written as 1; read back as only its
//         characters "0"-"9" and "."
//   2     unsigned byte
//   5     switch: one byte, 1 when the value is not 0
//   3     signed 16-bit integer
//   4, 9  signed 32-bit integer
//   6 and any other: not interpreted, never written or read
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/value.h"

namespace vx::model {

namespace kind {
inline constexpr int Text = 1;
inline constexpr int Byte = 2;
inline constexpr int Int16 = 3;
inline constexpr int Int32 = 4;
inline constexpr int Switch = 5;
inline constexpr int Opaque = 6;
inline constexpr int DigitText = 7;
inline constexpr int Text8 = 8;
inline constexpr int ListInt32 = 9;
}  // namespace kind

using Image = std::vector<std::uint8_t>;

// The parameter of an output (class 5) that names, by its КОД_РАЗДЕЛА, the
// partition that starts the output's relay; 0 names none.
inline constexpr std::int32_t kRelayStartPartition = 522;

// The offset of a parameter's field in its class's image, from the Parametr
// rows of `localBase` (the front end, or any database with a table
// Parametr): 0 for the first parameter of a class and for an
// identifier that no row has. Database errors reach the caller.
std::int16_t GetParametrOffset(vx::db::Database& localBase, std::int32_t parametrId);

// A parameter's field in its class's image: its offset (GetParametrOffset),
// TypeValue and SizeValue; nothing when no Parametr row describes it or
// its type or size is Null.
struct ParametrField {
  int offset = 0, typeValue = 0, sizeValue = 0;
};
std::optional<ParametrField> FindParametrField(vx::db::Database& localBase, std::int32_t parametrId);

// The length of a class's image: the sum of SizeValue over its rows (0 when
// it has none).
std::int32_t ClassImageSize(vx::db::Database& localBase, std::int32_t classId);
// A new image of a class: ClassImageSize zero bytes.
Image NewClassImage(vx::db::Database& localBase, std::int32_t classId);

// How many bytes a field of a kind takes: 1, 2 or 4 for the numeric kinds,
// SizeValue for the texts, 0 for kinds that are not interpreted.
int FieldWidth(int typeValue, int sizeValue);

// Conversions with the program's rules (a fractional number rounds half to
// even). Null raises 94, a text that is not a number 13, a value outside
// the range 6 (overflow).
std::uint8_t ToByteValue(const vx::db::Value& v);
std::int16_t ToInt16Value(const vx::db::Value& v);
std::int32_t ToInt32Value(const vx::db::Value& v);

// Writes `v` into the field at `offset` by its kind and returns the value
// the field then holds (a switch: 0 or 1). A text longer than its field is
// cut at SizeValue bytes; a Null text counts as empty. Kinds that are not
// interpreted write nothing and return Null. A value that does not convert
// raises (above) and changes no byte; a field that does not lie wholly
// inside the image raises 9 (subscript out of range) and changes nothing.
vx::db::Value WriteParametrValue(Image& image, int offset, int typeValue, int sizeValue, const vx::db::Value& v);

// The value of the field at `offset`: a whole number for the numeric kinds,
// a text for kinds 1, 7 and 8; Null for kinds that are not interpreted;
// nothing when the field does not lie wholly inside the image (no byte past
// its end is read).
std::optional<vx::db::Value> ReadParametrValue(const Image& image, int offset, int typeValue, int sizeValue);

}  // namespace vx::model
