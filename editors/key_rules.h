#pragma once
// What the key card decides and writes without a window: the number of a
// new key (virtual keys included), the rules of its partition ticks, and
// the links it writes to [Р-К] when it is saved.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::editors {

// Key types (КЛЮЧИ.КОД_ТИПА_КЛЮЧА).
inline constexpr int kKeyCommon = 1;    // no partition links
inline constexpr int kKeySecurity = 2;  // security partitions (type 1)
inline constexpr int kKeyAccess = 3;    // access points (type 2)

// Virtual keys: passwords of a TFT display unit that arm and disarm
// several partitions.
inline constexpr int kFirstVirtualKey = 256;
inline constexpr int kLastVirtualKey = 511;

// How many ordinary keys a panel takes: КОЛИЧЕСТВО_КЛЮЧЕЙ of its type,
// 2000 for a type-11 panel of version 4; nothing when its type has no row.
std::optional<int> PanelKeyLimit(std::int32_t panel, std::int32_t panelType);

// The version of the panel's display-and-control unit (block type 9); 0
// when it has none.
int DisplayUnitVersion(std::int32_t panel);

// Whether a new key with this identifier may be made a virtual key: a
// password (digits only, shorter than 16 characters) on a panel whose
// display unit has a version above 0.
bool MayBeVirtualKey(const std::string& identifier, int displayVersion);

// The lowest number from `first` to `last` that no key of the panel has;
// nothing when every one is taken.
std::optional<int> FreeKeyNumber(std::int32_t panel, int first, int last);

// The message a new key meets when its panel has no free number.
std::string NoFreeKeyNumberText(bool isVirtual);

// The partition list's ticks after the user ticked or unticked `row`:
// under number 256 a security key keeps one partition (ticking one
// unticks the first other ticked row); no key of type 2 or 3 loses its
// last tick.
std::vector<bool> AfterKeyTick(std::vector<bool> ticks, std::size_t row, int keyType, int keyNumber);

// One row of the key card's partition list.
struct KeyLinkRow {
  std::int32_t partition = 0;
  bool ticked = false;
  bool linked = false;  // the key had the link when the list was last filled or saved
};

// Writes the key's links as the list shows them: type 1 drops every link;
// otherwise the newly ticked rows are linked, the unticked ones unlinked
// (each row's `linked` then follows its tick), and the key's links to the
// partitions of the other kind on its panel are dropped. Links to other
// panels and to other partition types stay. True when the key's rows of
// [Р-К] are not those it had before.
bool SaveKeyLinks(std::int32_t key, std::int32_t panel, int keyType, std::vector<KeyLinkRow>& rows);

// The list of partitions a key of `keyType` is offered on its panel: type 2
// the security partitions, type 3 the access points, by number. `linked`
// tells the key's current links.
struct KeyPartitionRow {
  std::int32_t code = 0;
  int number = 0;
  std::string name;
  bool linked = false;
};
std::vector<KeyPartitionRow> KeyPartitionRows(std::int32_t panel, std::int32_t key, int keyType);

}  // namespace vx::editors
