#pragma once
// The two temperature thresholds of a panel's temperature sensor (a zone of
// type 5, always number 5): for each threshold its value in kelvin and the
// panel's reaction (relay action and event) when the temperature rises
// above it and when it falls below it. ThresholdModel holds the ten values
// of the card and the rules that tie them together; the sensor's rows
// (ЗОНА, two ПОРОГ rows) are read and written here too.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::editors {

namespace temperature {
inline constexpr int kZoneType = 5;
inline constexpr int kZoneNumber = 5;
inline constexpr int kLowestKelvin = 218;   // -55 *C
inline constexpr int kHighestKelvin = 398;  // +125 *C
inline constexpr int kScaleSize = kHighestKelvin - kLowestKelvin + 1;
inline constexpr int kDefaultPosition1 = 55;  // 0 *C
inline constexpr int kDefaultPosition2 = 75;  // 20 *C
}  // namespace temperature

// The text of a scale entry: the Celsius value and " *C".
std::string TemperatureText(int kelvin);

// Events a threshold crossing sends, in list order: 0 "Не отправлять",
// 73 "Параметр норма", 24 "Внимание", 72 "Критическое значение параметра".
inline constexpr std::array<int, 4> kThresholdEvents = {0, 73, 24, 72};
std::string ThresholdEventText(int code);
// The band colour of an event, 0xRRGGBB.
std::uint32_t ThresholdEventColour(int code);
// Relay actions, code = list position: "Нет", "Выключение", "Включение".
std::string RelayActionText(int code);

// The ten values, index 1 to 10 (0 unused); threshold n at b = 5 (n - 1):
// b+1 value (kelvin), b+2 event up, b+3 relay up, b+4 event down, b+5
// relay down.
using ThresholdValues = std::array<std::int32_t, 11>;

// Which list of the card a value is shown in; the same index.
enum ThresholdList : int {
  Value1 = 1,
  EventUp1 = 2,
  RelayUp1 = 3,
  EventDown1 = 4,
  RelayDown1 = 5,
  Value2 = 6,
  EventUp2 = 7,
  RelayUp2 = 8,
  EventDown2 = 9,
  RelayDown2 = 10,
};

class ThresholdModel {
 public:
  // Takes stored values: a value outside the scale becomes the default (0
  // *C and 20 *C), an unknown event or relay action none. The event on
  // rising above threshold 1 and the one on falling below threshold 2
  // both report the middle band: when they name two different events the
  // first becomes none.
  void Load(const ThresholdValues& stored);
  const ThresholdValues& Values() const { return v_; }
  std::int32_t Value(int list) const { return v_[static_cast<size_t>(list)]; }

  // The codes a list offers, in order (the scale's kelvin values, events or
  // relay actions) and the position of the current value.
  std::vector<int> Choices(int list) const;
  int Position(int list) const;

  // The user chose a position of a list. Threshold 1 stays at least 1 K
  // below threshold 2 and threshold 2 at least 1 K above threshold 1 (the
  // list just chosen gives way). Choosing a middle-band event restricts the
  // partner list to none and that event, keeping its choice only when it
  // is that event; choosing none gives it back all four.
  void Choose(int list, int position);

  // Colours of the three bands (below threshold 1, between, above
  // threshold 2): the colour of the event sent on entering the band; an
  // outer band whose entry sends nothing takes the colour of the middle
  // band's entry from its side.
  std::array<std::uint32_t, 3> BandColours() const;
  // Left edges and widths of the three bands on a bar `width` wide.
  struct Band {
    double left = 0, width = 0;
  };
  std::array<Band, 3> BandLayout(double width) const;

 private:
  std::vector<int> EventChoices(int list) const;
  ThresholdValues v_{};
  std::vector<int> restricted2_{kThresholdEvents.begin(), kThresholdEvents.end()};
  std::vector<int> restricted9_{kThresholdEvents.begin(), kThresholdEvents.end()};
};

// The sensor's stored values (zeros where no ПОРОГ row gives them).
ThresholdValues LoadThresholdValues(std::int32_t zone);

// The sensor's record as the card saves it.
struct TemperatureZone {
  std::int32_t zone = 0;  // 0: a new sensor
  std::int32_t site = 0, panel = 0, block = 0, partition = 0;
  std::string description;
  ThresholdValues values{};
};

// Why a sensor cannot be saved; empty when it can: threshold 1 lies below
// threshold 2 on the scale; a new sensor needs a block of its panel, and a
// panel has one sensor.
std::string TemperatureZoneRefusal(const TemperatureZone& zone);

// Writes the sensor in the running transaction of the caller: a new one is
// inserted (type 5, number 5); its description, partition, round the clock
// and an all-zero parameter image of the zone class's full length; both
// ПОРОГ rows (made when missing). Returns the zone's code.
std::int32_t SaveTemperatureZone(const TemperatureZone& zone);

}  // namespace vx::editors
