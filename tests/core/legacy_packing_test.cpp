// The packing of an old panel's and an old zone's family row into the new
// record's image: which byte each setting lands in, for each panel type and
// zone type, and the old values that cannot be packed.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "core/legacy_packing.h"
#include "fixtures/data_files.h"
#include "legacy_fixture.h"
#include "model/parameter_image.h"
#include "platform/db/error.h"

namespace vx::core {
namespace {

using testing::Put;
using vx::db::Database;
using vx::db::Value;
using Image = std::vector<std::uint8_t>;

// Fixture that opens the shipped front end for parameter offsets and builds a fresh legacy file in
// a temporary folder, so each test writes only the rows it needs.
class LegacyPacking : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    local_ = Database::Open(vx::fixtures::ShippedFile("LocalBase.qdx"), false, true, vx::fixtures::ShippedConnect());
    // The legacy file lives inside dir_, which is removed with the fixture.
    legacy_ = testing::MakeLegacyFile(dir_.filePath("Local.qdx").toStdString());
  }
  // The bytes of the image at the offsets of `ids`.
  std::map<int, int> Bytes(const Image& image, std::initializer_list<int> ids) {
    std::map<int, int> out;
    // image.at throws if a parameter's offset lies past the end of the image, so a too-short image
    // fails the test instead of reading stray memory.
    for (int id : ids) out[id] = image.at(static_cast<size_t>(model::GetParametrOffset(local_, id)));
    return out;
  }
  // Every byte outside the offsets of `ids` is 0.
  void ExpectOthersZero(const Image& image, std::initializer_list<int> ids) {
    // Marks the checked offsets; set.at also rejects an offset beyond the image.
    std::vector<bool> set(image.size());
    for (int id : ids) set.at(static_cast<size_t>(model::GetParametrOffset(local_, id))) = true;
    for (size_t i = 0; i < image.size(); ++i) {
      if (!set[i]) {
        EXPECT_EQ(image[i], 0) << "byte " << i;
      }
    }
  }
  // dir_ is declared first so it is built before the databases that use its path and destroyed
  // after them.
  QTemporaryDir dir_;
  Database local_;
  Database legacy_;
};

struct PanelCase {
  int newType;
  const char* table;
  // Keyed by parameter id, not by offset; Bytes maps each id to its offset through the front end.
  std::map<int, int> expected;  // parameter → byte
};

TEST_F(LegacyPacking, PanelSettingsByPanelType) {
  // ОПВ_ПЦН4 1, НЕИСП_ПЦН4 1, СИРЕНА_ВЫКЛ 1, ЗВУК_СИРЕНА 2, АВТОВОЗВРАТ 1,
  // ВНИМАНИЕ 0, ЗВУК_ПОСТ_СНЯТ 1.
  const std::vector<PanelCase> cases = {
      {8, "ПРИБОР_ВЕЛОРИТ16", {{8, 1}, {9, 1}, {10, 0}, {12, 2}, {13, 1}, {14, 1}, {17, 1}}},
      {9, "ПРИБОР_ВЕЛОРИТ24", {{8, 1}, {9, 1}, {10, 0}, {12, 2}, {13, 1}, {14, 1}, {17, 1}}},
      {10, "ПРИБОР_МЕРКАН", {{8, 0}, {9, 1}, {10, 0}, {12, 2}, {13, 1}, {14, 1}, {17, 1}}},
  };
  LegacyPacker packer(legacy_, local_);
  for (const PanelCase& c : cases) {
    // Each type gets its own row code (100 + type), so the rows in different family tables never
    // share a key.
    Put(legacy_, c.table,
        "КОД_ПРИБОРА, ОПВ_ПЦН4, НЕИСП_ПЦН4, СИРЕНА_ВЫКЛ, ЗВУК_СИРЕНА, АВТОВОЗВРАТ, ВНИМАНИЕ, ЗВУК_ПОСТ_СНЯТ",
        {100 + c.newType, 1, 1, 1, 2, 1, 0, 1});
    Image image(50, 0xEE);  // left from an earlier record: replaced whole
    // The 50 bytes of 0xEE must be discarded: the result is exactly 34 bytes, zero except at the
    // seven packed offsets.
    packer.PackPanelSettings(image, 100 + c.newType, c.newType);
    ASSERT_EQ(image.size(), 34u) << c.newType;
    EXPECT_EQ(Bytes(image, {8, 9, 10, 12, 13, 14, 17}), c.expected) << c.newType;
    ExpectOthersZero(image, {8, 9, 10, 12, 13, 14, 17});
  }
  // The inversions the other way round: СИРЕНА_ВЫКЛ 0 and ВНИМАНИЕ 1.
  Put(legacy_, "ПРИБОР_ВЕЛОРИТ16",
      "КОД_ПРИБОРА, ОПВ_ПЦН4, НЕИСП_ПЦН4, СИРЕНА_ВЫКЛ, ЗВУК_СИРЕНА, АВТОВОЗВРАТ, ВНИМАНИЕ, ЗВУК_ПОСТ_СНЯТ",
      {200, 0, 0, 0, 0, 0, 1, 0});
  Image image;
  // An empty image is passed to show that the packer sizes the image itself.
  packer.PackPanelSettings(image, 200, 8);
  EXPECT_EQ(Bytes(image, {10, 14}), (std::map<int, int>{{10, 1}, {14, 0}}));
}

