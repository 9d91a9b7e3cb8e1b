#pragma once
// What the partition card decides and writes without a window: the block
// and number of a new partition, the lists it offers, the rules of its
// ticks, and its save with the memberships of zones (ЗОНА.КОД_РАЗДЕЛА) and
// keys ([Р-К]) in one transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::editors {

// Security partitions of a panel are numbered 1 to this.
inline constexpr int kMaxPartitionNumber = 81;
// A key identifier longer than this is a Touch Memory code: such a key
// opens at most one partition of its panel.
inline constexpr std::size_t kShortIdentifierLength = 13;

// The block a new partition goes to: the first mandatory block of the
// panel's type with partition capacity; 0 when the panel has none.
std::int32_t NewPartitionBlock(std::int32_t panel, std::int32_t panelType);

// The lowest number 1 to kMaxPartitionNumber that no security partition
// (type 1) of the panel has; nothing when all are taken.
std::optional<int> FreePartitionNumber(std::int32_t panel);

// The list query of the zone list: the zones of the block but those of the
// access points (type 3), on a panel of type 11 also but zones 3 and 4.
std::string PartitionZoneListQuery(std::int32_t block, std::int32_t panelType);

// One key the key list offers: the panel's keys of type 2.
struct PartitionKeyRow {
  std::int32_t code = 0;
  int number = 0;
  std::string type, owner, identifier;
  std::string partitions;  // the numbers of every partition it opens, joined by ","
  bool linked = false;     // it opens `partition`
};
std::vector<PartitionKeyRow> PartitionKeyRows(std::int32_t panel, std::int32_t partition);

// The partitions key `key` opens, by code: their numbers joined by "," and
// whether `partition` (not 0) is one of them.
struct KeyPartitions {
  std::string numbers;
  bool includes = false;
};
KeyPartitions PartitionsOfKey(std::int32_t key, std::int32_t partition);

// Whether a key may lose its tick on the card of `partition`: only while
// it opens another partition as well.
bool KeyMayLeavePartition(std::int32_t partition, std::int32_t key);

// Whether linking a key with this identifier detaches it from the panel's
// other partitions.
bool DetachesFromOtherPartitions(const std::string& identifier);

// The card's state when it is saved.
struct PartitionChange {
  bool isNew = false;
  std::int32_t site = 0, panel = 0, block = 0;
  std::int32_t code = 0;  // the edited partition; 0 for a new one
  int number = 0;
  std::string name;
  std::vector<std::int32_t> zones;  // ticked zone rows, in list order
  struct Key {
    std::int32_t code = 0;
    std::string identifier;
    bool ticked = false, linked = false;
  };
  std::vector<Key> keys;  // every key row, in list order
};

// The refusal a change meets before anything is written; empty when it may
// be saved: a partition needs a number; a new one also a block and at
// least one zone.
std::string PartitionChangeRefusal(const PartitionChange& change);

// Writes the change in one transaction, journal rows included, and sets
// PanelChanged when a membership changed: a new partition (type 1, named,
// numbered, on its block) takes every ticked zone and key; an edited one
// is renamed, takes the ticked zones that were elsewhere, links the newly
// ticked keys and unlinks the keys unticked. A key with a long identifier
// keeps only this partition of its panel. The partition's code is put into
// CurrentSelection(0, 3). Returns the partition's code. A failure rolls
// everything back and reaches the caller.
std::int32_t SavePartitionChange(const PartitionChange& change);

// The context-menu delete of the current partition (no question): journal
// row, its key links, reaction links and event scenarios with their
// reactions, the record and what hangs on it; the zones, outputs and
// readers that were in it are in no partition afterwards, and the panel is
// marked changed, all in one transaction; the tree node goes and the
// reminder is shown after the commit.
void DeleteCurrentPartition();

}  // namespace vx::editors
