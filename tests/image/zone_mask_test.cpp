// The zone mask of a key's record (vx_zone_mask): each zone's bit once,
// however many zones share its number; a byte whose zones, counted with
// their repeats, sum past 255 gives a value no 32-bit conversion takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/export_value.h"
#include "image/image_fixture.h"
#include "image/zone_mask.h"
#include "platform/db/error.h"

namespace vx::image {
namespace {

using db::Value;

struct Case {
  const char* name;
  std::vector<int> zones;
  std::int64_t mask;
};

const std::vector<Case> kCases = {
    {"no zone", {}, 0},
    {"zone 1", {1}, 0x01},
    {"zones 1 to 8", {1, 2, 3, 4, 5, 6, 7, 8}, 0xFF},
    {"the first and last zone of each byte", {1, 8, 9, 16, 17, 24}, 0x818181},
    {"zone 3 twice", {3, 3}, 0x04},
    {"zones 1 to 3 and zone 3 again (the byte's sum 11)", {1, 2, 3, 3}, 0x07},
    {"zones 1 and 9, each twice", {1, 1, 9, 9}, 0x0101},
    {"zones 1 to 8 and zone 8 again (383)", {1, 2, 3, 4, 5, 6, 7, 8, 8}, kUnwritableMask},
    {"zone 8 twice (256)", {8, 8}, kUnwritableMask},
    {"zone 7 twice and zone 8 (256)", {7, 7, 8}, kUnwritableMask},
    {"zone 16 twice", {16, 16}, kUnwritableMask},
    {"zone 24 twice", {24, 24}, kUnwritableMask},
    {"zone 9 three times, zone 24 once", {9, 9, 9, 24}, 0x800100},
};

TEST(ZoneMask, EachZoneSetsItsBitOnceAndAByteSummedPast255IsRefused) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ZoneMaskSum sum{};
    for (int n : c.zones) sum.Add(n);
    EXPECT_EQ(sum.Result(), c.mask);
    EXPECT_EQ(sum.Any(), !c.zones.empty());
  }
}

class ZoneMaskQuery : public testing::ImageDbTest {
 protected:
  // vx_zone_mask over the zone numbers of panel 8 (a zone for each).
  std::optional<Value> MaskOf(const std::vector<std::optional<double>>& numbers) {
    Exec("DELETE FROM ЗОНА WHERE КОД_ПРИБОРА=8");
    int code = 8000;
    for (const auto& n : numbers) {
      Zone(++code, 8, 1, 1, 0, false);
      Exec("UPDATE ЗОНА SET НОМЕР_ЗОНЫ=? WHERE КОД_ЗОНЫ=?", {n ? Value(*n) : Value(), Value(code)});
    }
    refusal_.clear();
    try {
      return EvaluateExportSource("SELECT vx_zone_mask(НОМЕР_ЗОНЫ) FROM ЗОНА WHERE КОД_ПРИБОРА=8");
    } catch (const db::DbError& e) {
      refusal_ = std::to_string(e.Number()) + " " + e.Description();
      return std::nullopt;
    }
  }
  std::string refusal_;  // of the last MaskOf: the error's number and text
};

// The aggregate gives what the mask gives; it skips an empty number, gives
// Null over no zone (read as 0) and fails on a number that is no zone's.
TEST_F(ZoneMaskQuery, TheAggregateReadsTheZonesOfAQuery) {
  Panel(8, 8);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::optional<double>> numbers(c.zones.begin(), c.zones.end());
    const auto mask = MaskOf(numbers);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->ToInt64(), c.mask);
  }
  const auto skipped = MaskOf({3, std::nullopt, 5});
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->ToInt64(), 0x14);
  const auto none = MaskOf({std::nullopt});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->ToInt64(), 0);
  // The refusal names the zone by its number, in its own words.
  const std::pair<double, const char*> refused[] = {{0.0, "0"}, {25.0, "25"}, {2.5, "2.5"}, {-3.0, "-3"}};
  for (const auto& [bad, named] : refused) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(MaskOf({1, bad}));
    EXPECT_EQ(refusal_,
              std::string("5 зона ") + named + ": номер зоны в маске ключа должен быть целым числом от 1 до 24");
  }
}

}  // namespace
}  // namespace vx::image