struct ZoneCase {
  int oldZoneType;
  int newPanelType;
  std::map<int, int> expected;
};

TEST_F(LegacyPacking, ZoneSettingsByZoneTypeAndPanelType) {
  // ТИП_ШС 7, ТАКТИКА 5, ТИХ_ТРЕВОГА 1, ЗАДЕРЖКА 30; no output.
  const std::vector<ZoneCase> cases = {
      {1, 8, {{400, 3}, {401, 5}, {405, 1}, {406, 30}, {410, 0}}},
      {1, 9, {{400, 3}, {401, 5}, {405, 1}, {406, 30}, {410, 0}}},
      {1, 10, {{400, 7}, {401, 5}, {405, 1}, {406, 30}, {410, 0}}},
      {2, 8, {{400, 5}, {401, 0}, {405, 0}, {406, 0}, {410, 0}}},
      {2, 10, {{400, 5}, {401, 0}, {405, 0}, {406, 0}, {410, 0}}},
      {4, 9, {{400, 5}, {401, 0}, {405, 0}, {406, 0}, {410, 0}}},
  };
  LegacyPacker packer(legacy_, local_);
  // A new code per case, because two cases may write the same family table.
  int code = 1;
  for (const ZoneCase& c : cases) {
    Put(legacy_, LegacyZoneFamilyTable(c.newPanelType), "КОД_ЗОНЫ, ТИП_ШС, ТАКТИКА, ТИХ_ТРЕВОГА, ЗАДЕРЖКА",
        {code, 7, 5, 1, 30});
    Image image;
    packer.PackZoneSettings(image, code, c.oldZoneType, c.newPanelType);
    // The zone image's size comes from the front end's class definition, not from a constant in
    // the test.
    EXPECT_EQ(image.size(), static_cast<size_t>(model::ClassImageSize(local_, 4)));
    EXPECT_EQ(Bytes(image, {400, 401, 405, 406, 410}), c.expected)
        << "zone type " << c.oldZoneType << ", panel type " << c.newPanelType;
    ExpectOthersZero(image, {400, 401, 405, 406, 410});
    ++code;
  }
}

