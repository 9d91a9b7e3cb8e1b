/*
 * Gives the texts and colours of events and relay actions, ThresholdModel's rules over the ten
 * card values, and the reading and writing of the sensor's rows. LoadThresholdValues fills the ten
 * slots from ПОРОГ, and ThresholdModel::Load normalises them and builds the partner lists of slots
 * 2 and 9. After that, Choices, Position and Choose drive the card's lists, and BandColours and
 * BandLayout draw the bar. Load has to run before Choose, because the restricted lists come from
 * it. TemperatureZoneRefusal checks a record before SaveTemperatureZone writes ЗОНА and both ПОРОГ
 * rows.
 */
#include "editors/thresholds.h"

#include <algorithm>
#include <cmath>

#include "core/shared_state.h"
#include "model/parameter_image.h"
#include "platform/db/recordset.h"

namespace vx::editors {

namespace {

using vx::db::Recordset;
using vx::db::Value;
namespace t = temperature;

// Lists 2, 4, 7 and 9 are the event slots b+2 and b+4 of each threshold. The relay slots are 3, 5,
// 8 and 10.
bool IsEventList(int list) { return list == 2 || list == 4 || list == 7 || list == 9; }
bool IsRelayList(int list) { return list == 3 || list == 5 || list == 8 || list == 10; }

// The partner list's choices once `event` names the middle band: none and
// that event, or all four when it is none.
std::vector<int> Restricted(int event) {
  // Example: Restricted(24) gives {0, 24}.
  if (event == 0) return {kThresholdEvents.begin(), kThresholdEvents.end()};
  return {0, event};
}

std::string Num(std::int64_t n) { return std::to_string(n); }

}  // namespace

// The offset is the integer 273, so 218 K gives "-55 *C".
std::string TemperatureText(int kelvin) { return std::to_string(kelvin - 273) + " *C"; }

std::string ThresholdEventText(int code) {
  switch (code) {
    // The default covers 0 and every unknown code.
    case 73: return "Параметр норма";
    case 24: return "Внимание";
    case 72: return "Критическое значение параметра";
    default: return "Не отправлять";
  }
}

std::uint32_t ThresholdEventColour(int code) {
  switch (code) {
    case 73: return 0x00FF00;
    case 24: return 0xFFFF00;
    case 72: return 0xFF6464;
    default: return 0xC8C8C8;
  }
}

std::string RelayActionText(int code) {
  switch (code) {
    case 1: return "Выключение";
    case 2: return "Включение";
    default: return "Нет";
  }
}

void ThresholdModel::Load(const ThresholdValues& stored) {
  v_ = stored;
  // Slot 0 is cleared, so Values() never carries a stored value there.
  v_[0] = 0;
  for (int n : {1, 2}) {
    // b is 0 for threshold 1 and 5 for threshold 2, giving slots 1–5 and 6–10.
    const size_t b = static_cast<size_t>(5 * (n - 1));
    // Example: a zero read from a missing row becomes 218 + 55 = 273 K for threshold 1, or 218 +
    // 75 = 293 K for threshold 2.
    if (v_[b + 1] < t::kLowestKelvin || v_[b + 1] > t::kHighestKelvin)
      v_[b + 1] = t::kLowestKelvin + (n == 1 ? t::kDefaultPosition1 : t::kDefaultPosition2);
    for (size_t e : {b + 2, b + 4})
      if (std::find(kThresholdEvents.begin(), kThresholdEvents.end(), v_[e]) == kThresholdEvents.end()) v_[e] = 0;
    for (size_t r : {b + 3, b + 5})
      if (v_[r] < 0 || v_[r] > 2) v_[r] = 0;
  }
  // Threshold 2 lies above threshold 1.
  if (v_[6] <= v_[1]) v_[6] = v_[1] + 1;
  // This happens when threshold 1 was already 398. Both values are clamped, to 398 and 397, which
  // keeps the 1 K gap.
  if (v_[6] > t::kHighestKelvin) {
    v_[6] = t::kHighestKelvin;
    v_[1] = t::kHighestKelvin - 1;
  }
  // Two different events for the middle band: the one of threshold 2 stays.
  if (v_[2] != 0 && v_[9] != 0 && v_[2] != v_[9]) v_[2] = 0;
  // Each middle-band list is limited by its partner's event. Example: slot 9 = 24 and slot 2 = 0
  // give list 2 the choices {0, 24}, while list 9 keeps all four.
  restricted2_ = Restricted(v_[9]);
  restricted9_ = Restricted(v_[2]);
}

// Only lists 2 and 9 have restricted choices.
std::vector<int> ThresholdModel::EventChoices(int list) const {
  if (list == 2) return restricted2_;
  if (list == 9) return restricted9_;
  return {kThresholdEvents.begin(), kThresholdEvents.end()};
}

std::vector<int> ThresholdModel::Choices(int list) const {
  if (list == 1 || list == 6) {
    // The scale holds 181 values from 218 to 398 K, so position i is i kelvin above the lowest.
    std::vector<int> scale(t::kScaleSize);
    for (int i = 0; i < t::kScaleSize; ++i) scale[static_cast<size_t>(i)] = t::kLowestKelvin + i;
    return scale;
  }
  if (IsEventList(list)) return EventChoices(list);
  if (IsRelayList(list)) return {0, 1, 2};
  // An unknown list gets no choices, and Choose then does nothing.
  return {};
}

int ThresholdModel::Position(int list) const {
  const std::vector<int> c = Choices(list);
  // Value here is the member, the list's current code. A code that is not offered shows as
  // position 0.
  const auto at = std::find(c.begin(), c.end(), Value(list));
  return at == c.end() ? 0 : static_cast<int>(at - c.begin());
}

void ThresholdModel::Choose(int list, int position) {
  const std::vector<int> c = Choices(list);
  if (c.empty()) return;
  // A position out of range is clamped to the first or last choice.
  position = std::clamp(position, 0, static_cast<int>(c.size()) - 1);
  int value = c[static_cast<size_t>(position)];
  // Example: with v_[6] = 300, choosing 310 for list 1 stores 299.
  if (list == 1 && value >= v_[6]) value = v_[6] - 1;
  if (list == 6 && value <= v_[1]) value = v_[1] + 1;
  v_[static_cast<size_t>(list)] = value;
  if (list == 2 || list == 9) {
    const size_t partner = list == 2 ? 9 : 2;
    std::vector<int>& partnerList = list == 2 ? restricted9_ : restricted2_;
    partnerList = Restricted(value);
    const int kept = v_[partner];
    // Example: list 2 chooses 24. The partner list becomes {0, 24}, and a partner value of 73
    // becomes 0 while a partner value of 24 stays. Choosing 0 leaves the partner's value as it
    // was.
    v_[partner] = value == 0 ? kept : (kept == value ? value : 0);
  }
}

std::array<std::uint32_t, 3> ThresholdModel::BandColours() const {
  // Example: slots 2, 4 and 9 all 0 with slot 7 = 72 give the low and middle bands the colour of
  // code 0 and the high band the colour of 72.
  const std::uint32_t middle = ThresholdEventColour(v_[2] != 0 ? v_[2] : v_[9]);
  const std::uint32_t low = ThresholdEventColour(v_[4] != 0 ? v_[4] : v_[9]);
  const std::uint32_t high = ThresholdEventColour(v_[7] != 0 ? v_[7] : v_[2]);
  // The colours are returned in order low, middle, high, although the middle one is worked out
  // first.
  return {low, middle, high};
}

std::array<ThresholdModel::Band, 3> ThresholdModel::BandLayout(double width) const {
  const double span = t::kHighestKelvin - t::kLowestKelvin;
  std::array<Band, 3> b;
  // Example: width 180, v1 = 273, v6 = 293 and span 180. The low band is 0/55, the high band
  // 75/105, and the middle band 55/20.
  b[0] = {0, (v_[1] - t::kLowestKelvin) / span * width};
  b[2].width = std::abs(t::kHighestKelvin - v_[6]) / span * width;
  b[2].left = width - b[2].width;
  b[1] = {b[0].width, std::max(0.0, width - b[0].width - b[2].width)};
  return b;
}

ThresholdValues LoadThresholdValues(std::int32_t zone) {
  ThresholdValues v{};
  // Zone 0 is a new sensor. The all-zero values become defaults in Load.
  if (zone == 0) return v;
  for (Recordset rs = core::Shared().LocalBase.OpenRecordset("SELECT * FROM ПОРОГ WHERE IDZone=? ORDER BY Num", {zone});
       !rs.Eof(); rs.MoveNext()) {
    // Rows with a null or other Num are skipped. When two rows share a Num, the later one
    // overwrites the earlier.
    const std::int64_t n = rs["Num"].IsNull() ? 0 : rs["Num"].ToLong();
    if (n != 1 && n != 2) continue;  // only two thresholds exist
    const size_t b = static_cast<size_t>(5 * (n - 1));
    auto get = [&](const char* column) {
      // A null column reads as 0, which Load maps to none or to the default.
      return rs[column].IsNull() ? 0 : static_cast<std::int32_t>(rs[column].ToLong());
    };
    v[b + 1] = get("Val");
    v[b + 2] = get("EventUp");
    v[b + 3] = get("RelayUp");
    v[b + 4] = get("EventDown");
    v[b + 5] = get("RelayDown");
  }
  return v;
}

std::string TemperatureZoneRefusal(const TemperatureZone& zone) {
  const ThresholdValues& v = zone.values;
  // Threshold 1 is checked against the lowest value and threshold 2 against the highest. Together
  // with v1 < v6, both thresholds then lie on the scale.
  if (v[1] < t::kLowestKelvin || v[6] > t::kHighestKelvin || v[1] >= v[6])
    return "Пороговая температура 1 должна быть ниже пороговой температуры 2 (от -55 *C до 125 *C)!";
  // An existing sensor needs only the scale check. The block and one-per-panel rules apply only to
  // a new sensor.
  if (zone.zone != 0) return {};
  if (zone.block == 0) return "У прибора нет ни одного блока: температурный датчик не может быть добавлен.";
  // This counts every zone of type 5 on the panel, whatever its number.
  Recordset rs = core::Shared().LocalBase.OpenRecordset("SELECT Count(*) FROM ЗОНА WHERE КОД_ПРИБОРА=? AND КОД_ТЗ=?",
                                                        {zone.panel, t::kZoneType});
  if (!rs.Eof() && !rs[0].IsNull() && rs[0].ToLong() > 0)
    return "У прибора уже есть температурный датчик (зона №" + Num(t::kZoneNumber) + ")!";
  return {};
}

std::int32_t SaveTemperatureZone(const TemperatureZone& zone) {
  vx::db::Database& db = core::Shared().LocalBase;
  std::int32_t code = zone.zone;
  if (code == 0) {
    db.Execute("INSERT INTO ЗОНА(КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES(?,?,?,?,?)",
               {zone.site, zone.panel, zone.block, t::kZoneType, t::kZoneNumber});
    // The new zone's code is read back as the highest КОД_ЗОНЫ.
    Recordset rs = db.OpenRecordset("SELECT MAX(КОД_ЗОНЫ) FROM ЗОНА");
    code = rs.Eof() || rs[0].IsNull() ? 0 : rs[0].ToLong();
  }
  // The blank image is written on every save, an existing sensor's too, and replaces its ДАННЫЕ.
  const model::Image blank = model::NewClassImage(db, model::cls::Zone);
  db.Execute("UPDATE ЗОНА SET ХАРАКТЕРИСТИКА=?, КРУГЛОСУТОЧНАЯ=True, КОД_РАЗДЕЛА=?, ДАННЫЕ=? WHERE КОД_ЗОНЫ=?",
             {Value(zone.description), zone.partition, Value(vx::db::Bytes(blank.begin(), blank.end())), code});
  for (int n : {1, 2}) {
    Recordset have = db.OpenRecordset("SELECT Count(*) FROM ПОРОГ WHERE IDZone=? AND Num=?", {code, n});
    // The row is inserted only when it is missing, so saving again does not duplicate a threshold.
    if (have.Eof() || have[0].IsNull() || have[0].ToLong() == 0)
      db.Execute("INSERT INTO ПОРОГ(IDZone, Num) VALUES(?,?)", {code, n});
    const size_t b = static_cast<size_t>(5 * (n - 1));
    const ThresholdValues& v = zone.values;
    // The parameters follow the SET order rather than the slot order: relay up is b+3 and event up
    // is b+2.
    db.Execute("UPDATE ПОРОГ SET Val=?, RelayUp=?, EventUp=?, RelayDown=?, EventDown=? WHERE IDZone=? AND Num=?",
               {v[b + 1], v[b + 3], v[b + 2], v[b + 5], v[b + 4], code, n});
  }
  return code;
}

}  // namespace vx::editors
