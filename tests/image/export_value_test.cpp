// The values of an image: every conversion code and every form of source.
#include <gtest/gtest.h>

#include <optional>

#include "image/export_value.h"
#include "image/image_fixture.h"
#include "platform/db/error.h"

namespace vx::image {
namespace {

using db::Value;
using testing::ImageDbTest;

// One row of the conversion table. `code` picks the conversion and `position` is the first byte
// written. An empty `expected` means WriteConverted must throw DbError and leave the image exactly
// as it was.
struct ConversionCase {
  const char* name;
  int code;
  Value value;
  std::int32_t position;
  std::optional<Image> expected;  // the image after; nothing: the write fails and changes nothing
};

TEST(Conversions, WriteEachCodeAsTheTableSays) {
  // Every byte starts as 0xAA, so a byte that a write touches stands out from the untouched ones.
  // With six bytes, the end checks are sharp: code 4 at position 2 fills bytes 2..5, but at
  // position 3 it would need byte 6 and fails.
  const Image before{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  const std::vector<ConversionCase> cases = {
      {"code 1: trimmed text, neither padded nor cut", 1, Value("  MD  "), 1,
       Image{0xAA, 0x4D, 0x44, 0xAA, 0xAA, 0xAA}},
      {"code 1: Cyrillic in code page 1251", 1, Value("Щ"), 0, Image{0xD9, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 1: an empty text writes nothing", 1, Value("   "), 0, before},
      {"code 1: Null fails", 1, Value(), 0, std::nullopt},
      {"code 1: past the end fails", 1, Value("ABC"), 4, std::nullopt},
      {"code 2: a byte", 2, Value(255), 5, Image{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFF}},
      {"code 2: Null as 1", 2, Value(), 0, Image{0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 2: a half rounds to even", 2, Value(2.5), 0, Image{0x02, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 2: numeric text", 2, Value(" 17 "), 0, Image{0x11, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 2: -1 (True) fails", 2, Value(-1), 0, std::nullopt},
      {"code 2: 256 fails", 2, Value(256), 0, std::nullopt},
      {"code 2: bad text fails", 2, Value("abc"), 0, std::nullopt},
      {"code 2: past the end fails", 2, Value(1), 6, std::nullopt},
      {"code 3: 12 little-endian", 3, Value(12), 0, Image{0x0C, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 3: -32768", 3, Value(-32768), 0, Image{0x00, 0x80, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 3: Null as 1", 3, Value(), 0, Image{0x01, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 3: 32768 fails", 3, Value(32768), 0, std::nullopt},
      {"code 3: one byte short fails", 3, Value(1), 5, std::nullopt},
      {"code 4: -1", 4, Value(-1), 0, Image{0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA}},
      {"code 4: Null as 1", 4, Value(), 2, Image{0xAA, 0xAA, 0x01, 0x00, 0x00, 0x00}},
      {"code 4: past the end fails", 4, Value(1), 3, std::nullopt},
      {"code 5: -7 as 7", 5, Value(-7), 0, Image{0x07, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 5: Null as 1", 5, Value(), 0, Image{0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 5: 300 fails", 5, Value(300), 0, std::nullopt},
      {"code 5: -300 fails", 5, Value(-300), 0, std::nullopt},
      {"code 6: a", 6, Value("a"), 0, Image{0x0A, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 6: 1F", 6, Value(" 1F "), 0, Image{0x1F, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 6: three digits write nothing", 6, Value("1F0"), 0, before},
      {"code 6: G1 is no hex: 0", 6, Value("G1"), 0, Image{0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 6: decimal 10 read as hex", 6, Value(10), 0, Image{0x10, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 6: Null fails", 6, Value(), 0, std::nullopt},
      {"code 8: 0 inverted", 8, Value(0), 0, Image{0xFF, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 8: 0x0F inverted", 8, Value(15), 0, Image{0xF0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"code 8: Null fails", 8, Value(), 0, std::nullopt},
      {"code 9: nothing", 9, Value(5), 0, before},
      {"code 10: Null as 0", 10, Value(), 1, Image{0xAA, 0x00, 0x00, 0x00, 0x00, 0xAA}},
      {"code 10: 0x01020304", 10, Value(16909060), 0, Image{0x04, 0x03, 0x02, 0x01, 0xAA, 0xAA}},
      {"a code that matches none: nothing", 11, Value(5), 0, before},
  };
  // Each case starts from a fresh copy of `before`, so a write from an earlier case cannot show up
  // in a later one.
  for (const ConversionCase& c : cases) {
    Image image = before;
    if (c.expected) {
      EXPECT_NO_THROW(WriteConverted(image, c.position, c.code, c.value)) << c.name;
      EXPECT_EQ(image, *c.expected) << c.name;
    } else {
      // A failing write must also leave no partial bytes behind. For example, code 3 at position 5
      // has room for its low byte but must not write it.
      EXPECT_THROW(WriteConverted(image, c.position, c.code, c.value), db::DbError) << c.name;
      EXPECT_EQ(image, before) << c.name << ": a failed write changes nothing";
    }
  }
}

// The cases show that CheckByte sums the bytes from its second to its third argument inclusive,
// leaves out the byte at the fourth argument (-1 leaves none out) and gives 255 minus the sum
// modulo 256.
TEST(Conversions, CheckByteLeavesItsOwnByteOut) {
  // The bytes 0..3 are summed without index 3 (77): 1+2+3 = 6, and 255-6 = 249.
  EXPECT_EQ(CheckByte(Image{1, 2, 3, 77}, 0, 3, 3), 249);  // 255 - 6
  // 200+100 = 300, and 300 mod 256 = 44, so the result is 211.
  EXPECT_EQ(CheckByte(Image{200, 100}, 0, 1, -1), 255 - (300 % 256));
  EXPECT_EQ(CheckByte(Image{1, 2}, 1, 0, -1), 255);  // an empty range
  // A range that ends past the image throws rather than reading beyond it.
  EXPECT_THROW(CheckByte(Image{1, 2}, 0, 2, -1), db::DbError);
}

// The cases fix how sources are told apart. Trimmed numeric text, exponent form included, is a
// Number. "1x" and the empty text fall through to Query. A SELECT that holds parameter items is
// QueryWithItems. A lowercase "select" before an item, or a trailing condition, still leaves a
// ParameterItem.
TEST(Sources, AreToldApartInOrder) {
  struct Case {
    const char* source;
    SourceKind kind;
  };
  for (const Case& c : {Case{"12", SourceKind::Number}, Case{" -7 ", SourceKind::Number},
                        Case{"2.5", SourceKind::Number}, Case{"1e3", SourceKind::Number},
                        Case{"SELECT 1", SourceKind::Query}, Case{"1x", SourceKind::Query}, Case{"", SourceKind::Query},
                        Case{"SELECT GetParametr002002, КОД_ПРИБОРА FROM ПРИБОР", SourceKind::QueryWithItems},
                        Case{"GetParametr002002", SourceKind::ParameterItem},
                        Case{"GetParametr002002 AND ЗОНА.НОМЕР_ЗОНЫ=3", SourceKind::ParameterItem},
                        Case{"select GetParametr002002", SourceKind::ParameterItem}})
    EXPECT_EQ(ClassifySource(c.source), c.kind) << c.source;
}

// Panel 8 of type 8 carries parameter 2 = 30 and 12 = 1. Zones 8001 (number 1) and 8002 (number 2)
// lie in partition 801 and both have parameter 400 = 3. Their parameter 401 is 2 and 1, so a test
// can tell which zone's record was read.
class SourceValues : public ImageDbTest {
 protected:
  void SetUp() override {
    ImageDbTest::SetUp();
    Panel(8, 8, 0, 0, {{2, 30}, {12, 1}});
    Partition(801, 8, 1);
    Zone(8001, 8, 1, 1, 801, false, {{400, 3}, {401, 2}});
    Zone(8002, 8, 2, 1, 801, false, {{400, 3}, {401, 1}});
    // The cases' `?0200` and their parameter items of the panel resolve through this selected
    // panel.
    auto& sel = core::Shared().CurrentSelection;
    sel(model::sel::Code, model::cls::Panel) = 8;
    sel(model::sel::Type, model::cls::Panel) = 8;
  }
  // Selects a zone with type 1, so items of the zone class read that zone's record.
  void SelectZone(int code) {
    core::Shared().CurrentSelection(model::sel::Code, model::cls::Zone) = code;
    core::Shared().CurrentSelection(model::sel::Type, model::cls::Zone) = 1;
  }
};

TEST_F(SourceValues, EachFormGivesItsValue) {
  // Zone 8002 is selected, with 401 = 1. The item followed by "AND ЗОНА.НОМЕР_ЗОНЫ=1" still gives
  // 1, the selected zone's value. The SELECT form that names zone 1 gives 2 instead.
  SelectZone(8002);
  struct Case {
    const char* name;
    std::string source;
    Value value;
  };
  // "items inside expressions": zone 1 has 400 = 3 and 401 = 2, so IIF(3=3, 2*10, 0) = 20.
  const std::vector<Case> cases = {
      {"a number", "12", Value(12)},
      {"a number rounds half to even", "2.5", Value(2)},
      {"a query with the selection", "SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200", Value(8)},
      {"a query without a row gives 0", "SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=999", Value(0)},
      {"a Null column gives 0", "SELECT ДАТА_ВВОДА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200", Value(0)},
      {"a text column stays text", "SELECT 'Склад' FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200", Value("Склад")},
      {"a parameter item reads the selected panel", "GetParametr002002", Value(30)},
      {"a parameter item ignores a row condition after it", "GetParametr401004 AND ЗОНА.НОМЕР_ЗОНЫ=1", Value(1)},
      {"items read the record the query names, not the selected zone",
       "SELECT GetParametr401004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200 AND ЗОНА.НОМЕР_ЗОНЫ=1", Value(2)},
      {"items inside expressions",
       "SELECT IIF(Val(GetParametr400004)=3, Val(GetParametr401004)*10, 0), КОД_ЗОНЫ FROM ЗОНА WHERE "
       "КОД_ПРИБОРА=?0200 AND ЗОНА.НОМЕР_ЗОНЫ=1",
       Value(20)},
      {"a negative number comes as its absolute value",
       "SELECT -Val(GetParametr002002), КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200", Value(30)},
      {"a first column that is no number gives the item substituted last",
       "SELECT 'x' & GetParametr012002 & GetParametr002002, КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200",
       Value(30)},
      {"no record gives 0", "SELECT GetParametr401004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=999", Value(0)},
  };
  for (const Case& c : cases) {
    Value v;
    ASSERT_NO_THROW(v = EvaluateExportSource(c.source)) << c.name;
    // Text results are compared as text. All others are compared as 64-bit integers, so numeric
    // kinds that differ still match by value.
    if (c.value.kind() == Value::Kind::Text) {
      EXPECT_EQ(v.ToText(), c.value.ToText()) << c.name;
    } else {
      EXPECT_EQ(v.ToInt64(), c.value.ToInt64()) << c.name;
    }
  }
  // The selection is as it was after a record's parameter was read.
  EXPECT_EQ(core::Shared().CurrentSelection(model::sel::Code, model::cls::Zone), 8002);
}

TEST_F(SourceValues, AParameterOfNoSelectedRecordIsItsDefault) {
  // No zone selected: record 0, whose parameter 400 is the default, 0 for a
  // zone that is not a security zone.
  EXPECT_EQ(EvaluateExportSource("GetParametr400004").ToLong(), 0);
}

// These sources fail: an unknown column, an unknown table, an item with non-digits, an item too
// short, an item and a column with no comma between them, and a parameter number the panel type
// lacks.
TEST_F(SourceValues, BadSourcesFail) {
  for (const char* source : {"SELECT Nope FROM ПРИБОР", "SELECT * FROM НетТакой", "GetParametrABC002", "GetParametr002",
                             "SELECT GetParametr002002 КОД_ПРИБОРА FROM ПРИБОР",
                             "SELECT GetParametr999002, КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200"})
    EXPECT_THROW(EvaluateExportSource(source), db::DbError) << source;
}

// PutExportValue evaluates the source and then writes the result with the conversion code given as
// text.
TEST_F(SourceValues, PutExportValueEvaluatesAndWrites) {
  Image image(6, 0);
  // Code 3 writes 30 as two little-endian bytes, so bytes 1..2 become 30, 0.
  PutExportValue(image, 1, "3", "GetParametr002002");
  EXPECT_EQ(image, (Image{0, 30, 0, 0, 0, 0}));
  PutExportValue(image, 3, "8", "SELECT КОД_ТП FROM ПРИБОР WHERE КОД_ПРИБОРА=999");  // no row: 0, inverted
  EXPECT_EQ(image[3], 0xFF);
  // Code 7: the source's first row is the range; the byte itself is left out.
  image = Image{1, 2, 3, 0, 9, 9};
  // The row gives the range 0..3. The sum skips byte 3: 1+2+3 = 6, and 255-6 = 249.
  PutExportValue(image, 3, "7", "SELECT 0, 3 FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200");
  EXPECT_EQ(image[3], 249);
  // A code-7 source with no row has no range and throws.
  EXPECT_THROW(PutExportValue(image, 3, "7", "SELECT 0, 3 FROM ПРИБОР WHERE КОД_ПРИБОРА=999"), db::DbError);
  // Code 9 still runs its source.
  EXPECT_THROW(PutExportValue(image, 0, "9", "SELECT Nope FROM ПРИБОР"), db::DbError);
  // A code given as text with blanks matches.
  PutExportValue(image, 5, " 2 ", "7");
  EXPECT_EQ(image[5], 7);
}

}  // namespace
}  // namespace vx::image
