#pragma once
// Copying keys of one panel into a security partition or an access point
// of another panel, without a window: the type a copy takes, its number,
// the keys the target already holds, and the copy itself in one
// transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::editors {

// The type of a copy: a key of no partition stays one on panel types
// above 9 and becomes a security key on the others; any other key takes
// the kind of the target (security partition 2, access point 3).
int CopiedKeyType(int sourceType, int targetPanelType, int targetPartitionType);

// The number a copy takes on the target panel: one more than the highest
// number at or below the limit, or, when that passes the limit, the
// lowest free number from 1; virtual numbers above the limit play no part.
// Nothing when every number up to the limit is taken.
std::optional<int> CopyKeyNumber(std::int32_t panel, int limit);

// Two identifiers name the same key when their right 14 characters match.
std::string IdentifierTail(const std::string& identifier);

struct KeyCopyOutcome {
  std::vector<std::int32_t> copied;  // the new keys' codes, in order
  // One line per chosen key the target already had: its number as "000",
  // two blanks, its type's name, two blanks, its owner's surname.
  std::vector<std::string> skipped;
  bool panelFull = false;  // no number was free: nothing was copied
};

// Copies the keys (КОД_КЛЮЧА, in order) into partition `target`, each with
// its journal row naming the source panel's number; the target panel is
// marked changed when a key was copied, and reminded of once that is saved.
// One transaction, the mark in it: a database error or a full panel leaves
// nothing behind (the error reaches the caller).
// CurrentSelection describes the target partition afterwards.
KeyCopyOutcome CopyKeys(const std::vector<std::int32_t>& keys, std::int32_t target, int sourcePanelNumber);

// The message of the keys that were not copied ("" when there are none).
std::string SkippedKeysText(const std::vector<std::string>& skipped);
// The message of a copy stopped by a full panel.
std::string FullPanelCopyText();

}  // namespace vx::editors
