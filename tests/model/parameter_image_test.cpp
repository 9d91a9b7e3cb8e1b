// The packed-parameter image: offsets and lengths from the Parametr rows,
// the value encodings of every kind, and the rows the program ships.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/data_files.h"
#include "model/parameter_image.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::model {
namespace {

using vx::db::Database;
using vx::db::Value;

// Each test gets a fresh database in a temporary directory, holding only the Parametr table and
// four rows, so offsets come from these rows alone.
class ParametrLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = Database::Create(dir_.filePath("meta.qdx").toStdString());
    // Only the four columns the layout functions read are created; TypeValue is 2 for every row,
    // so each row is sized by its SizeValue.
    db_.Execute("CREATE TABLE Parametr (ParametrID Long, ClassID Long, SizeValue Short, TypeValue Long)");
    // Class 90: sizes 4, 1, 15 in ascending ParametrID, inserted out of
    // order; class 91 has a lower identifier and must not move them.
    for (auto [id, cls, size] : {std::tuple{9003, 90, 15}, {9001, 90, 4}, {9000, 91, 7}, {9002, 90, 1}})
      db_.Execute("INSERT INTO Parametr (ParametrID, ClassID, SizeValue, TypeValue) VALUES (?,?,?,2)", {id, cls, size});
  }
  // Declared before db_, so the database member is destroyed before the directory and its file are
  // removed.
  QTemporaryDir dir_;
  Database db_;
};

// Class 90 in ParametrID order has sizes 4 (9001), 1 (9002) and 15 (9003), so the offsets run 0,
// 4, 5 and the class image is 4 + 1 + 15 = 20 bytes.
TEST_F(ParametrLayout, OffsetsFollowAscendingIdentifiersWithinTheClass) {
  EXPECT_EQ(GetParametrOffset(db_, 9001), 0);
  EXPECT_EQ(GetParametrOffset(db_, 9002), 4);
  EXPECT_EQ(GetParametrOffset(db_, 9003), 5);
  // 9000 is lower than every class 90 identifier but belongs to class 91, so it neither shifts
  // class 90 nor gets an offset past zero.
  EXPECT_EQ(GetParametrOffset(db_, 9000), 0);   // first of its own class
  EXPECT_EQ(GetParametrOffset(db_, 12345), 0);  // no such row
  EXPECT_EQ(ClassImageSize(db_, 90), 20);
  // A class without rows has an empty image.
  EXPECT_EQ(ClassImageSize(db_, 92), 0);
  EXPECT_EQ(NewClassImage(db_, 90), Image(20, 0));
}

// One round trip: value is what is written, bytes the field it must leave, readBack what reading
// the field gives, which may differ from value (text "17" comes back as the number 17, a switch of
// 7 as 1).
struct Encoding {
  const char* name;
  int typeValue;
  int sizeValue;
  Value value;
  std::vector<std::uint8_t> bytes;  // the field as written
  Value readBack;
};

class Encodings : public ::testing::TestWithParam<Encoding> {};

TEST_P(Encodings, WriteTheFieldAndReadItBack) {
  // The field sits at offset 2 with 0xAA markers on either side, so the checks below also catch a
  // write that spills past its field.
  const Encoding& e = GetParam();
  // The field at offset 2 of an image with a marker byte on either side.
  Image image(2 + e.bytes.size() + 2, 0xAA);
  WriteParametrValue(image, 2, e.typeValue, e.sizeValue, e.value);
  // The two leading and two trailing marker bytes are cut off, leaving exactly the field.
  EXPECT_EQ(Image(image.begin() + 2, image.end() - 2), e.bytes);
  EXPECT_EQ(image[1], 0xAA);
  EXPECT_EQ(image[image.size() - 2], 0xAA);
  EXPECT_EQ(ReadParametrValue(image, 2, e.typeValue, e.sizeValue), std::optional<Value>(e.readBack));
}

// Fills a field with zeros up to its size, as a text shorter than its field is stored.
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> head, std::size_t size) {
  head.resize(size, 0);
  return head;
}

