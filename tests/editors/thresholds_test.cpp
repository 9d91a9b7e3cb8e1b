// The rules that tie a temperature sensor's ten values together.
#include <gtest/gtest.h>

#include "editors/thresholds.h"

namespace vx::editors {
namespace {

ThresholdValues Stored(std::initializer_list<std::pair<int, int>> set) {
  ThresholdValues v{};
  for (auto [i, value] : set) v[static_cast<size_t>(i)] = value;
  return v;
}

TEST(ThresholdScale, TextsAndDefaults) {
  EXPECT_EQ(TemperatureText(218), "-55 *C");
  EXPECT_EQ(TemperatureText(273), "0 *C");
  EXPECT_EQ(TemperatureText(398), "125 *C");
  ThresholdModel m;
  m.Load(ThresholdValues{});  // a new sensor
  EXPECT_EQ(m.Value(Value1), 273);
  EXPECT_EQ(m.Value(Value2), 293);
  EXPECT_EQ(m.Position(Value1), temperature::kDefaultPosition1);
  EXPECT_EQ(m.Position(Value2), temperature::kDefaultPosition2);
  EXPECT_EQ(m.Choices(Value1).size(), 181u);
  for (int list : {EventUp1, EventDown1, EventUp2, EventDown2}) EXPECT_EQ(m.Position(list), 0);
  EXPECT_EQ(m.Choices(RelayUp1), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ThresholdEventText(24), "Внимание");
  EXPECT_EQ(RelayActionText(2), "Включение");
}

TEST(ThresholdModelRules, TheThresholdsNeverCross) {
  struct Case {
    int list, kelvin;    // the choice
    int value1, value2;  // afterwards
  };
  const Case cases[] = {
      {Value1, 300, 292, 293},  // at or above threshold 2: 1 K below it
      {Value1, 293, 292, 293}, {Value1, 250, 250, 293},
      {Value2, 273, 273, 274},  // at or below threshold 1: 1 K above it
      {Value2, 220, 273, 274}, {Value2, 398, 273, 398},
  };
  for (const Case& c : cases) {
    ThresholdModel m;
    m.Load(ThresholdValues{});
    m.Choose(c.list, c.kelvin - temperature::kLowestKelvin);
    EXPECT_EQ(m.Value(Value1), c.value1) << c.list << " " << c.kelvin;
    EXPECT_EQ(m.Value(Value2), c.value2) << c.list << " " << c.kelvin;
  }
  // Stored values that cross, or lie off the scale, are made sound.
  ThresholdModel m;
  m.Load(Stored({{Value1, 398}, {Value2, 300}, {RelayUp1, 7}, {EventUp2, 5}}));
  EXPECT_EQ(m.Value(Value1), 397);
  EXPECT_EQ(m.Value(Value2), 398);
  EXPECT_EQ(m.Value(RelayUp1), 0);
  EXPECT_EQ(m.Value(EventUp2), 0);
  m.Load(Stored({{Value1, 100}, {Value2, 500}}));
  EXPECT_EQ(m.Value(Value1), 273);
  EXPECT_EQ(m.Value(Value2), 293);
}

TEST(ThresholdModelRules, TheTwoMiddleBandEventsAgree) {
  ThresholdModel m;
  m.Load(ThresholdValues{});
  m.Choose(EventUp1, 2);  // "Внимание"
  EXPECT_EQ(m.Value(EventUp1), 24);
  EXPECT_EQ(m.Choices(EventDown2), (std::vector<int>{0, 24}));
  m.Choose(EventDown2, 1);
  EXPECT_EQ(m.Value(EventDown2), 24);
  m.Choose(EventUp1, 0);  // none again: all four back, the choice kept
  EXPECT_EQ(m.Choices(EventDown2), (std::vector<int>{0, 73, 24, 72}));
  EXPECT_EQ(m.Value(EventDown2), 24);
  EXPECT_EQ(m.Position(EventDown2), 2);
  EXPECT_EQ(m.Choices(EventUp1), (std::vector<int>{0, 24}));
  // The other side now offers only none and the partner's event.
  m.Choose(EventUp1, 5);
  EXPECT_EQ(m.Value(EventUp1), 24);
  // Stored as two different events, the rise above threshold 1 gives way.
  m.Load(Stored({{EventUp1, 73}, {EventDown2, 72}}));
  EXPECT_EQ(m.Value(EventUp1), 0);
  EXPECT_EQ(m.Value(EventDown2), 72);
  EXPECT_EQ(m.Choices(EventUp1), (std::vector<int>{0, 72}));
  // Other lists are never restricted.
  EXPECT_EQ(m.Choices(EventDown1).size(), 4u);
  EXPECT_EQ(m.Choices(EventUp2).size(), 4u);
}

TEST(ThresholdModelRules, TheBarShowsEachBandsStateInItsWidth) {
  struct Case {
    ThresholdValues v;
    std::array<std::uint32_t, 3> colours;
  };
  const std::uint32_t grey = 0xC8C8C8, green = 0x00FF00, yellow = 0xFFFF00, red = 0xFF6464;
  const Case cases[] = {
      {Stored({}), {grey, grey, grey}},
      // Attention on rising above 1, nothing on rising above 2: middle and high yellow.
      {Stored({{EventUp1, 24}}), {grey, yellow, yellow}},
      {Stored({{EventUp1, 24}, {EventUp2, 72}, {EventDown1, 73}}), {green, yellow, red}},
      // Falling into the middle sends the event; falling further sends nothing.
      {Stored({{EventDown2, 73}}), {green, green, grey}},
  };
  for (const Case& c : cases) {
    ThresholdModel m;
    m.Load(c.v);
    EXPECT_EQ(m.BandColours(), c.colours);
  }
  ThresholdModel m;
  m.Load(Stored({{Value1, 218}, {Value2, 398}}));
  auto b = m.BandLayout(1800);
  EXPECT_DOUBLE_EQ(b[0].width, 0);
  EXPECT_DOUBLE_EQ(b[2].width, 0);
  EXPECT_DOUBLE_EQ(b[1].width, 1800);
  m.Load(Stored({{Value1, 263}, {Value2, 353}}));
  b = m.BandLayout(1800);
  EXPECT_DOUBLE_EQ(b[0].width, 450);
  EXPECT_DOUBLE_EQ(b[1].left, 450);
  EXPECT_DOUBLE_EQ(b[2].width, 450);
  EXPECT_DOUBLE_EQ(b[2].left, 1350);
  EXPECT_DOUBLE_EQ(b[1].width, 900);
}

}  // namespace
}  // namespace vx::editors
