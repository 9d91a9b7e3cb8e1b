#pragma once
// What the executive-device card shows of a device's type: the RTF
// description of one function (its control mode, its states, how each is
// commanded and confirmed), the strip of a relay block's lines that the
// type acts on, and the time-out text and range.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace vx::editors {

// The completion-marked line action of a state: line kind (4 relay, 5
// control line), the device's line number from 1 and the line state.
struct ConfirmingAction {
  std::int32_t kind = 0;
  std::int32_t line = 0;
  std::int32_t state = 0;
};

struct ApplianceState {
  std::int32_t id = 0;
  std::string name;
  std::int32_t status = 0;  // 0 passive, 1 active, 2 alarm
  bool relayAction = false;
  std::optional<ConfirmingAction> confirm;
};

struct ApplianceFunction {
  std::string name;            // the function type's name as listed
  std::int32_t control = 0;    // УПРАВЛЕНИЕ: bit 1 the display unit, bit 2 the ПЦН
  std::int32_t automatic = 0;  // АВТОМАТИКА
  std::int32_t normalState = 0;
  std::int32_t outputOffset = 0;  // the device's first output number - 1
  std::vector<ApplianceState> states;
};

// "\", "{" and "}" escaped for an RTF body.
std::string RtfEscape(const std::string& text);

// The control sentence's lead-in and tail for a function type's control
// value and automatic flag (the name goes between them).
struct ControlSentence {
  std::string lead;
  std::string tail;
};
ControlSentence ControlSentenceFor(std::int32_t control, std::int32_t automatic);

// The description of a function as RTF text.
std::string ApplianceDescriptionRtf(const ApplianceFunction& function);

// Reads function instance `functionId` (of type `functionTypeId`, listed
// as `name`) with its type's states and actions.
ApplianceFunction ReadApplianceFunction(db::Database& db, std::int32_t functionId, std::int32_t functionTypeId,
                                        const std::string& name);

// The strip of a block's lines: places 1 to 4 are the relays of the block's
// output numbers in increasing order (one place per number, whatever rows
// of other output types the number has), places 5 to 8 their control
// lines; a place is lit when the device type acts on that line. A place
// beyond the block's last output number has no caption.
struct LinePlace {
  std::string caption;
  bool lit = false;
};
std::array<LinePlace, 8> ReadLineStrip(db::Database& db, std::int32_t block, std::int32_t deviceType);

// The time-out box: the value in decimal above 0, "Не задан" otherwise.
std::string TimeoutText(std::int32_t seconds);
// The up-down's maximum: the type's time-out when it is not 0 and not below
// the device's value, else `current` (3599 from the layout).
std::int32_t TimeoutMaximum(std::int32_t typeTimeout, std::int32_t value, std::int32_t current);

}  // namespace vx::editors
