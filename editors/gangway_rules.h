#pragma once
// What the access-point card reads and writes without a window: its
// title, the pass directions of the panel's two readers, the card
// collector, the access keys it lists and its save.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx::editors {

// The caption of an access point by the panel's mode: "ТОЧКА ДОСТУПА №n"
// below mode 3, then "ШЛЮЗ", "ПУНКТ ПРОХОДА", "ТУРНИКЕТ"; "" for others.
QString GangwayTitle(int panelMode, int number);

// The direction entries of the card, in order.
QStringList DirectionEntries();
// The НАПРАВЛЕНИЕ of readers 1 and 2 an entry writes (-1: none chosen).
std::pair<int, int> ReaderDirections(int entry);
// The entry a stored direction of reader 1 opens with; nothing outside 0-2.
std::optional<int> DirectionEntry(int reader1Direction);

// Whether the panel's turnstile may have a card collector (version 3 or
// later, mode 5).
bool CardCollectorAvailable(std::int32_t panel);

struct GangwayKeyRow {
  std::int32_t code = 0;
  int number = 0;
  QString type, owner, partitions;
  bool linked = false;  // linked to this access point
};
// The panel's access keys (type 3) by number; in view only those of the
// access point.
std::vector<GangwayKeyRow> GangwayKeyRows(std::int32_t panel, std::int32_t accessPoint, bool view);

// Whether an access key may lose this access point: only while it has
// another link.
bool KeyMayLeaveAccessPoint(std::int32_t accessPoint, std::int32_t key);

struct GangwayChange {
  std::int32_t accessPoint = 0, panel = 0;
  std::string name;
  bool cardCollector = false;
  int direction = -1;  // the chosen entry, -1 none
  struct Key {
    std::int32_t code = 0;
    bool ticked = false, linked = false;
  };
  std::vector<Key> keys;
};

// Writes the access point's name and card collector, its key links and
// both readers' directions with the journal row, in one transaction, and
// raises PanelChanged (these are bytes of the panel's image). A failure
// rolls everything back and reaches the caller.
void SaveGangway(const GangwayChange& change);

}  // namespace vx::editors