// Named by Encoding::name so a failing case shows which kind it was; numbers are little-endian, as
// Int32 300 = 0x012C gives 2C 01 00 00 and Int16 -2 gives FE FF.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Encodings,
    ::testing::Values(
        Encoding{"Byte", kind::Byte, 1, Value(200), {200}, Value(200)},
        Encoding{"ByteFromText", kind::Byte, 1, Value("17"), {17}, Value(17)},
        Encoding{"ByteRoundsHalfToEven", kind::Byte, 1, Value(2.5), {2}, Value(2)},
        Encoding{"SwitchOn", kind::Switch, 1, Value(7), {1}, Value(1)},
        Encoding{"SwitchOff", kind::Switch, 1, Value(0), {0}, Value(0)},
        Encoding{"Int16Negative", kind::Int16, 2, Value(-2), {0xFE, 0xFF}, Value(-2)},
        Encoding{"Int32", kind::Int32, 4, Value(300), {0x2C, 0x01, 0, 0}, Value(300)},
        Encoding{"ListInt32Negative", kind::ListInt32, 4, Value(-1), {0xFF, 0xFF, 0xFF, 0xFF}, Value(-1)},
        Encoding{"TextKeepsItsZeroBytes", kind::Text, 15, Value("12"), Padded({'1', '2'}, 15),
                 Value(std::string("12") + std::string(13, '\0'))},
        Encoding{"Text8", kind::Text8, 3, Value("ab"), {'a', 'b', 0}, Value(std::string("ab\0", 3))},
        Encoding{"DigitTextDropsZeros", kind::DigitText, 15, Value("12"), Padded({'1', '2'}, 15), Value("12")},
        Encoding{"DigitTextDropsOtherCharacters", kind::DigitText, 8, Value("1 2.3"),
                 Padded({'1', ' ', '2', '.', '3'}, 8), Value("12.3")},
        Encoding{
            "CyrillicInCodePage1251", kind::Text, 3, Value("Яд"), {0xDF, 0xE4, 0}, Value(std::string("Яд") + '\0')},
        Encoding{"NullTextLeavesTheFieldZero", kind::Text, 4, Value(), {0, 0, 0, 0}, Value(std::string(4, '\0'))},
        Encoding{"LongTextIsCutAtTheField", kind::Text, 3, Value("12345"), {'1', '2', '3'}, Value("123")}),
    [](const auto& info) { return std::string(info.param.name); });

// Each bad value must throw a DbError with its own number before any byte of the field is written.
TEST(EncodingFailures, LeaveTheImageUnchanged) {
  struct Case {
    int typeValue;
    Value value;
    int error;
  };
  // 256 and -1 fall outside a byte, 32768 is one past the largest Int16, and 4294967296.0 is 2^32,
  // one past what 32 bits hold.
  for (const Case& c :
       {Case{kind::Byte, Value(256), vx::db::err::Overflow}, Case{kind::Byte, Value(-1), vx::db::err::Overflow},
        Case{kind::Byte, Value(), vx::db::err::InvalidUseOfNull},
        Case{kind::Switch, Value("да"), vx::db::err::TypeMismatch},
        Case{kind::Int16, Value(32768), vx::db::err::Overflow},
        Case{kind::Int32, Value(4294967296.0), vx::db::err::Overflow}}) {
    Image image(4, 0x55);
    try {
      // The field size is 4 for every case, whatever the kind.
      WriteParametrValue(image, 0, c.typeValue, 4, c.value);
      // Reached only when the write did not throw.
      ADD_FAILURE() << "kind " << c.typeValue << " took " << c.value.ToText();
    } catch (const vx::db::DbError& e) {
      EXPECT_EQ(e.Number(), c.error) << "kind " << c.typeValue;
    }
    EXPECT_EQ(image, Image(4, 0x55));
  }
}