TEST_F(LegacyPacking, TheOutputNumberIsStoredLessOne) {
  Put(legacy_, "ПЦН", "КОД_ПЦН, НОМЕР_ПЦН", {51, 1});
  Put(legacy_, "ПЦН", "КОД_ПЦН, НОМЕР_ПЦН", {53, 3});
  Put(legacy_, "ПЦН", "КОД_ПЦН, НОМЕР_ПЦН", {50, 0});
  struct Case {
    int zone;
    Value output;  // the zone's КОД_ПЦН
    int expected;  // -1: the import fails
  };
  LegacyPacker packer(legacy_, local_);
  // НОМЕР_ПЦН 1 packs to 0 and 3 to 2. A КОД_ПЦН with no ПЦН row (99) or a null one packs to 0.
  // НОМЕР_ПЦН 0 would pack to −1, and the packer throws DbError instead.
  for (const Case& c : {Case{1, Value(51), 0}, Case{2, Value(53), 2}, Case{3, Value(99), 0}, Case{4, Value(), 0},
                        Case{5, Value(50), -1}}) {
    Put(legacy_, "ЗОНА", "КОД_ЗОНЫ, КОД_ПЦН", {c.zone, c.output});
    // All family values are zero, so only the output byte varies between cases.
    Put(legacy_, "ЗОНА_ВЕЛОРИТ16", "КОД_ЗОНЫ, ТИП_ШС, ТАКТИКА, ТИХ_ТРЕВОГА, ЗАДЕРЖКА", {c.zone, 0, 0, 0, 0});
    Image image;
    if (c.expected < 0) {
      EXPECT_THROW(packer.PackZoneSettings(image, c.zone, 1, 8), vx::db::DbError) << c.zone;
      continue;
    }
    packer.PackZoneSettings(image, c.zone, 1, 8);
    EXPECT_EQ(Bytes(image, {410}).at(410), c.expected) << c.zone;
  }
}

TEST_F(LegacyPacking, ValuesThatAreNoByteAndMissingRowsFail) {
  LegacyPacker packer(legacy_, local_);
  struct Case {
    Value value;  // НЕИСП_ПЦН4 of the panel / ТАКТИКА of the zone
    int error;
  };
  int code = 1;
  // 256 and −1 fall outside 0..255 and report Overflow; null reports InvalidUseOfNull. The same
  // value goes into a panel field and a zone field.
  for (const Case& c : {Case{Value(256), vx::db::err::Overflow}, Case{Value(-1), vx::db::err::Overflow},
                        Case{Value(), vx::db::err::InvalidUseOfNull}}) {
    Put(legacy_, "ПРИБОР_ВЕЛОРИТ24",
        "КОД_ПРИБОРА, ОПВ_ПЦН4, НЕИСП_ПЦН4, СИРЕНА_ВЫКЛ, ЗВУК_СИРЕНА, АВТОВОЗВРАТ, ВНИМАНИЕ, ЗВУК_ПОСТ_СНЯТ",
        {code, 0, c.value, 0, 0, 0, 0, 0});
    Put(legacy_, "ЗОНА_МЕРКАН", "КОД_ЗОНЫ, ТИП_ШС, ТАКТИКА, ТИХ_ТРЕВОГА, ЗАДЕРЖКА", {code, 0, c.value, 0, 0});
    // Each image starts as the single byte 9, so any partial write would be visible after the
    // throw.
    Image panel{9}, zone{9};
    try {
      packer.PackPanelSettings(panel, code, 9);
      ADD_FAILURE() << "panel took " << c.value.ToText();
    } catch (const vx::db::DbError& e) {
      EXPECT_EQ(e.Number(), c.error);
    }
    try {
      packer.PackZoneSettings(zone, code, 2, 10);
      ADD_FAILURE() << "zone took " << c.value.ToText();
    } catch (const vx::db::DbError& e) {
      EXPECT_EQ(e.Number(), c.error);
    }
    // A failed pack leaves the caller's image exactly as it was passed in.
    EXPECT_EQ(panel, Image{9});  // an unfinished image is not handed back
    EXPECT_EQ(zone, Image{9});
    ++code;
  }
  // No family row: no current record.
  Image image;
  try {
    // Code 999 has no family row in either table, so the lookup reports NoCurrentRecord for panels
    // and zones alike.
    packer.PackPanelSettings(image, 999, 10);
    ADD_FAILURE();
  } catch (const vx::db::DbError& e) {
    EXPECT_EQ(e.Number(), vx::db::err::NoCurrentRecord);
  }
  try {
    packer.PackZoneSettings(image, 999, 1, 8);
    ADD_FAILURE();
  } catch (const vx::db::DbError& e) {
    EXPECT_EQ(e.Number(), vx::db::err::NoCurrentRecord);
  }
}

}  // namespace
}  // namespace vx::core
