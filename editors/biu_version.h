#pragma once
// Whether a display-and-control unit (block type 9) of a given version
// suits its panel: the panel's version, and what the panel's configuration
// already holds (executive devices, scenarios, event reactions and operator
// commands, virtual keys), each of which some unit versions cannot run.
#include <cstdint>
#include <string>

namespace vx::editors {

// The display unit's versions (БЛОК.ВЕРСИЯ).
namespace biu {
inline constexpr int LcdKeyPasswords = -1;  // "LCD v3.0 и выше с поддержкой ключей-паролей"
inline constexpr int Lcd10 = 0;
inline constexpr int Tft10 = 1;
inline constexpr int Tft11Sounders = 2;
inline constexpr int Tft12Devices = 3;
}  // namespace biu

// The title of every refusal box.
inline constexpr char kBiuCheckTitle[] = "Изменение версии БИУ";

struct BiuVerdict {
  bool accepted = true;
  std::string message;  // the refusal's text; empty when accepted
};

// The verdict for unit version `biuVersion` on panel `panel` of version
// `panelVersion` (ПРИБОР.ВЕРСИЯ), rules in order, the first refusal wins:
// version 2 takes only -1 and 0; version 3 anything but 2 and 3; version 4
// with -1, 0 or 1 no devices, no scenario (partition type above 2), no key
// numbered above 250; version 4 with 2 only Дентар sounders (device type
// 1), only notification scenarios (type 3), sounders and notification
// scenarios paired by number, and no reaction to an event other than fire
// (33) in any partition of the panel nor any operator command of the panel
// (operator commands name no partition, so they are counted by panel).
// Every other combination is accepted without a query. Reads LocalBase;
// a failing query reaches the caller.
BiuVerdict JudgeBiuVersion(std::int32_t panelVersion, std::int32_t biuVersion, std::int32_t panel);

// The check the block card runs before it saves a display unit: true when
// accepted; otherwise the refusal is shown (title kBiuCheckTitle, error
// icon, OK) and false returned.
bool CheckBiuVersion(std::int32_t panelVersion, std::int32_t biuVersion, std::int32_t panel);

}  // namespace vx::editors