// A three-byte image: an Int16 at offset 2 would need bytes 2 and 3, one past the end.
TEST(FieldsOutsideTheImage, AreNeitherWrittenNorRead) {
  Image image(3, 0);
  EXPECT_THROW(WriteParametrValue(image, 2, kind::Int16, 2, Value(1)), vx::db::DbError);
  EXPECT_EQ(image, Image(3, 0));
  // A field that does not fit reads as no value rather than as a partial one.
  EXPECT_EQ(ReadParametrValue(image, 2, kind::Int16, 2), std::nullopt);
  EXPECT_EQ(ReadParametrValue(image, 1, kind::Text, 15), std::nullopt);
  // A one-byte field at the last offset fits and reads back its zero.
  EXPECT_EQ(ReadParametrValue(image, 2, kind::Byte, 1), std::optional<Value>(Value(0)));
  // A kind the engine does not interpret is neither written nor read.
  EXPECT_EQ(WriteParametrValue(image, 0, kind::Opaque, 2, Value(9)), Value());
  EXPECT_EQ(image, Image(3, 0));
}

// The Parametr rows of the shipped front end.
class ShippedParametr : public ::testing::Test {
 protected:
  // The shipped LocalBase.qdx is opened through the fixture helpers, so these tests check the rows
  // the program ships rather than made-up ones.
  void SetUp() override {
    db_ = Database::Open(vx::fixtures::ShippedFile("LocalBase.qdx"), false, true, vx::fixtures::ShippedConnect());
  }
  Database db_;
};

TEST_F(ShippedParametr, ClassImagesHaveTheLengthsOfTheStoredData) {
  // The 34 bytes are the length of a stored panel's data at schema version 210.
  EXPECT_EQ(ClassImageSize(db_, 2), 34);  // a panel's ДАННЫЕ at schema version 210
  for (int cls : {4, 5, 7}) EXPECT_GT(ClassImageSize(db_, cls), 0) << cls;
}

TEST_F(ShippedParametr, TheImportedSettingsAreOneByteFieldsOfTheirClass) {
  struct Row {
    int id;
    int cls;
  };
  std::vector<int> panelOffsets;
  for (const Row& r : {Row{8, 2},
                       {9, 2},
                       {10, 2},
                       {12, 2},
                       {13, 2},
                       {14, 2},
                       {17, 2},
                       {400, 4},
                       {401, 4},
                       {405, 4},
                       {406, 4},
                       {410, 4},
                       {509, 5}}) {
    auto rs = db_.OpenRecordset("SELECT ClassID, SizeValue, TypeValue FROM Parametr WHERE ParametrID=?", {r.id});
    ASSERT_FALSE(rs.Eof()) << r.id;
    EXPECT_EQ(rs["ClassID"].ToLong(), r.cls) << r.id;
    EXPECT_EQ(rs["SizeValue"].ToLong(), 1) << r.id;
    EXPECT_EQ(FieldWidth(rs["TypeValue"].ToLong(), 1), 1) << r.id;
    // The offset of a one-byte field must be below the class size for the byte to lie inside the
    // class image.
    EXPECT_LT(GetParametrOffset(db_, r.id), ClassImageSize(db_, r.cls)) << r.id;
  }
}

TEST_F(ShippedParametr, NumericKindsAreAsWideAsTheirSizeAndTextsTake15) {
  auto rs = db_.OpenRecordset("SELECT ParametrID, SizeValue, TypeValue FROM Parametr");
  for (; !rs.Eof(); rs.MoveNext()) {
    const int type = rs["TypeValue"].ToLong();
    const int size = rs["SizeValue"].ToLong();
    // Every text kind must be 15 bytes wide; other kinds must be exactly as wide as SizeValue, and
    // kinds with a width of 0 are skipped.
    if (type == kind::Text || type == kind::Text8 || type == kind::DigitText) {
      EXPECT_EQ(size, 15) << rs["ParametrID"].ToLong();
    } else if (FieldWidth(type, size) != 0) {
      EXPECT_EQ(FieldWidth(type, size), size) << rs["ParametrID"].ToLong();
    }
  }
}

}  // namespace
}  // namespace vx::model
