#pragma once
// Creating a block of a panel with everything its kind brings: the outputs
// of its [Б-В] rows, its partitions (ЕМКОСТЬ_РАЗДЕЛОВ) and its zones
// (ЕМКОСТЬ_ЗОН) by the reference row of its kind in ТИП_БЛОКА, each new
// output and zone with the parameter image of a new record of its type.
//
// Numbering. Loop blocks (kind 10) and relay blocks (kind 12) share one
// numbering per panel; every other kind is numbered among its own kind.
// Block n of kinds 10 and 12 owns the positions 21 + 4n to 24 + 4n: the
// zones of a loop block and the outputs of a relay block; zones of other
// kinds are numbered 1, 2, … and outputs of other kinds continue the
// panel's numbering of their output type. The panel's line table ends at
// line 250, so block 57 gets only its positions 249 and 250: two zones of
// kind 10, the outputs 249 and 250 (of each output type) of kind 12.
// Partitions continue the panel's partition numbers ("Раздел №" + number)
// and the zones go into the last partition created (or, for a kind without
// partitions, the one the selection held).
#include <cstdint>
#include <functional>
#include <vector>

namespace vx::library {

inline constexpr int kLoopBlock = 10;
inline constexpr int kRelayBlock = 12;
inline constexpr int kDisplayUnit = 9;
inline constexpr int kSecondModule = 21;
// The highest number of a block of kinds 10 and 12 (and of any kind).
inline constexpr int kMaxBlockNumber = 57;
// The last line of a panel's line table (zones and outputs of kinds 10
// and 12).
inline constexpr int kLastLine = 250;

// The parameter image of a new record of a class, for the type and number
// that CurrentSelection holds for it (record code 0). The program installs
// the forms engine's loader (tree::InstallContextServices); without one
// the images raise DbError 91.
using NewRecordImageFn = std::function<std::vector<std::uint8_t>(int classId)>;
void SetNewRecordImageSource(NewRecordImageFn source);
std::vector<std::uint8_t> NewRecordImage(int classId);

// The first free number 1 to kMaxBlockNumber of a block of `kind` on
// `panel` (kinds 10 and 12 counted together); 0 when all are taken.
std::int32_t FreeBlockNumber(std::int32_t panel, int kind);

// The version a display unit (kind 9) takes from its panel's ВЕРСИЯ: 2 → 0,
// 3 → 1, 4 → 3; any other panel version (or kind) keeps `version`.
std::int32_t DisplayUnitVersion(int kind, std::int32_t panelVersion, std::int32_t version);

// Creates a block of `kind` on the panel of CurrentSelection (site class 1,
// panel class 2, panel type (1, 2)) with number `number` (0: the first free
// one) and `version`; journals operation 1 for each output, partition and
// zone (none for the block; the panel is not marked changed). Leaves the
// new block's code, type and number in CurrentSelection class 19 and the
// last output, partition and zone created in classes 5, 3 and 4.
//
// All of it is one transaction: a failing step (a kind without its
// ТИП_БЛОКА row, a failing insert) leaves no row and no journal row,
// CurrentSelection as it was, and the DbError reaches the caller. With
// number 0 and every number taken it creates nothing and returns false.
// True when the block was made.
bool CreateBlock(int kind, std::int32_t number, std::int32_t version);

}  // namespace vx::library
